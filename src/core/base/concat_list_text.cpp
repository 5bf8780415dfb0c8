/*
 * Turns a path into one single-quoted token: separators first, then embedded quotes, then the
 * wrapping.
 */
#include "core/base/concat_list_text.h"

#include <QDir>

QByteArray concat_list_quoted_path(const QString &path)
{
    QString text = path;
#ifdef Q_OS_WIN
    text = QDir::fromNativeSeparators(text);
#endif
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return '\'' + text.toUtf8() + '\'';
}
