/*
 * Derives the resource, temporary and output folders from the executable's location. Temporary
 * files and output stay beside the executable if a probe file can be created there, else they go
 * to user folders. Nothing is cached, so answers can change between calls.
 */
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString absolute_resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath gives empty text for a path that does not exist; the absolute path then
    // keeps the result usable.
    return canonical.isEmpty() ? QDir(path).absolutePath() : canonical;
}

} // namespace

QString writable_root()
{
    return absolute_resolved(QCoreApplication::applicationDirPath());
}

QString resource_root()
{
    const QString exe_dir = writable_root();
    const QString internal = QDir(exe_dir).filePath(QStringLiteral("_internal"));
    if (QFileInfo(internal).isDir())
        return absolute_resolved(internal);
    return exe_dir;
}

bool writable_root_is_writable()
{
    // QFileInfo::isWritable only looks at permission bits; a real file tells the truth
    // (read-only mounts, ACLs).
    QTemporaryFile probe(QDir(writable_root()).filePath(QStringLiteral(".vandrel-write-XXXXXX")));
    // The probe file is deleted again when `probe` goes out of scope.
    return probe.open();
}

QString temp_base_root()
{
    if (writable_root_is_writable())
        return writable_root();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QDir::tempPath() + QStringLiteral("/vandrel") : data;
}

QString app_temp_dir()
{
    return QDir(temp_base_root()).filePath(QStringLiteral("app/temp"));
}

QString default_output_dir()
{
    if (writable_root_is_writable())
        return writable_root();
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // writableLocation can name a folder that does not exist yet.
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}
