/*
 * Runs exports in two ways: direct jobs, one slot per kind, and queued entries, started one at a
 * time when no direct job is active. Both are created by _launch, which ties a job's progress to
 * the slot's clock and time estimate. _poke picks the first waiting entry, _start_queued plans and
 * runs it, and _on_queued_finished records the end and posts the next _poke, until _maybe_end_run
 * reports the totals. Code that adds, removes or swaps entries must wrap the change in the
 * matching begin and end calls of the table, which shows the same list.
 */
#include "core/jobs/job_manager.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <exception>

#include "core/base/user_error.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/jobs/job_queue_model.h"

namespace {

const QString TIME_LEFT = QStringLiteral("Perkiraan sisa waktu: ");

} // namespace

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

JobManager::JobManager(QObject *parent)
    : QObject(parent)
    , _table(new JobQueueModel(*this, this))
{
    // Qt must know these types at run time to carry them as arguments of queued signals.
    qRegisterMetaType<JobKind>();
    qRegisterMetaType<JobStatus>();
    qRegisterMetaType<JobNotice>();
    qRegisterMetaType<JobResult>();
}

JobManager::~JobManager()
{
    // Its receivers may be half destroyed by now (the window that owns it): no signal.
    _end_jobs();
}

// ---------------------------------------------------------------------------------------
// Direct jobs

int JobManager::_direct_running_count() const
{
    // A slot alone does not count: its job may be gone or no longer active.
    return int(std::count_if(_direct.cbegin(), _direct.cend(), [](const auto &slot) {
        return slot.second.job && slot.second.job->is_active();
    }));
}

std::optional<QString> JobManager::refusal(JobKind kind) const
{
    // A direct job beside the queue's would halve the speed of both and break the queue's
    // promise of one job at a time: it is refused, and the user can queue it instead.
    if (queue_running())
        return QStringLiteral("Antrian sedang berjalan. Tambahkan export ini ke antrian, atau tunggu sampai antrian "
                              "selesai.");
    switch (kind) {
    // Among direct jobs an export is blocked only by another export; it may run beside the other
    // kinds.
    case JobKind::Export:
        if (is_running(JobKind::Export))
            return QStringLiteral("Export lain masih berjalan.");
        break;
    case JobKind::Cbr:
        if (is_running(JobKind::Cbr))
            return QStringLiteral("Proses CBR sedang berjalan.");
        // Both re-encode a whole video on every core: side by side each would take twice as long.
        if (is_running(JobKind::Compress))
            return QStringLiteral("Selesaikan Kompres dulu, atau batalkan.");
        break;
    case JobKind::Compress:
        if (is_running(JobKind::Compress))
            return QStringLiteral("Proses compress sedang berjalan.");
        break;
    }
    return std::nullopt;
}

bool JobManager::is_running(JobKind kind) const
{
    const ExportJob *running = job(kind);
    return running && running->is_active();
}

ExportJob *JobManager::job(JobKind kind) const
{
    const auto it = _direct.find(kind);
    return it == _direct.end() ? nullptr : it->second.job.data();
}

// Creates and wires the job but does not start it, so the caller can connect its own receivers
// first. The progress handler keeps a pointer to `slot`: the slot must stay in place for as long
// as progress can arrive.
ExportJob *JobManager::_launch(Running &slot, ExportPlan plan,
                               std::function<void(int, const QString &, const QString &)> report)
{
    auto *job = new ExportJob(std::move(plan), this);
    slot.job = job;
    // The queue's slot serves one job after another, so the estimate and clock of the previous one
    // must not carry over.
    slot.estimate = TimeLeftEstimate();
    slot.clock.start();
    connect(job, &ExportJob::log_signal, this, &JobManager::log_signal);
    Running *running = &slot;
    connect(job, &ExportJob::progress_signal, this, [running, report](int percent, const QString &status) {
        running->estimate.update(percent, running->clock.elapsed());
        // The text stays empty while the estimate has no positive number of seconds.
        const QString left =
            running->estimate.seconds_left() > 0 ? TIME_LEFT + running->estimate.text() : QString();
        report(percent, status, left);
    });
    return job;
}

// Returns null when refusal gives a reason, so a caller wanting to show it asks refusal itself.
// The job starts only after every connection is made, so no early signal is lost.
ExportJob *JobManager::start(JobKind kind, ExportPlan plan)
{
    if (refusal(kind))
        return nullptr;
    ExportJob *job = _launch(_direct[kind], std::move(plan),
                             [this, kind](int percent, const QString &status, const QString &left) {
                                 emit progress_signal(kind, percent, status, left);
                             });
    connect(job, &ExportJob::notice_signal, this,
            [this, kind](const JobNotice &notice) { emit notice_signal(kind, notice); });
    connect(job, &ExportJob::finished_signal, this, [this, kind, job](const JobResult &result) {
        // Its slot goes now; the job object itself only later.
        disconnect(job, &ExportJob::progress_signal, this, nullptr);
        // This runs inside the job's own signal, so the job cannot be deleted directly; the
        // deferred deletion also keeps job->notices() readable below.
        job->deleteLater();
        const auto it = _direct.find(kind);
        // Erase the slot only if it still holds this job. Doing so before finished_signal means a
        // receiver may start the same kind again without being refused because of this one.
        if (it != _direct.end() && it->second.job == job)
            _direct.erase(it);
        emit finished_signal(kind, result, job->notices());
        // The queue waited for this job; it starts from the event loop, after every receiver
        // has seen this end.
        QMetaObject::invokeMethod(this, &JobManager::_poke, Qt::QueuedConnection);
    });
    job->start();
    return job;
}

void JobManager::cancel(JobKind kind)
{
    if (ExportJob *running = job(kind))
        running->cancel();
}

// ---------------------------------------------------------------------------------------
// The queue

int JobManager::enqueue(QueuePage page, const QString &output_name, Planner plan)
{
    // The planner is stored, not called: it runs when the entry's turn comes. With nothing else
    // active, _poke does that before this method returns, so entry_finished for a failed plan can
    // be emitted before the caller has the id.
    QueueEntry entry;
    entry.id = _next_id++;
    entry.page = page;
    entry.output_name = output_name;
    entry.plan = std::move(plan);
    const int row = int(_entries.size());
    _table->_begin_insert(row);
    _entries << entry;
    _table->_end_insert();
    emit log_signal(QStringLiteral("[Antrian] Ditambahkan: %1 (%2)").arg(output_name, queue_page_text(page)));
    _poke();
    return entry.id;
}

// Rows shift as entries are moved or removed, so handlers that outlive a call keep the id and look
// up the row each time. Gives -1 for an entry that is gone.
int JobManager::_row_of(int id) const
{
    for (int row = 0; row < _entries.size(); ++row) {
        if (_entries.at(row).id == id)
            return row;
    }
    return -1;
}

// The pointer leads into the list itself: do not keep it across a change of the queue.
const JobManager::QueueEntry *JobManager::queued_entry(int id) const
{
    const int row = _row_of(id);
    return row < 0 ? nullptr : &_entries.at(row);
}

int JobManager::queue_pending_count() const
{
    // The running entry counts too, so zero means the queue has nothing left to do.
    return int(std::count_if(_entries.cbegin(), _entries.cend(), [](const QueueEntry &entry) {
        return entry.status == JobStatus::Pending || entry.status == JobStatus::Running;
    }));
}

void JobManager::_changed(int id)
{
    const int row = _row_of(id);
    if (row >= 0)
        _table->_row_changed(row);
}

void JobManager::_remove_row(int row)
{
    _table->_begin_remove(row);
    _entries.removeAt(row);
    _table->_end_remove();
}

// A running entry is only asked to stop; its status changes when the job reports its end. A
// waiting one disappears without entering the cancelled total, unlike in cancel_queue, which keeps
// the rows. If it was the last one waiting, the run may end here.
void JobManager::cancel_queued(int id)
{
    const int row = _row_of(id);
    if (row < 0)
        return;
    if (_entries.at(row).status == JobStatus::Running) {
        if (_queue_job.job)
            _queue_job.job->cancel();
        return;
    }
    if (_entries.at(row).status == JobStatus::Pending) {
        _remove_row(row);
        _maybe_end_run();
    }
}

void JobManager::remove_queued(int id)
{
    const int row = _row_of(id);
    if (row < 0)
        return;
    // The row of a running job stays, as its end still has to be recorded there; a second call
    // after that removes it.
    if (_entries.at(row).status == JobStatus::Running) {
        cancel_queued(id);
        return;
    }
    _remove_row(row);
    _maybe_end_run();
}

bool JobManager::move_queued(int id, int step)
{
    const int row = _row_of(id);
    // Only the sign of `step` matters: row 2 with step -3 trades places with row 1. A step of 0 is
    // turned away by the next test.
    const int other = row + (step < 0 ? -1 : 1);
    if (row < 0 || step == 0 || other < 0 || other >= _entries.size())
        return false;
    // Only waiting entries change places: the running and the finished ones keep theirs.
    if (_entries.at(row).status != JobStatus::Pending || _entries.at(other).status != JobStatus::Pending)
        return false;
    // The table is told the upper row of the two neighbours, whichever way the entry moves.
    const int first = std::min(row, other);
    _table->_begin_swap(first);
    _entries.swapItemsAt(row, other);
    _table->_end_swap();
    return true;
}

void JobManager::clear_finished()
{
    // From the last row up, so that removing one leaves the rows still to be checked in place.
    for (int row = int(_entries.size()) - 1; row >= 0; --row) {
        const JobStatus status = _entries.at(row).status;
        if (status != JobStatus::Pending && status != JobStatus::Running)
            _remove_row(row);
    }
}

void JobManager::cancel_queue()
{
    // Waiting entries are marked before the running job is cancelled, so that when its end leads
    // to the next _poke there is nothing left to start.
    for (QueueEntry &entry : _entries) {
        if (entry.status != JobStatus::Pending)
            continue;
        entry.status = JobStatus::Cancelled;
        entry.result.status = JobStatus::Cancelled;
        entry.result.failure = FailureKind::Cancelled;
        ++_run_cancelled;
        _changed(entry.id);
    }
    // With a job under way the run ends through _on_queued_finished; without one it has to be
    // closed here.
    if (_queue_job.job)
        _queue_job.job->cancel();
    else
        _maybe_end_run();
}

void JobManager::_poke()
{
    // One FFmpeg job at a time while the queue runs: it waits for every direct job.
    if (_queue_job.job || _direct_running_count() > 0)
        return;
    // List order is running order, which is what makes move_queued effective.
    for (int row = 0; row < _entries.size(); ++row) {
        if (_entries.at(row).status == JobStatus::Pending) {
            _start_queued(row);
            return;
        }
    }
    _maybe_end_run();
}

void JobManager::_start_queued(int row)
{
    QueueEntry &entry = _entries[row];
    const int id = entry.id;
    // Set before planning, so a run whose only entry fails to plan still ends with queue_finished.
    _in_run = true;
    ExportPlan plan;
    JobResult refused;
    refused.status = JobStatus::Failed;
    refused.failure = FailureKind::Plan;
    try {
        // Planning at the entry's turn lets it see the files as they are now, including results of
        // earlier jobs. An exception takes the same way out as a failed job: it is counted,
        // announced, and the next entry follows.
        plan = entry.plan();
    } catch (const UserError &error) {
        refused.message = error.text();
        _on_queued_finished(id, refused);
        return;
    } catch (const std::exception &error) {
        refused.message = QString::fromLocal8Bit(error.what());
        _on_queued_finished(id, refused);
        return;
    }
    entry.status = JobStatus::Running;
    entry.percent = 0;
    // The plan may have corrected the typed name, so the row shows the planned one from here on.
    // Read it before the plan is moved into the job.
    entry.output_name = QFileInfo(plan.output_path).fileName();
    ExportJob *job = _launch(_queue_job, std::move(plan), [this, id](int percent, const QString &, const QString &left) {
        const int at = _row_of(id);
        if (at < 0)
            return;
        QueueEntry &running = _entries[at];
        // The shown percentage is kept within 0 to 100 and does not fall: a report of 40 after 55
        // leaves 55.
        running.percent = std::max(running.percent, std::clamp(percent, 0, 100));
        running.time_left = left;
        _changed(id);
    });
    connect(job, &ExportJob::notice_signal, this, [this, id](const JobNotice &notice) {
        const int at = _row_of(id);
        if (at >= 0)
            _entries[at].notices << notice;
    });
    connect(job, &ExportJob::finished_signal, this, [this, id, job](const JobResult &result) {
        job->deleteLater();
        // Clear the slot first: _poke and _maybe_end_run take a set job as a sign that the queue
        // is busy.
        _queue_job.job = nullptr;
        _on_queued_finished(id, result);
    });
    _changed(id);
    job->start();
}

void JobManager::_on_queued_finished(int id, const JobResult &result)
{
    // The end is counted and announced even when the row no longer exists.
    const int row = _row_of(id);
    if (row >= 0) {
        QueueEntry &entry = _entries[row];
        entry.status = result.status;
        entry.result = result;
        entry.time_left.clear();
        if (result.status == JobStatus::Done) {
            entry.percent = 100;
            // The name actually written can differ from the planned one, so the result decides.
            entry.output_name = QFileInfo(result.output_path).fileName();
        }
        _changed(id);
    }
    switch (result.status) {
    case JobStatus::Done: ++_run_done; break;
    case JobStatus::Failed: ++_run_failed; break;
    default: ++_run_cancelled; break;
    }
    emit entry_finished(id);
    // The next job starts from the event loop, after every receiver has seen this end.
    QMetaObject::invokeMethod(this, &JobManager::_poke, Qt::QueuedConnection);
}

// May be called after any change to the queue: it does nothing unless a run is open, no queue job
// is set and no entry is waiting or running.
void JobManager::_maybe_end_run()
{
    if (!_in_run || _queue_job.job || queue_pending_count() > 0)
        return;
    _in_run = false;
    // Copy and reset before the signal, so a receiver that queues a new entry begins a new run
    // with totals at zero.
    const int done = _run_done, failed = _run_failed, cancelled = _run_cancelled;
    _run_done = _run_failed = _run_cancelled = 0;
    emit queue_finished(done, failed, cancelled);
}

QString JobManager::status_text(const QueueEntry &entry)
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
        // The new name is shown only when a notice says the output was renamed; otherwise the
        // plain word is enough.
        for (const JobNotice &notice : entry.notices) {
            if (notice.kind == NoticeKind::OutputRenamed)
                return QStringLiteral("Selesai \u2014 disimpan sebagai ") + entry.output_name;
        }
        return QStringLiteral("Selesai");
    }
    // The reason in Indonesian (a system's "Read-only file system" means nothing to most users);
    // the raw text stays in the tool tip.
    case JobStatus::Failed:
        // Only the first line of the headline, since the text has to fit one table row.
        return QStringLiteral("Gagal: ") + explain_job_failure(entry.result).headline.section(QLatin1Char('\n'), 0, 0);
    case JobStatus::Cancelled: return QStringLiteral("Dibatalkan");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------
// All jobs

int JobManager::open_job_count() const
{
    return _direct_running_count() + queue_pending_count();
}

void JobManager::_end_jobs()
{
    // Deleting a job under way kills its child and removes its files without a signal.
    for (auto &entry : _direct)
        delete entry.second.job.data();
    _direct.clear();
    delete _queue_job.job.data();
    _queue_job.job = nullptr;
}

// Stops everything without finished signals or queue_finished. Entries stay in the list as
// cancelled, so a _poke still waiting in the event loop finds nothing to start.
void JobManager::end_all()
{
    _end_jobs();
    _in_run = false;
    _run_done = _run_failed = _run_cancelled = 0;
    for (QueueEntry &entry : _entries) {
        if (entry.status == JobStatus::Pending || entry.status == JobStatus::Running)
            entry.status = JobStatus::Cancelled;
    }
    _table->_all_changed();
}

QString queue_tab_label(int pending)
{
    return pending > 0 ? QStringLiteral("Antrian (%1)").arg(pending) : QStringLiteral("Antrian");
}

QString queued_note(const QString &output_name)
{
    return QStringLiteral("Ditambahkan ke antrian: %1 \u2014 lihat tab \u201cAntrian\u201d.").arg(output_name);
}
