/*
 * Runs one export as a chain of event-loop callbacks: start() queues _begin, which stamps the
 * sources, reserves the output name, prepares and hands the steps to the runner. The runner's
 * finish leads to a check by ffprobe, then one of the sound levels by ffmpeg, then _commit, which
 * gives the partial file its final name. Success, failure and cancel all finish in _end, so
 * clean-up, the stored result and finished_signal stay together. _in_runner and _check_process
 * tell cancel() which child is at work.
 */
#include "core/jobs/export_job.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QTimer>

#include <exception>

#include "core/base/child_process.h"
#include "core/jobs/export_output.h"
#include "core/base/user_error.h"
#include "core/base/win_subprocess.h"

namespace {

const QChar ELLIPSIS(0x2026);
const QString CANCELLED_STATUS = QStringLiteral("Dibatalkan");

// Cuts after `limit` characters (code points, so an emoji is never split in half).
QString cut_message(const QString &message, int limit)
{
    // `units` counts UTF-16 units and `chars` counts characters. With limit 2, the text "a", an
    // emoji, "b" has 4 units; the loop stops at unit 3, behind the whole emoji, and the "b" is
    // cut.
    int units = 0;
    int chars = 0;
    const int size = message.size();
    while (units < size && chars < limit) {
        if (message.at(units).isHighSurrogate() && units + 1 < size && message.at(units + 1).isLowSurrogate())
            units += 2;
        else
            units += 1;
        ++chars;
    }
    // A text of exactly `limit` characters comes back unchanged. The marker is added on top of the
    // limit, so a cut text ends up slightly longer than `limit`.
    if (units >= size)
        return message;
    return message.left(units) + QLatin1Char('\n') + ELLIPSIS + QStringLiteral(" (dipotong)");
}

} // namespace

QString ffmpeg_failure_text(const JobResult &failure)
{
    QString detail = failure.ffmpeg_tail.trimmed();
    if (detail.isEmpty())
        detail = QStringLiteral("(Tidak ada pesan stderr. Periksa tab Log.)");
    // step_index counts from 0: index 1 of 3 steps reads "tahap 2/3".
    const QString head = QStringLiteral("FFmpeg gagal (tahap %1/%2, kode %3).")
                             .arg(failure.step_index + 1)
                             .arg(failure.step_count)
                             .arg(failure.exit_code);
    // FFmpeg's text is appended after the placeholders are filled, so a "%1" inside it stays as
    // printed.
    return cut_message(head + QStringLiteral("\n\n") + detail, FAILURE_MESSAGE_LIMIT);
}

std::optional<JobSteps> steps_after_failed_step(const JobStep &failed, const JobSteps &rest)
{
    if (failed.on_failure != StepFailure::SkipWithNotice)
        return std::nullopt;
    // An empty `rest` still counts as a value: the last step was skipped and the job goes on,
    // whereas no value means it fails.
    if (!failed.replace_rest_if_skipped)
        return rest;
    return steps_instead_if_skipped(failed);
}

ExportJob::ExportJob(ExportPlan plan, QObject *parent)
    : QObject(parent)
    , _plan(std::move(plan))
    , _runner(std::make_unique<FFmpegRunner>())
    , _output_path(_plan.output_path)
{
    // A queued connection can carry these types as signal arguments only once they are registered.
    qRegisterMetaType<JobStatus>();
    qRegisterMetaType<JobNotice>();
    qRegisterMetaType<JobResult>();
    _result.output_path = _output_path;
    // The runner's 100 only says the steps ended; the job shows it once the result has passed
    // its check and has its name.
    connect(_runner.get(), &FFmpegRunner::progress_signal, this, [this](int percent, const QString &status) {
        if (percent < 100)
            emit progress_signal(percent, status);
    });
    connect(_runner.get(), &FFmpegRunner::log_signal, this, &ExportJob::log_signal);
    connect(_runner.get(), &FFmpegRunner::finished_signal, this, &ExportJob::_on_runner_finished);
    _runner->set_step_failure_handler([this](const JobStep &failed, const JobResult &failure, const JobSteps &rest) {
        return _on_step_failed(failed, failure, rest);
    });
}

ExportJob::~ExportJob()
{
    // A pending job has reserved nothing yet, and an ended one has already cleaned up in _end.
    if (_status != JobStatus::Running)
        return;
    // Cut off first, or a finish reported while the runner goes down could reach
    // _on_runner_finished in a job that is being destroyed.
    _runner->disconnect(this);
    _runner.reset();   // kills and reaps the child before its file is removed
    _stop_check();
    _clean_up();
}

void ExportJob::start()
{
    if (_status != JobStatus::Pending)
        return;
    // Set before the queued call, so a second start() is ignored and a cancel() in between only
    // raises the flag that _begin looks at.
    _status = JobStatus::Running;
    QMetaObject::invokeMethod(this, &ExportJob::_begin, Qt::QueuedConnection);
}

void ExportJob::cancel()
{
    // A pending job ends within this call, finished_signal included; a later start() finds it no
    // longer pending and does nothing.
    if (_status == JobStatus::Pending) {
        _cancel_requested = true;
        _end_cancelled();
        return;
    }
    if (_status != JobStatus::Running || _cancel_requested)
        return;
    _cancel_requested = true;
    // The job is not ended here: the runner's finish does that in _on_runner_finished, so nothing
    // is cleaned up while a child may still be writing.
    if (_in_runner) {
        // cancel() also covers the gap between two steps, where stop() would be ignored.
        _runner->cancel();
        return;
    }
    // _stop_check disconnects the process, so no callback will follow and the job has to be ended
    // here.
    if (_check_process) {
        _stop_check();
        emit progress_signal(0, CANCELLED_STATUS);
        _end_cancelled();
    }
    // Before the first step (the queued start) the job checks the flag itself.
}

void ExportJob::_begin()
{
    if (_status != JobStatus::Running)
        return;
    if (_cancel_requested) {
        _end_cancelled();
        return;
    }
    for (const QString &line : qAsConst(_plan.log_lines))
        emit log_signal(line);
    for (const JobNotice &notice : qAsConst(_plan.notices))
        _notice(notice);
    // The sources as they are now are what the steps will read.
    _sources = source_stamps(_plan.source_paths);
    try {
        _reservation = OutputReservation::reserve(_plan.output_path, _plan.output_policy, _plan.output_base_path);
    } catch (const OutputFolderError &error) {
        // Filled in by hand because the folder and the system's reason travel with the text; the
        // short _fail takes only a kind and a text.
        JobResult failure;
        failure.failure = FailureKind::OutputReservation;
        failure.folder = error.folder();
        failure.system_reason = error.system_reason();
        failure.message = error.text();
        _fail(failure);
        return;
    } catch (const UserError &error) {
        _fail(FailureKind::OutputReservation, error.text());
        return;
    }
    // Kept for _end, which falls back on it when the reservation no longer holds a partial name.
    _result.partial_path = _reservation.partial_path();
    if (_reservation.final_path() != _plan.output_path) {
        _output_path = _reservation.final_path();
        _notice({NoticeKind::OutputRenamed, output_name_taken_line(QFileInfo(_output_path).fileName())});
    }
    if (_plan.temp_folder)
        _plan.temp_folder->remember_partial_output(_reservation.partial_path());
    const JobSteps steps = steps_writing_partial(_plan.steps, _reservation.partial_path());
#ifdef Q_OS_WIN
    // Tested on the rewritten steps, since the partial path is part of the commands that will
    // really run, and before prepare(), so a refused plan prepares nothing.
    if (const std::optional<QString> refusal = windows_command_line_refusal(steps)) {
        _fail(FailureKind::Plan, *refusal);
        return;
    }
#endif
    // A UserError already holds text for the user; any other standard exception gives its what(),
    // read in the local 8-bit encoding. In both cases the steps do not start.
    try {
        if (_plan.prepare)
            _plan.prepare();
    } catch (const UserError &error) {
        _fail(FailureKind::Preparation, error.text());
        return;
    } catch (const std::exception &error) {
        _fail(FailureKind::Preparation, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Set before the call: if the runner finished inside run_steps, setting it afterwards would
    // leave the flag true for an ended run.
    _in_runner = true;
    _runner->run_steps(steps, _plan.target_duration);
}

void ExportJob::_on_runner_finished(const JobResult &result)
{
    _in_runner = false;
    // A requested cancel wins over whatever the runner reports, even over steps that all
    // succeeded.
    if (_cancel_requested || result.status == JobStatus::Cancelled) {
        _end_cancelled();
        return;
    }
    if (result.status != JobStatus::Done) {
        // The copy keeps the runner's step numbers and exit code beside the user's text.
        JobResult failure = result;
        failure.message = ffmpeg_failure_text(result);
        _end(failure);
        return;
    }
    // An exit code 0 without a written file is no result (a command that wrote elsewhere).
    const QFileInfo written(_reservation.partial_path());
    if (!written.isFile() || written.size() == 0) {
        _fail(FailureKind::NoOutput, QStringLiteral("FFmpeg selesai tanpa menulis file output."));
        return;
    }
    // Compared with the stamps taken in _begin: a source that changed during the steps makes even
    // a successful run unusable.
    if (const auto changed = changed_source_problem(_sources)) {
        _fail(FailureKind::SourceChanged, *changed);
        return;
    }
    _check_result();
}

std::optional<JobSteps> ExportJob::_on_step_failed(const JobStep &failed, const JobResult &failure, const JobSteps &rest)
{
    std::optional<JobSteps> next = steps_after_failed_step(failed, rest);
    if (!next)
        return std::nullopt;
    // The job can do without this step's output: it goes on, and the user learns what the
    // result lacks. The reason stays in the log.
    emit log_signal(QStringLiteral("FFmpeg gagal (kode %1); tahap dilewati: %2").arg(failure.exit_code).arg(failed.status_text));
    // A step without a notice text is skipped with the log line alone.
    if (!failed.skip_notice.text.isEmpty())
        _notice(failed.skip_notice);
    return next;
}

void ExportJob::_check_result()
{
    // Without ffprobe the result gets its name unchecked; the level check is left out too, as only
    // _on_check_finished leads to it.
    if (_plan.ffprobe_path.isEmpty()) {
        _commit();
        return;
    }
    emit progress_signal(99, QStringLiteral("Memeriksa hasil") + ELLIPSIS);
    _start_check(QStringLiteral("ffprobe"), _plan.ffprobe_path, result_probe_arguments(_reservation.partial_path()),
                 &ExportJob::_on_check_finished);
}

void ExportJob::_start_check(const QString &tool, const QString &program, const QStringList &arguments,
                             void (ExportJob::*done)())
{
    auto *process = new ChildProcess(this);
    _check_process = process;
    apply_process_options(*process, no_window_run_options());
    // With the null device as input the tool cannot wait for keys. Separate channels keep warnings
    // on stderr out of the JSON or PCM read from stdout.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, done);
    // QProcess emits no finished signal for a program that could not start, so `done` is called
    // from here. Other errors are passed over, as a crash emits finished as well.
    connect(process, &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (this->*done)();
    });
    _check_timer = new QTimer(this);
    _check_timer->setSingleShot(true);
    connect(_check_timer, &QTimer::timeout, this, [this, tool] {
        _stop_check();
        _fail(FailureKind::ResultCheck, QStringLiteral("Hasil tidak dapat diperiksa: %1 tidak selesai.").arg(tool));
    });
    // Timer and _check_process are in place before the start, because a failed start may call
    // `done` at once; _stop_check must then find the timer, or it would later fire on an ended
    // job.
    _check_timer->start(_plan.check_timeout_ms);
    process->start(program, arguments);
}

void ExportJob::_check_levels()
{
    // Every step's command starts with ffmpeg's path.
    const QString ffmpeg = _plan.steps.isEmpty() ? QString() : _plan.steps.last().command.value(0);
    if (_levels_checked || _plan.expected.sound_sources.isEmpty() || ffmpeg.isEmpty()) {
        _commit();
        return;
    }
    _levels_checked = true;
    _start_check(QStringLiteral("ffmpeg"), ffmpeg,
                 level_check_arguments(_reservation.partial_path(), _plan.expected.sound_seconds,
                                       _plan.expected.sound_sources),
                 &ExportJob::_on_levels_finished);
}

bool ExportJob::_finish_check(std::optional<QByteArray> *output)
{
    // Keeps a late callback from ending the job twice: after a timeout or cancel, _check_process
    // is already null.
    if (!_check_process || _status != JobStatus::Running)
        return false;
    QProcess *process = _check_process;
    // error() has to be asked too: a process that never started still has a normal exit status and
    // exit code 0, and would pass for a success with empty output.
    const bool ran = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit
                     && process->exitCode() == 0;
    *output = ran ? std::optional<QByteArray>(process->readAllStandardOutput()) : std::nullopt;
    _stop_check();
    return true;
}

void ExportJob::_on_levels_finished()
{
    std::optional<QByteArray> pcm;
    if (!_finish_check(&pcm))
        return;
    // A level check that cannot run (a source gone unreadable is caught by its stamp) is no
    // verdict on the result: the lengths and streams were already checked.
    if (pcm) {
        if (const auto problem = level_problem(*pcm, _plan.expected.sound_sources)) {
            _fail(FailureKind::ResultCheck, *problem);
            return;
        }
    }
    _commit();
}

void ExportJob::_on_check_finished()
{
    std::optional<QByteArray> output;
    if (!_finish_check(&output))
        return;
    // A failed ffprobe, unreadable JSON and JSON that is not an object share one message, because
    // an empty document is no object either.
    const QJsonDocument report = output ? QJsonDocument::fromJson(*output) : QJsonDocument();
    if (!report.isObject()) {
        _fail(FailureKind::ResultCheck, QStringLiteral("Hasil tidak dapat dibaca oleh ffprobe: ") + QFileInfo(_output_path).fileName());
        return;
    }
    if (const auto problem = result_problem(_plan.expected, read_result_streams(report.object()))) {
        _fail(FailureKind::ResultCheck, *problem);
        return;
    }
    // The sources are read to the end by now; one more look covers the time of the check.
    if (const auto changed = changed_source_problem(_sources)) {
        _fail(FailureKind::SourceChanged, *changed);
        return;
    }
    _check_levels();
}

void ExportJob::_commit()
{
    try {
        // Compared around the move, since commit() can settle on another name. _output_path is
        // updated before the notice, so a listener that asks output_path() gets the new one.
        const QString before = _reservation.final_path();
        _reservation.commit();
        _output_path = _reservation.final_path();
        if (_output_path != before)
            _notice({NoticeKind::OutputRenamed, output_name_taken_line(QFileInfo(_output_path).fileName())});
    } catch (const UserError &error) {
        _fail(FailureKind::FinalName, error.text());
        return;
    }
    emit progress_signal(100, QStringLiteral("Selesai"));
    JobResult done;
    done.status = JobStatus::Done;
    _end(done);
}

// Does nothing when no check is under way, so the destructor can call it in any phase.
void ExportJob::_stop_check()
{
    if (_check_timer) {
        _check_timer->stop();
        _check_timer->deleteLater();
        _check_timer = nullptr;
    }
    if (_check_process) {
        // The pointer is cleared and the signals are cut before the kill, so a finish noticed
        // inside waitForFinished cannot call `done`. The wait, 5 seconds at most, lets the tool
        // close the partial file before the clean-up.
        QProcess *process = _check_process;
        _check_process = nullptr;
        process->disconnect(this);
        // A probe still running is ended now; the object goes later, as this may run inside its
        // own finished signal.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        process->deleteLater();
    }
}

void ExportJob::_notice(const JobNotice &notice)
{
    _notices << notice;
    emit log_signal(notice.text);
    emit notice_signal(notice);
}

void ExportJob::_fail(FailureKind kind, const QString &text)
{
    JobResult failure;
    failure.failure = kind;
    failure.message = text;
    _fail(failure);
}

void ExportJob::_fail(JobResult failure)
{
    emit log_signal(QStringLiteral("ERROR: ") + failure.message);
    failure.status = JobStatus::Failed;
    _end(failure);
}

void ExportJob::_end_cancelled()
{
    JobResult cancelled;
    cancelled.status = JobStatus::Cancelled;
    cancelled.failure = FailureKind::Cancelled;
    _end(cancelled);
}

void ExportJob::_end(JobResult result)
{
    // The partial name is known only while the reservation holds it.
    result.partial_path = _reservation.partial_path().isEmpty() ? _result.partial_path : _reservation.partial_path();
    result.output_path = _output_path;
    // Comes after the partial path is read and before the signal, so whoever receives
    // finished_signal finds the clean-up done and status() and result() final.
    _clean_up();
    _status = result.status;
    _result = result;
    emit finished_signal(_result);
}

void ExportJob::_clean_up()
{
    _reservation.release();
    for (const QString &path : qAsConst(_plan.temp_files)) {
        const QFileInfo info(path);
        // isFile() follows links and is false for a broken one, hence the second test. A real
        // folder in the list is left alone.
        if (info.isFile() || info.isSymLink())
            QFile::remove(path);
    }
    if (_plan.temp_folder) {
        _plan.temp_folder->remove();
        _plan.temp_folder.reset();
    }
}
