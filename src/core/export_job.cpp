/*
 * Runs one export as a state machine on the event loop: start() queues _begin(), which reserves
 * the output, prepares and hands the commands to the runner, and _on_runner_finished() judges the
 * result. Outcomes pass through _end(), which cleans up before it reports. Cancelling sets a flag
 * that is checked between these stages, because the preparation cannot be interrupted from here.
 */
#include "core/export_job.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>

#include "core/export_output.h"
#include "core/ffmpeg_runner.h"
#include "core/user_error.h"

namespace {

const QString _DONE_MESSAGE = QStringLiteral("Export selesai");

} // namespace

// Only an argument equal to the whole output path is replaced; a path embedded in a longer
// argument stays as it is. The search starts at 1 because item 0 is the program.
FFmpegJob commands_writing_partial(const FFmpegJob &commands, const QString &output_path, const QString &partial_path)
{
    FFmpegJob out = commands;
    for (FFmpegCommand &command : out) {
        for (int i = 1; i < command.size(); ++i) {
            if (command.at(i) == output_path)
                command[i] = partial_path;
        }
    }
    return out;
}

// `_output_path` is read from `_plan`, not from the moved-from parameter; this relies on `_plan`
// being declared first in the class.
ExportJob::ExportJob(ExportPlan plan, FFmpegRunner *runner, QObject *parent)
    : QObject(parent)
    , _plan(std::move(plan))
    , _output_path(_plan.output_path)
{
    qRegisterMetaType<ExportJobStatus>();
    if (runner) {
        _runner = runner;
    } else {
        _own_runner = std::make_unique<FFmpegRunner>();
        _runner = _own_runner.get();
    }
}

ExportJob::~ExportJob()
{
    if (_status != ExportJobStatus::Running)
        return;
    // Disconnecting comes first so that stopping the runner cannot call back into an object that
    // is being destroyed.
    _disconnect_runner();
    if (_in_runner) {
        if (_own_runner)
            _own_runner.reset();   // kills and reaps the child before its file is removed
        else if (_runner)
            _runner->stop();
    }
    _clean_up();
}

void ExportJob::start()
{
    if (_status != ExportJobStatus::Pending)
        return;
    _status = ExportJobStatus::Running;
    QMetaObject::invokeMethod(this, &ExportJob::_begin, Qt::QueuedConnection);
}

void ExportJob::cancel()
{
    // No queued _begin() exists yet, so the job ends right here; a later start() is ignored
    // because the status is no longer Pending.
    if (_status == ExportJobStatus::Pending) {
        _cancel_requested = true;
        _end(ExportJobStatus::Cancelled, FFmpegRunner::USER_CANCELLED_MESSAGE);
        return;
    }
    if (_status != ExportJobStatus::Running || _cancel_requested)
        return;
    _cancel_requested = true;
    // Before the first step (queued start, preparation) the job checks the flag itself; in the
    // runner, cancel() also covers the gap between two steps, where stop() would be ignored.
    if (_in_runner && _runner)
        _runner->cancel();
}

void ExportJob::_begin()
{
    if (_status != ExportJobStatus::Running)
        return;
    if (_cancel_requested) {
        _end(ExportJobStatus::Cancelled, FFmpegRunner::USER_CANCELLED_MESSAGE);
        return;
    }
    const ExportPrepareContext context{[this](const QString &line) { emit log_signal(line); },
                                       [this](const QString &line) { _notice(line); }};
    try {
        _reservation = OutputReservation::reserve(_plan.output_path, _plan.output_policy, _plan.output_base_path);
        // `_plan.output_path` keeps the old name on purpose: the commands still contain it, and it
        // is the text that commands_writing_partial() looks for. Only `_output_path` follows the
        // reservation.
        if (_reservation.final_path() != _plan.output_path) {
            _output_path = _reservation.final_path();
            _notice(output_name_taken_line(QFileInfo(_output_path).fileName()));
        }
        if (_plan.temp_folder)
            _plan.temp_folder->remember_partial_output(_reservation.partial_path());
        // The preparation may rewrite the plan, so the commands and the target duration are read
        // from it only afterwards.
        if (_plan.prepare)
            _plan.prepare(_plan, context);
    } catch (const UserError &error) {
        _fail(error.text());
        return;
    } catch (const std::exception &error) {
        _fail(QString::fromLocal8Bit(error.what()));
        return;
    }
    // A cancel may have come from an event loop that the preparation spun.
    if (_cancel_requested) {
        _end(ExportJobStatus::Cancelled, FFmpegRunner::USER_CANCELLED_MESSAGE);
        return;
    }
    // Checked after the preparation, since a runner passed in by the caller may have been deleted
    // (the QPointer is then null) or started on other work meanwhile.
    if (!_runner || _runner->is_running()) {
        _fail(QStringLiteral("Export lain masih berjalan."));
        return;
    }

    FFmpegRunner *runner = _runner;
    // The connections are kept so they can be cut when the run ends; a shared runner can outlive
    // this job, and its next run must not report here.
    _runner_connections << connect(runner, &FFmpegRunner::progress_signal, this, &ExportJob::progress_signal)
                        << connect(runner, &FFmpegRunner::log_signal, this, &ExportJob::log_signal)
                        << connect(runner, &FFmpegRunner::finished_signal, this, &ExportJob::_on_runner_finished);
    // Set before run(), so a finish reported from inside that call clears the flag instead of
    // being overwritten by it.
    _in_runner = true;
    runner->run(commands_writing_partial(_plan.commands, _plan.output_path, _reservation.partial_path()),
                _plan.target_duration);
}

void ExportJob::_on_runner_finished(bool success, const QString &message)
{
    _in_runner = false;
    _disconnect_runner();
    // A requested cancel wins even when the runner reports success, so the result is then not
    // committed. The message test catches a cancel made on the runner directly.
    if (_cancel_requested || message == FFmpegRunner::USER_CANCELLED_MESSAGE) {
        _end(ExportJobStatus::Cancelled, FFmpegRunner::USER_CANCELLED_MESSAGE);
        return;
    }
    if (!success) {
        _end(ExportJobStatus::Failed, message);
        return;
    }
    // An exit code 0 without a written file is no result (a command that wrote elsewhere).
    const QFileInfo written(_reservation.partial_path());
    if (!written.isFile() || written.size() == 0) {
        _fail(QStringLiteral("FFmpeg selesai tanpa menulis file output."));
        return;
    }
    try {
        // The name is compared before and after the commit because the final move can take another
        // one than was reserved; the user is told only when it changed.
        const QString before = _reservation.final_path();
        _reservation.commit();
        _output_path = _reservation.final_path();
        if (_output_path != before)
            _notice(output_name_taken_line(QFileInfo(_output_path).fileName()));
    } catch (const UserError &error) {
        _fail(error.text());
        return;
    }
    _end(ExportJobStatus::Done, _DONE_MESSAGE);
}

void ExportJob::_notice(const QString &line)
{
    emit log_signal(line);
    emit notice_signal(line);
}

void ExportJob::_fail(const QString &text)
{
    emit log_signal(QStringLiteral("ERROR: ") + text);
    _end(ExportJobStatus::Failed, text);
}

void ExportJob::_end(ExportJobStatus status, const QString &message)
{
    // Files are removed before the status changes and the signal goes out, so a listener finds the
    // clean-up done and partial_path() empty.
    _clean_up();
    _status = status;
    emit finished_signal(status, message);
}

void ExportJob::_clean_up()
{
    _reservation.release();
    for (const QString &path : qAsConst(_plan.temp_files)) {
        const QFileInfo info(path);
        // isFile() follows links and is false for a dangling one, hence the extra link test.
        // Missing paths and folders are skipped.
        if (info.isFile() || info.isSymLink())
            QFile::remove(path);
    }
    // Loose files go before the folder that may hold them. Dropping the pointer makes a second
    // call skip this part.
    if (_plan.temp_folder) {
        _plan.temp_folder->remove();
        _plan.temp_folder.reset();
    }
}

void ExportJob::_disconnect_runner()
{
    for (const QMetaObject::Connection &connection : qAsConst(_runner_connections))
        disconnect(connection);
    _runner_connections.clear();
}
