#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/ffmpeg_job.h"
#include "core/ffmpeg_runner.h"
#include "core/job_temp_folder.h"
#include "core/output_reservation.h"



// Where a preparation step reports: `log` for the log page, `notice` for what the user must
// be told even without the log (it is logged too).
struct ExportPrepareContext {
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> notice;
};

// Everything an export is made from, decided before anything runs (see the planners).
struct ExportPlan {
    FFmpegJob commands;                 // the runner's steps; the last writes output_path
    QStringList temp_files;             // deleted at the end, whatever the outcome
    QString output_path;                // the final name the user asked for (or its unique form)
    QString output_base_path;           // the asked-for name before it was made unique (empty: output_path)
    double target_duration = 0.0;       // the runner's target, seconds (0: unknown)
    OutputPolicy output_policy = OutputPolicy::KeepExisting;
    // The job's own temporary folder (every temporary path above lies in it); removed with
    // its content when the job ends.
    std::shared_ptr<JobTempFolder> temp_folder;
    // Optional work after the output is reserved and before the first command, on the calling
    // thread (the join writes its concat lists and joins the background music here). It may
    // change the commands and the temporary files; a UserError ends the job as failed.
    std::function<void(ExportPlan &plan, const ExportPrepareContext &context)> prepare;
};

enum class ExportJobStatus { Pending, Running, Done, Failed, Cancelled };

// The commands as the job runs them: every argument that names `output_path` names
// `partial_path` instead (what a dry run shows).
FFmpegJob commands_writing_partial(const FFmpegJob &commands, const QString &output_path,
                                   const QString &partial_path);

// One export from start to end: reserve the output name, prepare, run the commands on an
// FFmpegRunner, then either put the complete result under its final name or leave nothing
// behind, and remove the temporary folder in every case. The window's join/loop export,
// compression and CBR flows and the command-line tool all use it, so none writes its own
// clean-up.
//
// FFmpeg never writes the final name itself: it writes the partial file of the reservation,
// which becomes the final name only after success. A cancel, a failure, a killed process or a
// full disk therefore leave an existing file unchanged and no truncated file under the name.
class ExportJob : public QObject {
    Q_OBJECT
public:
    // `runner`: the engine to drive (the window's runner of that page); nullptr makes one of
    // the job's own. The runner must be idle when the job starts.
    explicit ExportJob(ExportPlan plan, FFmpegRunner *runner = nullptr, QObject *parent = nullptr);
    // A job still under way is cancelled at once: its child is killed and reaped, the partial
    // output and the temporary folder are removed. No signal is emitted then.
    ~ExportJob() override;

    ExportJobStatus status() const { return _status; }
    // The final name: the plan's, or the one the reservation or the final move had to take.
    QString output_path() const { return _output_path; }
    // The file FFmpeg writes while the job runs (empty before the reservation and after the end).
    QString partial_path() const { return _reservation.partial_path(); }
    const ExportPlan &plan() const { return _plan; }
    FFmpegRunner *runner() const { return _runner; }

    // Starts the job one event-loop turn later, so callers can connect first; every signal,
    // also an early failure, comes from the event loop. Ignored unless pending.
    void start();
    // Ends the job as cancelled wherever it is (before the start, during the preparation,
    // during a step or between two steps). Ignored once the job has ended.
    void cancel();

signals:
    void progress_signal(int percent, const QString &status);
    void log_signal(const QString &text);
    // What the user must be told even without the log (also sent to log_signal).
    void notice_signal(const QString &text);
    // Exactly once. Done: message "Export selesai"; Failed: the text for the user (FFmpeg's
    // tail or the error); Cancelled: FFmpegRunner::USER_CANCELLED_MESSAGE.
    void finished_signal(ExportJobStatus status, const QString &message);

private:
    void _begin();
    void _on_runner_finished(bool success, const QString &message);
    void _notice(const QString &line);      // logged and told
    void _fail(const QString &text);        // logged as "ERROR: …", then the job ends as failed
    void _end(ExportJobStatus status, const QString &message);
    void _clean_up();
    void _disconnect_runner();

    ExportPlan _plan;
    QPointer<FFmpegRunner> _runner;
    std::unique_ptr<FFmpegRunner> _own_runner;
    OutputReservation _reservation;
    QString _output_path;
    ExportJobStatus _status = ExportJobStatus::Pending;
    bool _cancel_requested = false;
    bool _in_runner = false;
    bool _begin_queued = false;
    QList<QMetaObject::Connection> _runner_connections;
};

Q_DECLARE_METATYPE(ExportJobStatus)
