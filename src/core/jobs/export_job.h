#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/jobs/export_plan.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/ffmpeg/job_result.h"
#include "core/jobs/job_temp_folder.h"
#include "core/jobs/output_reservation.h"
#include "core/jobs/result_check.h"

class QProcess;
class QTimer;

// What the user reads when a step's FFmpeg failed: "FFmpeg gagal (tahap {n}/{total}, kode
// {code})." with FFmpeg's last lines under it (or a pointer to the log when it printed none),
// cut after FAILURE_MESSAGE_LIMIT characters.
constexpr int FAILURE_MESSAGE_LIMIT = 12000;
QString ffmpeg_failure_text(const JobResult &failure);

// What a job does when step `failed` fails: with StepFailure::SkipWithNotice it goes on, with
// the steps the planner meant for that case when it named them (replace_rest_if_skipped), else
// with `rest`; otherwise (no value) the job fails.
std::optional<JobSteps> steps_after_failed_step(const JobStep &failed, const JobSteps &rest);

// One export from start to end: reserve the output name, prepare, run the steps on the job's
// own FFmpegRunner, check the result, then either put the complete result under its final name
// or leave nothing behind, and remove the temporary folder in every case. The window's
// exports and the command-line tool all use it, so none writes its own clean-up.
//
// FFmpeg never writes the final name itself: it writes the partial file of the reservation,
// which becomes the final name only after success and the check. A cancel, a failure, a killed
// process, a full disk or a source that changed under the job therefore leave an existing file
// unchanged and no truncated file under the name.
class ExportJob : public QObject {
    Q_OBJECT
public:
    explicit ExportJob(ExportPlan plan, QObject *parent = nullptr);
    // A job still under way is cancelled at once: its child is killed and reaped, the partial
    // output and the temporary folder are removed. No signal is emitted then.
    ~ExportJob() override;

    JobStatus status() const { return _status; }
    bool is_active() const { return _status == JobStatus::Pending || _status == JobStatus::Running; }
    // The final name: the plan's, or the one the reservation or the final move had to take.
    QString output_path() const { return _output_path; }
    // The file FFmpeg writes while the job runs (empty before the reservation and after the end).
    QString partial_path() const { return _reservation.partial_path(); }
    const ExportPlan &plan() const { return _plan; }
    const FFmpegRunner *runner() const { return _runner.get(); }
    // The notices told so far (the planner's, and those of the run).
    const QList<JobNotice> &notices() const { return _notices; }
    // How the job ended; before its end only the output path is filled in.
    const JobResult &result() const { return _result; }
    // A failed job that never ran FFmpeg: the output name could not be held (a folder that
    // cannot be written), a command would not fit a Windows command line, or the lists could
    // not be written (a name with a line break). The user's input must change, not the tools.
    bool failed_before_steps() const { return _result.failed_before_steps(); }

    // Starts the job one event-loop turn later, so callers can connect first; every signal,
    // also an early failure, comes from the event loop. Ignored unless pending.
    void start();
    // Ends the job as cancelled wherever it is (before the start, during the preparation,
    // during a step, between two steps or during the check). Ignored once the job has ended.
    void cancel();

signals:
    void progress_signal(int percent, const QString &status);
    void log_signal(const QString &text);
    // What the user must be told because it changes the result (also sent to log_signal).
    void notice_signal(const JobNotice &notice);
    // Exactly once: Done, Cancelled, or Failed with its kind and the text for the user.
    void finished_signal(const JobResult &result);

private:
    void _begin();
    void _on_runner_finished(const JobResult &result);
    std::optional<JobSteps> _on_step_failed(const JobStep &failed, const JobResult &failure, const JobSteps &rest);
    void _check_result();
    void _on_check_finished();
    void _commit();
    void _notice(const JobNotice &notice);  // logged and told
    // Logged as "ERROR: …", then the job ends as failed.
    void _fail(FailureKind kind, const QString &text);
    void _fail(JobResult failure);
    void _end(JobResult result);
    void _end_cancelled();
    void _stop_check();
    // Starts one checking process; `done` runs when it ends (ran: exit 0), unless the job was
    // cancelled or timed out first.
    void _start_check(const QString &tool, const QString &program, const QStringList &arguments,
                      void (ExportJob::*done)());
    // Ends the check that just finished and hands over what it printed (no value when it could
    // not start or exited non-zero); false when the check was already over.
    bool _finish_check(std::optional<QByteArray> *output);
    void _check_levels();
    void _on_levels_finished();
    void _clean_up();

    ExportPlan _plan;
    std::unique_ptr<FFmpegRunner> _runner;
    OutputReservation _reservation;
    QString _output_path;
    JobStatus _status = JobStatus::Pending;
    bool _cancel_requested = false;
    bool _in_runner = false;
    JobResult _result;
    QList<SourceStamp> _sources;
    QList<JobNotice> _notices;
    QProcess *_check_process = nullptr;
    bool _levels_checked = false;
    QTimer *_check_timer = nullptr;
};
