#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "core/jobs/export_job.h"
#include "core/ffmpeg/progress_estimate.h"

// The page a queued export comes from.
enum class QueuePage { Join, Loop, Cbr, Compress };

// The page's name in the queue's list ("Gabung", "Loop", "CBR", "Kompres").
QString queue_page_text(QueuePage page);

// Exports lined up to run one after another ("Antrian"). Each entry holds what its job needs
// as values taken when it was queued: a function that plans the export when its turn comes, so
// its output name is reserved only then (a name taken meanwhile gets the next number, and the
// row says so) and its temporary folder exists only while it runs. The queue runs one job at a
// time, on the same export job life cycle as a direct export, and stores nothing between runs.
//
// As a table model (no widgets): one row per entry; columns page, output name, status.
class JobQueue : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PageColumn, NameColumn, StatusColumn, ColumnCount };

    // Plans the export when its turn comes; throws UserError with the user's text.
    using Planner = std::function<ExportPlan()>;

    struct Entry {
        int id = 0;
        QueuePage page = QueuePage::Join;
        QString output_name;        // as asked; the final name once the job has one
        JobStatus status = JobStatus::Pending;
        int percent = 0;
        QString time_left;          // "Perkiraan sisa waktu: …" while it runs, else empty
        QString reason;             // why it failed
        QString output_path;        // the result, once done
        QList<JobNotice> notices;
        Planner plan;
    };

    explicit JobQueue(QObject *parent = nullptr);
    // Ends a running job at once (no partial output, no temporary folder) without a signal.
    ~JobQueue() override;

    // Whether the queue may start its next job now (the window says no while a direct export
    // or a conversion that may not run beside it is under way); asked again by poke().
    void set_start_gate(std::function<bool(QueuePage)> gate);

    // Queues an export and starts it at once when nothing runs. Returns its id.
    int add(QueuePage page, const QString &output_name, Planner plan);
    // A waiting entry is taken out; a running one is cancelled (it stays, as "Dibatalkan").
    void cancel(int id);
    // Takes a finished or waiting entry out of the list (a running one is cancelled instead).
    void remove(int id);
    // Moves a waiting entry up (-1) or down (+1) among the waiting ones.
    bool move(int id, int step);
    // Takes every finished entry (done, failed, cancelled) out of the list.
    void clear_finished();
    // Cancels every waiting and running entry; they stay as "Dibatalkan". Ends the run.
    void cancel_all();
    // Starts the next waiting entry if nothing runs and the gate allows it.
    void poke();
    // Ends everything at once without a signal (the window is closing): the running job is
    // killed and leaves no file; the waiting entries are marked cancelled.
    void abandon();

    const QList<Entry> &entries() const { return _entries; }
    const Entry *entry(int id) const;
    int waiting_count() const;
    bool is_running() const { return !_job.isNull(); }
    // Entries not yet ended: waiting and running.
    int pending_count() const;

    // The status text of an entry ("Menunggu", "Berjalan 42%", "Selesai", "Gagal: …", "Dibatalkan").
    static QString status_text(const Entry &entry);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void log_signal(const QString &text);
    // One entry ended (done, failed or cancelled).
    void entry_finished(int id);
    // The run is over: every entry queued since the queue was last idle has ended.
    void run_finished(int done, int failed, int cancelled);

private:
    int _row_of(int id) const;
    void _changed(int id);
    void _start(int row);
    void _on_finished(int id, JobStatus status, const QString &message);
    void _maybe_end_run();

    QList<Entry> _entries;
    int _next_id = 1;
    std::function<bool(QueuePage)> _gate;
    QPointer<ExportJob> _job;       // the running entry's job
    int _running_id = 0;
    TimeLeftEstimate _estimate;
    QElapsedTimer _clock;
    bool _in_run = false;           // between the first start and the end of the run
    int _run_done = 0, _run_failed = 0, _run_cancelled = 0;
};

// The queue's tab: "Antrian", with the number of entries not yet ended once there are any
// ("Antrian (2)"), so a page that queued something shows from anywhere that it was taken.
QString queue_tab_label(int pending);
// What a page says after it queued a job: "Ditambahkan ke antrian: {name} — lihat tab “Antrian”."
QString queued_note(const QString &output_name);

