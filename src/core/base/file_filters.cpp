/*
 * Splits a chooser filter into name patterns and tests file names against them; the URL function
 * applies that test to the last path component. A filter without patterns passes nothing.
 */
#include "core/base/file_filters.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QStringList file_filter_patterns(const QString &filter)
{
    QStringList patterns;
    // The class excludes both brackets, so an innermost group is captured; only the first one in
    // an entry is used.
    static const QRegularExpression inside_parentheses(QStringLiteral("\\(([^()]*)\\)"));
    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = inside_parentheses.match(entry);
        // An entry without parentheses is a bare pattern list, as QFileDialog reads it.
        const QString list = match.hasMatch() ? match.captured(1) : entry;
        patterns += list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

bool file_matches_filter(const QString &file_name, const QString &filter)
{
    if (file_name.isEmpty())
        return false;
    for (const QString &pattern : file_filter_patterns(filter)) {
        // As a wildcard "*.*" demands a dot, so "README" would fail the match below.
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            return true;
        if (QDir::match(pattern, file_name))
            return true;
    }
    return false;
}

QStringList local_files_matching(const QList<QUrl> &urls, const QString &filter)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // isFile follows symbolic links: a link to a file is taken, one to a folder is not.
        if (info.isFile() && file_matches_filter(info.fileName(), filter))
            paths << info.filePath();
    }
    return paths;
}
