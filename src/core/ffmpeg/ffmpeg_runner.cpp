#include "core/ffmpeg/ffmpeg_runner.h"

#include "core/base/child_process.h"
#include "core/base/win_subprocess.h"

#include <QMutexLocker>
#include <QPointer>

#include <algorithm>

namespace {

const QChar ELLIPSIS(0x2026);

// A child's end as a number: its exit code, or the negative signal number of a POSIX child
// killed by a signal.
qint64 exit_result(int exit_code, QProcess::ExitStatus status)
{
#ifdef Q_OS_WIN
    // Windows exit codes are 32-bit unsigned (crash codes such as 0xC0000005 read as negative ints).
    Q_UNUSED(status);
    return qint64(quint32(exit_code));
#else
    if (status == QProcess::CrashExit)
        return exit_code > 0 ? -qint64(exit_code) : -1;
    return exit_code;
#endif
}

ChildProcess *new_tool_process(const FFmpegCommand &command, QObject *parent)
{
    auto *child = new ChildProcess(parent);
    child->setProgram(command.first());
    child->setArguments(command.mid(1));
    child->setStandardInputFile(QProcess::nullDevice());
    child->setStandardOutputFile(QProcess::nullDevice());
    child->setProcessChannelMode(QProcess::SeparateChannels);
    apply_process_options(*child, no_window_popen_options());
    child->set_lower_priority();
    return child;
}

} // namespace

// A side command's process. Its output is read only for a failure message (its last message
// lines); the step's progress comes from the main command.
struct FFmpegRunner::SideChild : FFmpegStderrSink {
    QProcess *process = nullptr;
    FFmpegStderrSplitter splitter;
    QStringList tail;
    bool over = false;
    bool read_failed = false;

    void message_line(const QString &line) override
    {
        if (tail.size() >= FAILURE_TAIL_LINES)
            tail.removeFirst();
        tail.append(line);
    }
    void progress_time(double) override {}
};

FFmpegRunner::FFmpegRunner(QObject *parent)
    : QObject(parent)
{
    // Queued even though everything runs on this thread: the step end must come after the child's
    // last signals have been handled and outside QProcess's own signal emission, because it may
    // delete that QProcess and start the next one.
    connect(this, &FFmpegRunner::_step_finished, this, &FFmpegRunner::_on_step_finished, Qt::QueuedConnection);
    qRegisterMetaType<JobStatus>();
    qRegisterMetaType<JobResult>();
}

FFmpegRunner::~FFmpegRunner()
{
    QProcess *child = nullptr;
    {
        QMutexLocker lock(&_child_mutex);
        child = _child;
        _child = nullptr;
    }
    if (child) {
        child->disconnect(this);
        delete child;   // ChildProcess kills a child that still runs and reaps it, without a warning
    }
    std::vector<std::unique_ptr<SideChild>> sides;
    {
        QMutexLocker lock(&_child_mutex);
        sides.swap(_sides);
    }
    for (const std::unique_ptr<SideChild> &side : sides) {
        if (side->process) {
            side->process->disconnect(this);
            delete side->process;
        }
    }
}

void FFmpegRunner::run(const FFmpegJob &commands, double target_duration)
{
    run_steps(steps_for_commands(commands), target_duration);
}

QList<JobPercent::Step> FFmpegRunner::_weights(const JobSteps &steps)
{
    QList<JobPercent::Step> weights;
    for (const JobStep &step : steps)
        weights << JobPercent::Step{step.share, step.output_seconds};
    return weights;
}

void FFmpegRunner::run_steps(const JobSteps &steps, double target_duration)
{
    _user_cancelled = false;
    _cancel_before_next = false;
    _job_active = true;
    _steps.clear();
    for (const JobStep &step : steps) {
        if (!step.command.isEmpty())
            _steps.append(step);
    }
    _index = 0;
    _percent.start_job(_weights(_steps), target_duration);
    _failure_detail.clear();

    emit progress_signal(_percent.percent(), _status_text() + ELLIPSIS);
    _start_current_step();
}

void FFmpegRunner::stop()
{
    if (!is_running())
        return;
    _user_cancelled = true;
    _kill_all();
    emit progress_signal(0, QStringLiteral("Dibatalkan"));
}

void FFmpegRunner::_kill_all()
{
    // Killed at once: the caller deletes the partial output anyway, and FFmpeg's standard input
    // is the null device, so it cannot be asked to quit with "q".
    QProcess *child = _current_child();
    if (child && child->state() != QProcess::NotRunning)
        child->kill();
    for (const std::unique_ptr<SideChild> &side : _sides) {
        if (!side->over && side->process && side->process->state() != QProcess::NotRunning)
            side->process->kill();
    }
}

void FFmpegRunner::cancel()
{
    if (!_job_active)
        return;
    if (is_running()) {
        stop();
        return;
    }
    if (_cancel_before_next)
        return;
    // Between two steps: the step-end handler is already queued and ends the job instead of
    // starting the next step.
    _cancel_before_next = true;
    emit progress_signal(0, QStringLiteral("Dibatalkan"));
}

bool FFmpegRunner::is_running() const
{
    QMutexLocker lock(&_child_mutex);
    if (_child && _child->state() != QProcess::NotRunning)
        return true;
    return std::any_of(_sides.cbegin(), _sides.cend(), [](const std::unique_ptr<SideChild> &side) {
        return !side->over && side->process && side->process->state() != QProcess::NotRunning;
    });
}

RunnerProcessView FFmpegRunner::process() const
{
    return RunnerProcessView(*this);
}

QProcess::ProcessState RunnerProcessView::state() const
{
    return _runner->is_running() ? QProcess::Running : QProcess::NotRunning;
}

QProcess *FFmpegRunner::_current_child() const
{
    QMutexLocker lock(&_child_mutex);
    return _child;
}

QString FFmpegRunner::_status_text() const
{
    if (_index < _steps.size() && !_steps.at(_index).status_text.isEmpty())
        return _steps.at(_index).status_text;
    return default_step_text(_index, _percent.total_steps());
}

void FFmpegRunner::_finish(const JobResult &result)
{
    _job_active = false;
    emit finished_signal(result);
}

void FFmpegRunner::_start_current_step()
{
    if (_index >= _steps.size()) {
        emit progress_signal(100, QStringLiteral("Selesai"));
        JobResult done;
        done.status = JobStatus::Done;
        _finish(done);
        return;
    }

    const FFmpegCommand command = _steps.at(_index).command;
    const QList<FFmpegCommand> sides = _steps.at(_index).side_commands;
    emit log_signal(command.join(QLatin1Char(' ')));
    for (const FFmpegCommand &side : sides)
        emit log_signal(side.join(QLatin1Char(' ')));

    emit progress_signal(_percent.start_step(_index), _status_text() + ELLIPSIS);

    _message_lines.clear();
    _splitter.reset();
    _read_failed = false;
    _exit_pending = false;
    _step_over = false;
    _failed_result = 0;
    _failed_detail.clear();
    _step_end_sent = false;

    ChildProcess *child = new_tool_process(command, this);
    connect(child, &QProcess::readyReadStandardError, this, &FFmpegRunner::_drain);
    connect(child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
            this, &FFmpegRunner::_on_process_finished);
    connect(child, &QProcess::errorOccurred, this, &FFmpegRunner::_on_process_error);

    // Published before start(): a start failure can be reported from inside start() itself.
    _set_current_child(child);
    child->start();
    // A command that could not even start has ended the step already.
    if (_failed_result == 0)
        _start_sides(sides);
}

void FFmpegRunner::_start_sides(const QList<FFmpegCommand> &commands)
{
    for (const FFmpegCommand &command : commands) {
        auto side = std::make_unique<SideChild>();
        side->process = new_tool_process(command, this);
        QProcess *process = side->process;
        const int index = int(_sides.size());
        {
            QMutexLocker lock(&_child_mutex);
            _sides.push_back(std::move(side));
        }
        connect(process, &QProcess::readyReadStandardError, this, [this, index] {
            SideChild &s = *_sides.at(size_t(index));
            s.splitter.feed(s.process->readAllStandardError(), s);
        });
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, index](int exit_code, QProcess::ExitStatus status) {
                    SideChild &s = *_sides.at(size_t(index));
                    s.splitter.feed(s.process->readAllStandardError(), s);
                    s.splitter.finish(s);
                    _on_side_finished(index, s.read_failed ? -1 : exit_result(exit_code, status));
                });
        connect(process, &QProcess::errorOccurred, this, [this, index](QProcess::ProcessError error) {
            SideChild &s = *_sides.at(size_t(index));
            if (s.over)
                return;
            if (error == QProcess::FailedToStart) {
                s.message_line(s.process->errorString());
                _on_side_finished(index, -1);
            } else if (error == QProcess::ReadError || error == QProcess::UnknownError) {
                s.message_line(QStringLiteral("FFmpeg runner: ") + s.process->errorString());
                s.read_failed = true;
                if (s.process->state() != QProcess::NotRunning)
                    s.process->kill();   // finished() follows
            }
        });
        process->start();
        if (_failed_result != 0)
            break;   // this one could not start: the step is failing, the rest need not run
    }
}

void FFmpegRunner::_on_side_finished(int index, qint64 result)
{
    SideChild &side = *_sides.at(size_t(index));
    if (side.over)
        return;
    side.over = true;
    if (result != 0) {
        const QString detail = side.tail.join(QLatin1Char('\n')).trimmed();
        // Only a failing side's lines reach the log: two processes' lines interleaved would be unreadable.
        for (const QString &line : qAsConst(side.tail))
            emit log_signal(line);
        _note_failure(result, detail);
        _kill_all();
    }
    _end_step_when_all_over();
}

void FFmpegRunner::_note_failure(qint64 result, const QString &detail)
{
    if (_failed_result != 0 || result == 0)
        return;
    _failed_result = result;
    _failed_detail = detail;
}

bool FFmpegRunner::_sides_running() const
{
    return std::any_of(_sides.cbegin(), _sides.cend(), [](const std::unique_ptr<SideChild> &side) { return !side->over; });
}

void FFmpegRunner::_end_step_when_all_over()
{
    if (_step_end_sent || !_step_over || _sides_running())
        return;
    _step_end_sent = true;
    std::vector<std::unique_ptr<SideChild>> sides;
    {
        QMutexLocker lock(&_child_mutex);
        sides.swap(_sides);
    }
    for (const std::unique_ptr<SideChild> &side : sides) {
        side->process->disconnect(this);
        side->process->deleteLater();
    }
    _failure_detail = _failed_result != 0 ? _failed_detail : QString();
    emit _step_finished(_failed_result);
}

void FFmpegRunner::_set_current_child(QProcess *child)
{
    QMutexLocker lock(&_child_mutex);
    _child = child;
}

void FFmpegRunner::_drain()
{
    // A receiver that spins the event loop (a modal box in a log slot) can bring the next
    // notification while a piece is being cut; the outer call reads on, the nested one returns.
    if (_draining)
        return;
    _draining = true;
    QPointer<QProcess> child = _current_child();
    while (child && child == _current_child()) {
        const QByteArray data = child->readAllStandardError();
        if (data.isEmpty())
            break;
        _splitter.feed(data, *this);
    }
    _draining = false;
    if (_exit_pending) {
        _exit_pending = false;
        _finish_step_after_exit();
    }
}

void FFmpegRunner::_on_process_finished(int exit_code, QProcess::ExitStatus status)
{
    qint64 result = exit_result(exit_code, status);
    if (_read_failed)
        result = -1;
    _exit_result = result;
    _exit_pending = true;
    _drain();   // reads what is left, then ends the step (or lets an outer _drain do it)
}

void FFmpegRunner::_finish_step_after_exit()
{
    if (_step_over)
        return;
    _step_over = true;
    _splitter.finish(*this);
    _release_child();
    _note_failure(_exit_result, _message_lines.join(QLatin1Char('\n')).trimmed());
    if (_exit_result != 0)
        _kill_all();
    _end_step_when_all_over();
}

void FFmpegRunner::_on_process_error(QProcess::ProcessError error)
{
    QProcess *child = _current_child();
    if (!child || _step_over || sender() != child)
        return;
    if (error == QProcess::FailedToStart) {
        // The operating system refused to start it (missing file, no permission...): there is no
        // exit to wait for.
        const QString text = child->errorString();
        emit log_signal(text);
        _step_over = true;
        _release_child();
        _note_failure(-1, text);
        _kill_all();
        _end_step_when_all_over();
        return;
    }
    if (error == QProcess::ReadError || error == QProcess::UnknownError) {
        const QString text = QStringLiteral("FFmpeg runner: ") + child->errorString();
        emit log_signal(text);
        _add_message_line(text);
        _read_failed = true;
        if (child->state() != QProcess::NotRunning)
            child->kill();   // finished() follows and ends the step with -1
        return;
    }
    // Crashed comes with finished(); Timedout and WriteError do not apply to a read-only child.
}

void FFmpegRunner::_release_child()
{
    QProcess *child = nullptr;
    {
        QMutexLocker lock(&_child_mutex);
        child = _child;
        _child = nullptr;
    }
    if (child) {
        child->disconnect(this);
        child->deleteLater();
    }
}

void FFmpegRunner::_end_cancelled()
{
    _user_cancelled = false;
    _cancel_before_next = false;
    _failure_detail.clear();
    JobResult cancelled;
    cancelled.status = JobStatus::Cancelled;
    cancelled.failure = FailureKind::Cancelled;
    _finish(cancelled);
}

void FFmpegRunner::_on_step_finished(qint64 exit_code)
{
    if (_user_cancelled || _cancel_before_next) {
        _end_cancelled();
        return;
    }
    if (exit_code != 0) {
        JobResult failure;
        failure.status = JobStatus::Failed;
        failure.failure = FailureKind::FFmpegExit;
        failure.step_index = _index;
        failure.step_count = _percent.total_steps();
        failure.step_text = _status_text();
        failure.exit_code = exit_code;
        failure.ffmpeg_tail = _failure_detail.trimmed();
        const JobStep failed = _steps.at(_index);
        const std::optional<JobSteps> next =
            _on_failure ? _on_failure(failed, failure, _steps.mid(_index + 1)) : std::nullopt;
        if (!next) {
            _finish(failure);
            return;
        }
        // The handler tells the user; a receiver that spins the event loop may see a cancel.
        if (_cancel_before_next) {
            _end_cancelled();
            return;
        }
        // The job goes on without this step's output.
        _steps = _steps.mid(0, _index + 1);
        for (const JobStep &step : *next) {
            if (!step.command.isEmpty())
                _steps.append(step);
        }
        _percent.replace_rest(_weights(_steps.mid(_index + 1)));
    }
    _percent.step_done();
    ++_index;
    _start_current_step();
}

void FFmpegRunner::_add_message_line(const QString &line)
{
    // Only the tail is ever shown, so endless output keeps memory flat.
    if (_message_lines.size() >= FAILURE_TAIL_LINES)
        _message_lines.removeFirst();
    _message_lines.append(line);
}

void FFmpegRunner::message_line(const QString &line)
{
    emit log_signal(line);
    _add_message_line(line);
}

void FFmpegRunner::progress_time(double seconds)
{
    emit progress_signal(_percent.at_output_time(seconds), _status_text() + ELLIPSIS);
}
