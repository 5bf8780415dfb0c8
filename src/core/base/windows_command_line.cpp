/*
 * Joins a program and its arguments into one line and measures it against the limit; the check
 * builds the real text, so added quotes and backslashes count too.
 */
#include "core/base/windows_command_line.h"

QString windows_command_line(const QString &program, const QStringList &arguments)
{
    QString line;
    if (!program.isEmpty()) {
        QString name = program;
        if (!name.startsWith(QLatin1Char('"')) && !name.endsWith(QLatin1Char('"')) && name.contains(QLatin1Char(' ')))
            name = QLatin1Char('"') + name + QLatin1Char('"');
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // With the blank put before each argument, two blanks follow the program, and both count
        // towards the length.
        line = name + QLatin1Char(' ');
    }
    for (const QString &argument : arguments) {
        QString tmp = argument;
        int index = tmp.indexOf(QLatin1Char('"'));
        while (index >= 0) {
            tmp.insert(index++, QLatin1Char('\\'));
            // Each insertion shifts the quote, so index moves along with it and the next search
            // starts behind it: a\"b becomes a\\\"b.
            for (int i = index - 2; i >= 0 && tmp.at(i) == QLatin1Char('\\'); --i) {
                tmp.insert(i, QLatin1Char('\\'));
                ++index;
            }
            index = tmp.indexOf(QLatin1Char('"'), index + 1);
        }
        // Without quotes an empty argument would vanish from the line; it becomes "".
        if (tmp.isEmpty() || tmp.contains(QLatin1Char(' ')) || tmp.contains(QLatin1Char('\t'))) {
            // "foo\" would escape the closing quote: foo\ is written "foo"\ instead.
            int end = tmp.size();
            while (end > 0 && tmp.at(end - 1) == QLatin1Char('\\'))
                --end;
            tmp.insert(end, QLatin1Char('"'));
            tmp.prepend(QLatin1Char('"'));
        }
        line += QLatin1Char(' ') + tmp;
    }
    return line;
}

bool fits_windows_command_line(const QStringList &command)
{
    if (command.isEmpty())
        return true;
    return windows_command_line(command.first(), command.mid(1)).size() <= WINDOWS_COMMAND_LINE_LIMIT;
}
