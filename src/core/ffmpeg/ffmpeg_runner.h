#pragma once

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/ffmpeg/ffmpeg_stderr.h"
#include "core/ffmpeg/job_percent.h"
#include "core/ffmpeg/job_result.h"

#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FFmpegRunner;

// What a progress dialog may ask when it is closed: whether the runner's child is alive. A value
// rather than the child itself, so the question is safe between steps and after the job.
class RunnerProcessView {
public:
    explicit RunnerProcessView(const FFmpegRunner &runner) : _runner(&runner) {}
    // QProcess::Running while FFmpegRunner::is_running(), else QProcess::NotRunning.
    QProcess::ProcessState state() const;

private:
    const FFmpegRunner *_runner;
};

// Runs one job: FFmpeg steps one after another as child processes (a step's side commands
// beside its own), turning their progress output into one overall percentage. Lives on the GUI thread; the child is an asynchronous
// QProcess driven by the same event loop, so every signal is emitted on the runner's thread in
// stream order, and the step end is handled after the step's last log and progress signals.
// What a failed step means for the job, and what the user reads of it, is the job's to say
// (ExportJob): the runner reports how each process ended as a value.
class FFmpegRunner : public QObject, private FFmpegStderrSink {
    Q_OBJECT
public:
    // The message lines of a failed process kept for its result (JobResult::ffmpeg_tail).
    static constexpr int FAILURE_TAIL_LINES = 45;

    // Asked when a step has failed (never after a cancel), with the failure and the steps still
    // to come: the steps to run after the failed one (`rest` itself, or others), or no value to
    // end the job as failed with `failure`. Runs inside the step-end handler, before the next
    // step starts, so its log lines come before the next command's.
    using StepFailureHandler =
        std::function<std::optional<JobSteps>(const JobStep &failed, const JobResult &failure, const JobSteps &rest)>;

    explicit FFmpegRunner(QObject *parent = nullptr);
    ~FFmpegRunner() override;

    // Starts a job of plain commands (steps_for_commands) and returns at once. target_duration
    // (seconds) is the expected output length, 0 or less when unknown. Must not be called while
    // a job of this runner is under way.
    void run(const FFmpegJob &commands, double target_duration);
    // Starts a job of steps; steps without a command are dropped.
    void run_steps(const JobSteps &steps, double target_duration);
    // Kills the running step's children; ignored when no child is alive (also between two steps).
    void stop();
    // Ends the job as cancelled wherever it is: like stop() while a child is alive, and between
    // two steps the next step is not started. What an export's cancel button needs; stop()
    // keeps its narrower meaning. Ignored when no job is under way.
    void cancel();
    // True while a child of this runner exists and has not yet been seen to exit.
    bool is_running() const;
    // A view that answers state() from is_running().
    RunnerProcessView process() const;
    // Without a handler every failed step fails the job.
    void set_step_failure_handler(StepFailureHandler handler) { _on_failure = std::move(handler); }

signals:
    void log_signal(const QString &text);
    void progress_signal(int percent, const QString &status);
    // Exactly once per job: Done; Failed (FailureKind::FFmpegExit with the step, its exit code
    // and FFmpeg's last lines; no message, the job writes it); or Cancelled.
    void finished_signal(const JobResult &result);
    // Internal: a step's child has ended (or could not start); handled queued by the runner itself.
    void _step_finished(qint64 exit_code);

private:
    void _start_current_step();
    void _on_step_finished(qint64 exit_code);
    void _end_cancelled();
    void _drain();
    void _on_process_finished(int exit_code, QProcess::ExitStatus status);
    void _on_process_error(QProcess::ProcessError error);
    void _finish_step_after_exit();
    void _start_sides(const QList<FFmpegCommand> &commands);
    void _on_side_finished(int index, qint64 result);
    void _note_failure(qint64 result, const QString &detail);
    void _kill_all();
    void _end_step_when_all_over();
    bool _sides_running() const;
    void _set_current_child(QProcess *child);
    QProcess *_current_child() const;
    void _release_child();
    void _add_message_line(const QString &line);
    void _finish(const JobResult &result);
    QString _status_text() const;
    static QList<JobPercent::Step> _weights(const JobSteps &steps);

    // FFmpegStderrSink
    void message_line(const QString &line) override;
    void progress_time(double seconds) override;

    JobSteps _steps;
    StepFailureHandler _on_failure;
    int _index = 0;
    bool _user_cancelled = false;
    bool _job_active = false;        // from run() until finished_signal
    bool _cancel_before_next = false;// cancel() arrived between two steps
    JobPercent _percent;          // also knows the number of steps
    QString _failure_detail;

    QStringList _message_lines;   // the last FAILURE_TAIL_LINES message lines of the step
    FFmpegStderrSplitter _splitter;
    bool _read_failed = false;
    bool _draining = false;
    bool _exit_pending = false;   // the child has exited; the step ends once its output is read
    bool _step_over = false;
    qint64 _exit_result = 0;

    // The step's first failure; a process stopped because of it fails too, later.
    qint64 _failed_result = 0;
    QString _failed_detail;
    bool _step_end_sent = false;

    struct SideChild;
    mutable QMutex _child_mutex;
    QProcess *_child = nullptr;
    std::vector<std::unique_ptr<SideChild>> _sides;   // the step's side commands; under _child_mutex
};
