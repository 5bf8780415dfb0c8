#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>

#include "core/jobs/export_job.h"
#include "core/jobs/job_queue.h"
#include "core/ffmpeg/progress_estimate.h"

// The pages that run jobs of their own.
enum class JobKind {
    Export,    // a join or loop export (the Export button)
    Cbr,       // the CBR page
    Compress,  // the compression page
};

// The window's side of the export jobs: starts one job per kind, knows which kinds may run
// together, and passes each job's progress (with the time left), log lines, notices and end
// on with the kind they belong to. The job itself (core) owns its runner, its files and its
// clean-up; this class only holds it while it runs.
class JobController : public QObject {
    Q_OBJECT
public:
    explicit JobController(QObject *parent = nullptr);
    // Ends every job under way at once (see end_all).
    ~JobController() override;

    // The queue whose run keeps direct jobs from starting (one FFmpeg job at a time then).
    void set_queue(const JobQueue *queue) { _queue = queue; }
    // Whether any direct job runs (the queue waits for it).
    bool any_running() const;

    // Why a job of `kind` may not start now, in the user's words; nothing when it may.
    std::optional<QString> refusal(JobKind kind) const;
    bool is_running(JobKind kind) const;
    // The job of `kind` under way, or null.
    ExportJob *job(JobKind kind) const;

    // Starts `plan` as the job of `kind`; null (and nothing started) when refusal(kind) says no.
    ExportJob *start(JobKind kind, ExportPlan plan);
    void cancel(JobKind kind);
    // Ends every job under way at once: its FFmpeg child is killed, its partial output and
    // temporary folder removed, and nothing is emitted.
    void end_all();

signals:
    // `time_left` is "Perkiraan sisa waktu: …", or empty while there is no estimate.
    void progress_signal(JobKind kind, int percent, const QString &status, const QString &time_left);
    void log_signal(JobKind kind, const QString &text);
    void notice_signal(JobKind kind, const JobNotice &notice);
    // The job's end: its final output path and every notice it told.
    void finished_signal(JobKind kind, JobStatus status, const QString &message, const QString &output_path,
                         const QList<JobNotice> &notices);

private:
    struct Running {
        QPointer<ExportJob> job;
        TimeLeftEstimate estimate;
        QElapsedTimer clock;
    };
    std::map<JobKind, Running> _running;
    QPointer<const JobQueue> _queue;
};

Q_DECLARE_METATYPE(JobKind)
