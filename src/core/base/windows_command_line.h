#pragma once

#include <QString>
#include <QStringList>

// Windows starts a program with one command line, not a list: the list is joined and quoted
// by QProcess, and the program (FFmpeg, through the C runtime's rules) splits it back. The
// whole line, program included, may hold at most 32,766 characters (32,767 with the final
// zero); CreateProcess refuses a longer one, with a reason that names no file.

inline constexpr int WINDOWS_COMMAND_LINE_LIMIT = 32766;

// The command line QProcess hands to CreateProcess for `program` and `arguments`: an argument
// with a blank or tab, or an empty one, is put in quotes; a quote inside becomes \" with the
// backslashes before it doubled; backslashes at the end of a quoted argument stay outside the
// closing quote. &, ^, % and other characters that only cmd.exe reads are passed as they are.
QString windows_command_line(const QString &program, const QStringList &arguments);

// Whether the command (program first) fits into one Windows command line.
bool fits_windows_command_line(const QStringList &command);
