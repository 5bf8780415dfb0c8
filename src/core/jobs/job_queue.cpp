/*
 * Runs queued exports one at a time and shows them as table rows. A new entry waits until poke()
 * finds no job under way and the gate agrees; then its planner is called and an ExportJob carries
 * out the plan. The job's finished signal leads to _on_finished(), which stores and counts the
 * outcome and posts the next poke() to the event loop. Once nothing waits or runs, the totals go
 * out and the counters start again from zero. Callers and job callbacks name an entry by id,
 * because rows shift as entries are moved or removed.
 */
#include "core/jobs/job_queue.h"

#include "core/ffmpeg/failure_reason.h"

#include <QFileInfo>
#include <QMetaObject>

#include <exception>

#include "core/base/user_error.h"

QString queue_page_text(QueuePage page)
{
    switch (page) {
    case QueuePage::Join: return QStringLiteral("Gabung");
    case QueuePage::Loop: return QStringLiteral("Loop");
    case QueuePage::Cbr: return QStringLiteral("CBR");
    case QueuePage::Compress: return QStringLiteral("Kompres");
    }
    return QString();
}

JobQueue::JobQueue(QObject *parent) : QAbstractTableModel(parent)
{
    // Registered so that both types can also be carried by queued signal connections.
    qRegisterMetaType<JobStatus>();
    qRegisterMetaType<JobNotice>();
}

JobQueue::~JobQueue()
{
    // Deleting a job under way kills its child and removes its files without a signal.
    delete _job.data();
}

void JobQueue::set_start_gate(std::function<bool(QueuePage)> gate)
{
    // Setting a gate starts nothing by itself: it is asked at the next poke(). An empty function
    // means no gate.
    _gate = std::move(gate);
}

int JobQueue::add(QueuePage page, const QString &output_name, Planner plan)
{
    Entry entry;
    // Ids only count up, so a late callback for a removed entry finds no row instead of somebody
    // else's.
    entry.id = _next_id++;
    entry.page = page;
    entry.output_name = output_name;
    entry.plan = std::move(plan);
    const int row = int(_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    _entries << entry;
    endInsertRows();
    emit log_signal(QStringLiteral("[Antrian] Ditambahkan: %1 (%2)").arg(output_name, queue_page_text(page)));
    // This can run the planner before add() returns. If planning fails at once, entry_finished is
    // emitted before the caller has the id.
    poke();
    return entry.id;
}

int JobQueue::_row_of(int id) const
{
    for (int row = 0; row < _entries.size(); ++row) {
        if (_entries.at(row).id == id)
            return row;
    }
    return -1;
}

const JobQueue::Entry *JobQueue::entry(int id) const
{
    const int row = _row_of(id);
    // The pointer leads into the list itself; use it at once, as adding, moving or removing
    // entries can make it invalid.
    return row < 0 ? nullptr : &_entries.at(row);
}

int JobQueue::waiting_count() const
{
    int count = 0;
    for (const Entry &entry : _entries)
        count += entry.status == JobStatus::Pending ? 1 : 0;
    return count;
}

int JobQueue::pending_count() const
{
    int count = 0;
    for (const Entry &entry : _entries)
        count += entry.status == JobStatus::Pending || entry.status == JobStatus::Running ? 1 : 0;
    return count;
}

void JobQueue::_changed(int id)
{
    const int row = _row_of(id);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void JobQueue::cancel(int id)
{
    const int row = _row_of(id);
    if (row < 0)
        return;
    // The status is not touched here: the row stays "Berjalan" until the job's finished signal
    // reports how it ended.
    if (_entries.at(row).status == JobStatus::Running) {
        if (_job)
            _job->cancel();
        return;
    }
    if (_entries.at(row).status == JobStatus::Pending) {
        beginRemoveRows(QModelIndex(), row, row);
        _entries.removeAt(row);
        endRemoveRows();
        // While the gate holds the queue back between two jobs, this may have been the last
        // waiting entry, and then the run ends here.
        _maybe_end_run();
    }
}

void JobQueue::remove(int id)
{
    const int row = _row_of(id);
    if (row < 0)
        return;
    if (_entries.at(row).status == JobStatus::Running) {
        cancel(id);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    _entries.removeAt(row);
    endRemoveRows();
    _maybe_end_run();
}

bool JobQueue::move(int id, int step)
{
    const int row = _row_of(id);
    // Only the sign of step counts, so 5 moves one row down just like 1. An unknown id gives row
    // -1 and other 0, which is why row is tested as well.
    const int other = row + (step < 0 ? -1 : 1);
    if (row < 0 || step == 0 || other < 0 || other >= _entries.size())
        return false;
    // Only waiting entries change places: the running and the finished ones keep theirs.
    if (_entries.at(row).status != JobStatus::Pending || _entries.at(other).status != JobStatus::Pending)
        return false;
    const int first = std::min(row, other);
    // Qt names the destination as the row to insert before, so a move down would need a different
    // number from a move up. Both are announced as the lower row moving up: for row 2 and step +1,
    // first is 2 and row 3 goes before row 2, which is what the swap does.
    beginMoveRows(QModelIndex(), first + 1, first + 1, QModelIndex(), first);
    _entries.swapItemsAt(row, other);
    endMoveRows();
    return true;
}

void JobQueue::clear_finished()
{
    // From the last row up, so that a removal does not shift the rows still to be looked at.
    for (int row = int(_entries.size()) - 1; row >= 0; --row) {
        const JobStatus status = _entries.at(row).status;
        if (status == JobStatus::Pending || status == JobStatus::Running)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        _entries.removeAt(row);
        endRemoveRows();
    }
}

void JobQueue::cancel_all()
{
    // Waiting entries are marked before the job is cancelled, so the poke() that follows the job's
    // end finds nothing to start. They do not pass through _on_finished() and send no
    // entry_finished.
    for (Entry &entry : _entries) {
        if (entry.status != JobStatus::Pending)
            continue;
        entry.status = JobStatus::Cancelled;
        ++_run_cancelled;
        _changed(entry.id);
    }
    // With a job under way the run cannot end yet; its finished signal brings that about later.
    if (_job)
        _job->cancel();
    else
        _maybe_end_run();
}

void JobQueue::abandon()
{
    // Deleted before the entries are marked. A poke() still posted from an earlier end then does
    // nothing: no entry waits and _in_run is false.
    delete _job.data();
    _job = nullptr;
    _running_id = 0;
    _in_run = false;
    _run_done = _run_failed = _run_cancelled = 0;
    for (Entry &entry : _entries) {
        if (entry.status == JobStatus::Pending || entry.status == JobStatus::Running)
            entry.status = JobStatus::Cancelled;
    }
    if (!_entries.isEmpty())
        emit dataChanged(index(0, 0), index(int(_entries.size()) - 1, ColumnCount - 1));
}

void JobQueue::poke()
{
    if (_job)
        return;
    for (int row = 0; row < _entries.size(); ++row) {
        if (_entries.at(row).status != JobStatus::Pending)
            continue;
        // Only the first waiting entry is offered to the gate. A refusal stops the search, so a
        // later entry from another page never overtakes it.
        if (_gate && !_gate(_entries.at(row).page))
            return;
        _start(row);
        return;
    }
    _maybe_end_run();
}

void JobQueue::_start(int row)
{
    Entry &entry = _entries[row];
    const int id = entry.id;
    // Set before planning, so that a run whose only entry fails to plan still reports its end.
    _in_run = true;
    ExportPlan plan;
    try {
        plan = entry.plan();
    } catch (const UserError &error) {
        // No job exists at this point. The next entry is started through the event loop, so a row
        // of failing plans does not nest calls.
        _on_finished(id, JobStatus::Failed, error.text());
        return;
    } catch (const std::exception &error) {
        _on_finished(id, JobStatus::Failed, QString::fromLocal8Bit(error.what()));
        return;
    }
    entry.status = JobStatus::Running;
    entry.percent = 0;
    entry.output_name = QFileInfo(plan.output_path).fileName();
    _running_id = id;
    _estimate = TimeLeftEstimate();
    _clock.start();
    auto *job = new ExportJob(std::move(plan), this);
    _job = job;
    connect(job, &ExportJob::log_signal, this, &JobQueue::log_signal);
    // The callbacks keep the id and look the row up each time, since the list may change while the
    // job runs.
    connect(job, &ExportJob::progress_signal, this, [this, id](int percent, const QString &) {
        const int at = _row_of(id);
        if (at < 0)
            return;
        Entry &running = _entries[at];
        // The percentage never falls: after 40, a report of 35 leaves 40, and 120 is cut to 100.
        running.percent = std::max(running.percent, std::clamp(percent, 0, 100));
        _estimate.update(running.percent, _clock.elapsed());
        running.time_left = _estimate.seconds_left() > 0 ? QStringLiteral("Perkiraan sisa waktu: ") + _estimate.text()
                                                        : QString();
        _changed(id);
    });
    connect(job, &ExportJob::notice_signal, this, [this, id](const JobNotice &notice) {
        const int at = _row_of(id);
        if (at >= 0)
            _entries[at].notices << notice;
    });
    connect(job, &ExportJob::finished_signal, this, [this, id, job](JobStatus status, const QString &message) {
        // Stored before _on_finished(), which takes the final file name from this path.
        const int at = _row_of(id);
        if (at >= 0)
            _entries[at].output_path = job->output_path();
        // The job is still emitting this signal, so it may only be deleted later. _job is cleared
        // now because poke() and _maybe_end_run() take a set _job for a running one.
        job->deleteLater();
        _job = nullptr;
        _running_id = 0;
        _on_finished(id, status, message);
    });
    _changed(id);
    // Last, so that every connection is in place and the row already reads as running before the
    // job can signal anything.
    job->start();
}

void JobQueue::_on_finished(int id, JobStatus status, const QString &message)
{
    const int row = _row_of(id);
    if (row >= 0) {
        Entry &entry = _entries[row];
        entry.status = status;
        entry.time_left.clear();
        if (status == JobStatus::Failed)
            entry.reason = message;
        if (status == JobStatus::Done) {
            entry.percent = 100;
            entry.output_name = QFileInfo(entry.output_path).fileName();
        }
        _changed(id);
    }
    // Counted even when the entry's row is gone, so the totals cover every job that ended.
    switch (status) {
    case JobStatus::Done: ++_run_done; break;
    case JobStatus::Failed: ++_run_failed; break;
    default: ++_run_cancelled; break;
    }
    emit entry_finished(id);
    // The next job starts from the event loop, after every receiver has seen this end.
    QMetaObject::invokeMethod(this, &JobQueue::poke, Qt::QueuedConnection);
}

void JobQueue::_maybe_end_run()
{
    if (!_in_run || _job || pending_count() > 0)
        return;
    _in_run = false;
    // Copied and reset before the signal, so a receiver that queues a new export begins a run with
    // clean counters.
    const int done = _run_done, failed = _run_failed, cancelled = _run_cancelled;
    _run_done = _run_failed = _run_cancelled = 0;
    emit run_finished(done, failed, cancelled);
}

QString JobQueue::status_text(const Entry &entry)
{
    switch (entry.status) {
    case JobStatus::Pending: return QStringLiteral("Menunggu");
    case JobStatus::Running: {
        QString text = QStringLiteral("Berjalan %1%").arg(entry.percent);
        if (!entry.time_left.isEmpty())
            text += QStringLiteral(" \u2014 ") + entry.time_left;
        return text;
    }
    case JobStatus::Done: {
        for (const JobNotice &notice : entry.notices) {
            if (notice.kind == NoticeKind::OutputRenamed)
                return QStringLiteral("Selesai \u2014 disimpan sebagai ") + entry.output_name;
        }
        return QStringLiteral("Selesai");
    }
    // The reason in Indonesian (a system's "Read-only file system" means nothing to most users);
    // the raw text stays in the tool tip.
    case JobStatus::Failed:
        // A headline may have several lines; the table cell takes the first.
        return QStringLiteral("Gagal: ")
               + explain_job_failure(entry.reason, entry.output_path).headline.section(QLatin1Char('\n'), 0, 0);
    case JobStatus::Cancelled: return QStringLiteral("Dibatalkan");
    }
    return QString();
}

int JobQueue::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(_entries.size());
}

int JobQueue::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JobQueue::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _entries.size())
        return QVariant();
    const Entry &entry = _entries.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case PageColumn: return queue_page_text(entry.page);
        case NameColumn: return entry.output_name;
        case StatusColumn: return status_text(entry);
        }
    }
    // The same text for every column. A headline equal to the raw reason is left out, so the
    // reason is not shown twice.
    if (role == Qt::ToolTipRole) {
        QStringList lines;
        if (!entry.output_path.isEmpty())
            lines << entry.output_path;
        for (const JobNotice &notice : entry.notices)
            lines << notice.text;
        if (entry.status == JobStatus::Failed) {
            const QString headline = explain_job_failure(entry.reason, entry.output_path).headline;
            if (headline != entry.reason)
                lines << headline;
            lines << entry.reason;
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Any cell of a row gives the entry's id, the handle that cancel(), remove() and move()
    // expect.
    if (role == Qt::UserRole)
        return entry.id;
    return QVariant();
}

QVariant JobQueue::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case PageColumn: return QStringLiteral("Halaman");
    case NameColumn: return QStringLiteral("File Output");
    case StatusColumn: return QStringLiteral("Status");
    }
    return QVariant();
}

QString queue_tab_label(int pending)
{
    return pending > 0 ? QStringLiteral("Antrian (%1)").arg(pending) : QStringLiteral("Antrian");
}

QString queued_note(const QString &output_name)
{
    return QStringLiteral("Ditambahkan ke antrian: %1 \u2014 lihat tab \u201cAntrian\u201d.").arg(output_name);
}

