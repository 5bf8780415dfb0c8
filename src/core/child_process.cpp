#include "core/child_process.h"

#include <QCoreApplication>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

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
#endif
}
#endif
