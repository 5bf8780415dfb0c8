#include "core/base/child_process.h"

#include <atomic>

#include <QCoreApplication>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_LINUX
constexpr int WORK_NICENESS = 10;
#endif

#ifdef Q_OS_WIN
// One job object for the whole program, created on first use and never closed by us: Windows
// closes it when the program ends, however it ends, and then kills every member.
HANDLE _kill_on_exit_job()
{
    static HANDLE job = [] {
        HANDLE handle = CreateJobObjectW(nullptr, nullptr);
        if (handle) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
            info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(handle, JobObjectExtendedLimitInformation, &info, sizeof info);
        }
        return handle;
    }();
    return job;
}

void _put_into_job(qint64 pid)
{
    HANDLE job = _kill_on_exit_job();
    if (!job || pid <= 0)
        return;
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (process) {
        AssignProcessToJobObject(job, process);
        CloseHandle(process);
    }
}
#endif

} // namespace

ChildProcess::ChildProcess(QObject *parent)
    : QProcess(parent)
    , _parent_pid(QCoreApplication::applicationPid())
{
#ifdef Q_OS_WIN
    connect(this, &QProcess::started, this, [this] { _put_into_job(processId()); });
#endif
}

ChildProcess::~ChildProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
}

namespace {
std::atomic<bool> work_priority_lowered{true};
}

void ChildProcess::set_work_priority_lowered(bool lowered)
{
    work_priority_lowered = lowered;
}

void ChildProcess::set_lower_priority()
{
    if (!work_priority_lowered)
        return;
    _lower_priority = true;
#ifdef Q_OS_WIN
    // Keeps the console-less flag that apply_process_options may have set.
    const auto previous = createProcessArgumentsModifier();
    setCreateProcessArgumentsModifier([previous](QProcess::CreateProcessArguments *args) {
        if (previous)
            previous(args);
        args->flags |= BELOW_NORMAL_PRIORITY_CLASS;
    });
#endif
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls here. The death
    // signal follows the thread that started the child; our children are started by the GUI
    // thread or by a thread that waits for them, so the thread outlives the child.
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request above was in place.
    if (::getppid() != pid_t(_parent_pid))
        ::_exit(127);
    if (_lower_priority) {
        // Only ever nicer: a child of an already niced program keeps the larger value. A value
        // of -1 is a real niceness too, and then 10 is the right choice anyway.
        const int current = ::getpriority(PRIO_PROCESS, 0);
        ::setpriority(PRIO_PROCESS, 0, current > WORK_NICENESS ? current : WORK_NICENESS);
    }
#endif
}
#endif
