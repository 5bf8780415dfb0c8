#include "core/app/app_paths.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString absolute_resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir(path).absolutePath() : canonical;
}

bool folder_accepts_files(const QString &dir)
{
    // QFileInfo::isWritable only looks at permission bits; a real file tells the truth
    // (read-only mounts, ACLs).
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".vandrel-write-XXXXXX")));
    return probe.open();
}

} // namespace

AppLayout app_layout_for(const QString &exe_dir)
{
    AppLayout layout;
    layout.exe_dir = absolute_resolved(exe_dir);
    const QString internal = QDir(layout.exe_dir).filePath(QStringLiteral("_internal"));
    // Relative, so that a tree installed under any prefix (a package, a test's folder)
    // finds its own data.
    const QString data = QDir::cleanPath(QDir(layout.exe_dir).filePath(QStringLiteral(VANDREL_BIN_TO_DATA_DIR)));
    if (QFileInfo(internal).isDir()) {
        layout.resource_root = absolute_resolved(internal);
    } else if (QFileInfo(data).isDir()) {
        layout.resource_root = absolute_resolved(data);
        layout.installed = true;
    } else {
        layout.resource_root = layout.exe_dir;
    }
    layout.exe_dir_writable = folder_accepts_files(layout.exe_dir);
    return layout;
}

AppLayout app_layout()
{
    return app_layout_for(QCoreApplication::applicationDirPath());
}

QString writable_root()
{
    return absolute_resolved(QCoreApplication::applicationDirPath());
}

QString resource_root()
{
    return app_layout().resource_root;
}

bool writable_root_is_writable()
{
    return folder_accepts_files(writable_root());
}

QString temp_base_root_for(const AppLayout &layout)
{
    if (!layout.uses_user_folders())
        return layout.exe_dir;
    // Temporary files can be remade, so they belong in the cache, which backups and
    // roaming profiles leave out.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QDir::tempPath() + QStringLiteral("/vandrel") : cache;
}

QString temp_base_root()
{
    return temp_base_root_for(app_layout());
}

QString app_temp_dir()
{
    return QDir(temp_base_root()).filePath(QStringLiteral("app/temp"));
}

QString default_output_dir_for(const AppLayout &layout)
{
    if (!layout.uses_user_folders())
        return layout.exe_dir;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

QString default_output_dir()
{
    return default_output_dir_for(app_layout());
}
