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

} // namespace

ExportJob::ExportJob(ExportPlan plan, QObject *parent)
    : QObject(parent)
    , _plan(std::move(plan))
    , _runner(std::make_unique<FFmpegRunner>())
    , _output_path(_plan.output_path)
{
    qRegisterMetaType<JobStatus>();
    qRegisterMetaType<JobNotice>();
    // The runner's 100 only says the steps ended; the job shows it once the result has passed
    // its check and has its name.
    connect(_runner.get(), &FFmpegRunner::progress_signal, this, [this](int percent, const QString &status) {
        if (percent < 100)
            emit progress_signal(percent, status);
    });
    connect(_runner.get(), &FFmpegRunner::log_signal, this, &ExportJob::log_signal);
    connect(_runner.get(), &FFmpegRunner::notice_signal, this, &ExportJob::_notice);
    connect(_runner.get(), &FFmpegRunner::finished_signal, this, &ExportJob::_on_runner_finished);
}

ExportJob::~ExportJob()
{
    if (_status != JobStatus::Running)
        return;
    _runner->disconnect(this);
    _runner.reset();   // kills and reaps the child before its file is removed
    _stop_check();
    _clean_up();
}

void ExportJob::start()
{
    if (_status != JobStatus::Pending)
        return;
    _status = JobStatus::Running;
    QMetaObject::invokeMethod(this, &ExportJob::_begin, Qt::QueuedConnection);
}

void ExportJob::cancel()
{
    if (_status == JobStatus::Pending) {
        _cancel_requested = true;
        _end(JobStatus::Cancelled, FFmpegRunner::CANCELLED_MESSAGE);
        return;
    }
    if (_status != JobStatus::Running || _cancel_requested)
        return;
    _cancel_requested = true;
    if (_in_runner) {
        // cancel() also covers the gap between two steps, where stop() would be ignored.
        _runner->cancel();
        return;
    }
    if (_check_process) {
        _stop_check();
        emit progress_signal(0, FFmpegRunner::CANCELLED_MESSAGE);
        _end(JobStatus::Cancelled, FFmpegRunner::CANCELLED_MESSAGE);
    }
    // Before the first step (the queued start) the job checks the flag itself.
}

void ExportJob::_begin()
{
    if (_status != JobStatus::Running)
        return;
    if (_cancel_requested) {
        _end(JobStatus::Cancelled, FFmpegRunner::CANCELLED_MESSAGE);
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
        if (_reservation.final_path() != _plan.output_path) {
            _output_path = _reservation.final_path();
            _notice({NoticeKind::OutputRenamed, output_name_taken_line(QFileInfo(_output_path).fileName())});
        }
        if (_plan.temp_folder)
            _plan.temp_folder->remember_partial_output(_reservation.partial_path());
        if (_plan.prepare)
            _plan.prepare();
    } catch (const UserError &error) {
        _failed_before_steps = true;
        _fail(error.text());
        return;
    } catch (const std::exception &error) {
        _failed_before_steps = true;
        _fail(QString::fromLocal8Bit(error.what()));
        return;
    }
    _in_runner = true;
    _runner->run_steps(steps_writing_partial(_plan.steps, _reservation.partial_path()),
                       _plan.target_duration);
}

void ExportJob::_on_runner_finished(JobStatus status, const QString &message)
{
    _in_runner = false;
    if (_cancel_requested || status == JobStatus::Cancelled) {
        _end(JobStatus::Cancelled, FFmpegRunner::CANCELLED_MESSAGE);
        return;
    }
    if (status != JobStatus::Done) {
        _end(JobStatus::Failed, message);
        return;
    }
    // An exit code 0 without a written file is no result (a command that wrote elsewhere).
    const QFileInfo written(_reservation.partial_path());
    if (!written.isFile() || written.size() == 0) {
        _fail(QStringLiteral("FFmpeg selesai tanpa menulis file output."));
        return;
    }
    if (const auto changed = changed_source_problem(_sources)) {
        _fail(*changed);
        return;
    }
    _check_result();
}

void ExportJob::_check_result()
{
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
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, done);
    connect(process, &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (this->*done)();
    });
    _check_timer = new QTimer(this);
    _check_timer->setSingleShot(true);
    connect(_check_timer, &QTimer::timeout, this, [this, tool] {
        _stop_check();
        _fail(QStringLiteral("Hasil tidak dapat diperiksa: %1 tidak selesai.").arg(tool));
    });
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
    if (!_check_process || _status != JobStatus::Running)
        return false;
    QProcess *process = _check_process;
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
            _fail(*problem);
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
    const QJsonDocument report = output ? QJsonDocument::fromJson(*output) : QJsonDocument();
    if (!report.isObject()) {
        _fail(QStringLiteral("Hasil tidak dapat dibaca oleh ffprobe: ") + QFileInfo(_output_path).fileName());
        return;
    }
    if (const auto problem = result_problem(_plan.expected, read_result_streams(report.object()))) {
        _fail(*problem);
        return;
    }
    // The sources are read to the end by now; one more look covers the time of the check.
    if (const auto changed = changed_source_problem(_sources)) {
        _fail(*changed);
        return;
    }
    _check_levels();
}

void ExportJob::_commit()
{
    try {
        const QString before = _reservation.final_path();
        _reservation.commit();
        _output_path = _reservation.final_path();
        if (_output_path != before)
            _notice({NoticeKind::OutputRenamed, output_name_taken_line(QFileInfo(_output_path).fileName())});
    } catch (const UserError &error) {
        _fail(error.text());
        return;
    }
    emit progress_signal(100, QStringLiteral("Selesai"));
    _end(JobStatus::Done, FFmpegRunner::DONE_MESSAGE);
}

void ExportJob::_stop_check()
{
    if (_check_timer) {
        _check_timer->stop();
        _check_timer->deleteLater();
        _check_timer = nullptr;
    }
    if (_check_process) {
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

void ExportJob::_fail(const QString &text)
{
    emit log_signal(QStringLiteral("ERROR: ") + text);
    _end(JobStatus::Failed, text);
}

void ExportJob::_end(JobStatus status, const QString &message)
{
    _clean_up();
    _status = status;
    emit finished_signal(status, message);
}

void ExportJob::_clean_up()
{
    _reservation.release();
    for (const QString &path : qAsConst(_plan.temp_files)) {
        const QFileInfo info(path);
        if (info.isFile() || info.isSymLink())
            QFile::remove(path);
    }
    if (_plan.temp_folder) {
        _plan.temp_folder->remove();
        _plan.temp_folder.reset();
    }
}
