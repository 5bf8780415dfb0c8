/*
 * Fills in the Windows flag that hides a child's console and hooks it into a QProcess; elsewhere
 * both steps do nothing.
 */
#include "core/base/win_subprocess.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

ProcessOptions no_window_run_options()
{
    ProcessOptions options;
#ifdef Q_OS_WIN
    options.creation_flags = CREATE_NO_WINDOW;
#endif
    return options;
}

ProcessOptions no_window_popen_options()
{
    return no_window_run_options();
}

void apply_process_options(QProcess &process, const ProcessOptions &options)
{
#ifdef Q_OS_WIN
    // Copied by value: the modifier runs at start(), when `options` may be gone.
    const unsigned long flags = options.creation_flags;
    if (flags != 0) {
        process.setCreateProcessArgumentsModifier(
            [flags](QProcess::CreateProcessArguments *args) { args->flags |= flags; });
    }
#else
    Q_UNUSED(process);
    Q_UNUSED(options);
#endif
}
