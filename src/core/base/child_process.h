#pragma once

#include <QProcess>

// A QProcess for the FFmpeg tools that cannot outlive this program. A tool left running after
// we are gone (killed, crashed, terminal closed) would go on writing a file nobody reports,
// holding it open on Windows and keeping a GPU encoder session busy.
// - Linux: the child asks the kernel for SIGKILL when its parent dies (set up between fork
//   and exec), and gives up at once if the parent is already gone by then.
// - Windows: every started child is put into one job object that kills its members when the
//   last handle to it, ours, is closed by the system at our exit.
// - Elsewhere: a plain QProcess.
// The console-less creation flag of the tools is applied as before (apply_process_options).
class ChildProcess : public QProcess {
public:
    explicit ChildProcess(QObject *parent = nullptr);
    // Kills and reaps a child that still runs, so destruction never leaves one behind nor
    // makes Qt warn about it. The wait is bounded for a child stuck in a driver.
    ~ChildProcess() override;

    // Runs the child below the window's scheduling priority (Linux: nice 10, or its own nice
    // when that is lower; Windows: BELOW_NORMAL_PRIORITY_CLASS), so an encoder that fills every
    // core still leaves the window its turn. For the work children, not for players, whose sound
    // would stutter. Call before start() and, on Windows, after apply_process_options.
    void set_lower_priority();

    // Whether set_lower_priority lowers anything in this program (yes unless told). A window
    // keeps the desktop responsive with it; a command-line tool runs its children at the
    // priority it was started with, as command-line encoders do (batch users have `nice`).
    static void set_work_priority_lowered(bool lowered);

protected:
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    void setupChildProcess() override;
#endif

private:
    qint64 _parent_pid = 0;
    bool _lower_priority = false;
};
