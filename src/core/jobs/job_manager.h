#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "core/ffmpeg/job_result.h"
#include "core/ffmpeg/progress_estimate.h"
#include "core/jobs/export_job.h"

class JobQueueModel;

// The pages that start jobs of their own with a start button (a direct job).
enum class JobKind {
    Export,    // a join or loop export (the Export button)
    Cbr,       // the CBR page
    Compress,  // the compression page
};

// The page a queued export comes from.
enum class QueuePage { Join, Loop, Cbr, Compress };

// The page's name in the queue's list ("Gabung", "Loop", "CBR", "Kompres").
QString queue_page_text(QueuePage page);

// Every export job of the application, direct or queued, from its start to its end. The one
// place that knows which jobs may run together: one direct job of each kind, a CBR conversion
// not beside a compression, no direct job while the queue runs, and the queue's next job only
// while no direct job runs (so the queue's one-at-a-time promise holds). It estimates each
// running job's time left and passes on its progress, log lines, notices and end. Each job
// (ExportJob) owns its runner, its files and its clean-up; the manager holds it while it runs.
//
// The queue ("Antrian") holds, per entry, what its job needs as values taken when it was
// queued: a function that plans the export when its turn comes, so its output name is reserved
// only then (a name taken meanwhile gets the next number, and the row says so) and its
// temporary folder exists only while it runs. Nothing is stored between runs.
class JobManager : public QObject {
    Q_OBJECT
public:
    // Plans a queued export when its turn comes; throws UserError with the user's text.
    using Planner = std::function<ExportPlan()>;

    struct QueueEntry {
        int id = 0;
        QueuePage page = QueuePage::Join;
        QString output_name;        // as asked; the final name once the job has one
        JobStatus status = JobStatus::Pending;
        int percent = 0;
        QString time_left;          // "Perkiraan sisa waktu: …" while it runs, else empty
        JobResult result;           // how it ended (its output path once it has one)
        QList<JobNotice> notices;
        Planner plan;
    };

    explicit JobManager(QObject *parent = nullptr);
    // Ends every job under way at once (see end_all).
    ~JobManager() override;

    // ---- direct jobs

    // Why a job of `kind` may not start now, in the user's words; nothing when it may.
    std::optional<QString> refusal(JobKind kind) const;
    bool is_running(JobKind kind) const;
    // The direct job of `kind` under way, or null.
    ExportJob *job(JobKind kind) const;
    // Starts `plan` as the job of `kind`; null (and nothing started) when refusal(kind) says no.
    ExportJob *start(JobKind kind, ExportPlan plan);
    void cancel(JobKind kind);

    // ---- the queue

    // Queues an export; it starts at once when nothing keeps it waiting. Returns its id.
    int enqueue(QueuePage page, const QString &output_name, Planner plan);
    // A waiting entry is taken out; a running one is cancelled (it stays, as "Dibatalkan").
    void cancel_queued(int id);
    // Takes a finished or waiting entry out of the list (a running one is cancelled instead).
    void remove_queued(int id);
    // Moves a waiting entry up (-1) or down (+1) among the waiting ones.
    bool move_queued(int id, int step);
    // Takes every finished entry (done, failed, cancelled) out of the list.
    void clear_finished();
    // Cancels every waiting and running entry; they stay as "Dibatalkan". Ends the run.
    void cancel_queue();

    const QList<QueueEntry> &queued() const { return _entries; }
    const QueueEntry *queued_entry(int id) const;
    bool queue_running() const { return !_queue_job.job.isNull(); }
    // Entries not yet ended: waiting and running.
    int queue_pending_count() const;
    // The queue as a table for the "Antrian" page (owned by the manager).
    JobQueueModel *queue_table() const { return _table; }

    // ---- all jobs

    // Direct jobs under way and queued entries not yet ended: what closing the window ends.
    int open_job_count() const;
    // Ends everything at once without a signal (the window is closing): every job under way
    // is killed and leaves no partial output and no temporary folder; waiting entries are
    // marked cancelled.
    void end_all();

    // The status text of a queued entry ("Menunggu", "Berjalan 42%", "Selesai", "Gagal: …",
    // "Dibatalkan").
    static QString status_text(const QueueEntry &entry);

signals:
    // Every job's log lines, direct or queued.
    void log_signal(const QString &text);
    // A direct job's progress; `time_left` is "Perkiraan sisa waktu: …", or empty while there is
    // no estimate.
    void progress_signal(JobKind kind, int percent, const QString &status, const QString &time_left);
    void notice_signal(JobKind kind, const JobNotice &notice);
    // A direct job's end, with every notice it told.
    void finished_signal(JobKind kind, const JobResult &result, const QList<JobNotice> &notices);
    // One queued entry ended (done, failed or cancelled).
    void entry_finished(int id);
    // The queue's run is over: every entry queued since the queue was last idle has ended.
    void queue_finished(int done, int failed, int cancelled);

private:
    struct Running {
        QPointer<ExportJob> job;
        TimeLeftEstimate estimate;
        QElapsedTimer clock;
    };
    // Starts `plan` in `slot`, with the estimate restarted; `report(percent, status, left)`
    // gets its progress.
    ExportJob *_launch(Running &slot, ExportPlan plan,
                       std::function<void(int, const QString &, const QString &)> report);
    int _direct_running_count() const;
    int _row_of(int id) const;
    void _changed(int id);
    void _poke();
    void _start_queued(int row);
    void _on_queued_finished(int id, const JobResult &result);
    void _maybe_end_run();
    void _remove_row(int row);
    void _end_jobs();

    std::map<JobKind, Running> _direct;
    Running _queue_job;             // the running queued entry's job
    QList<QueueEntry> _entries;
    int _next_id = 1;
    bool _in_run = false;           // between the queue's first start and the end of its run
    int _run_done = 0, _run_failed = 0, _run_cancelled = 0;
    JobQueueModel *_table = nullptr;
};

// The queue's tab: "Antrian", with the number of entries not yet ended once there are any
// ("Antrian (2)"), so a page that queued something shows from anywhere that it was taken.
QString queue_tab_label(int pending);
// What a page says after it queued a job: "Ditambahkan ke antrian: {name} — lihat tab “Antrian”."
QString queued_note(const QString &output_name);

Q_DECLARE_METATYPE(JobKind)
