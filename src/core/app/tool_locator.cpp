#include "core/app/tool_locator.h"

#include "core/app/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// An unset root stays unset: QDir("") would silently mean the current folder.
QString _join(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(dir).absoluteFilePath(name));
}

QString _bin_dir(const QString &root)
{
    return _join(root, QStringLiteral("ffmpeg/bin"));
}

bool _is_file(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

ToolSearchRoots default_tool_search_roots()
{
    ToolSearchRoots roots;
    const AppLayout layout = app_layout();
    // An installed program takes the tools from PATH, in the user's order: its own folder is
    // a system folder (/usr/bin before a newer build in /usr/local/bin), and a tool file in
    // whatever folder it was started from must not run.
    if (layout.installed)
        return roots;
    roots.resource_root = layout.resource_root;
    roots.writable_root = layout.exe_dir;
    roots.working_dir = QDir::currentPath();
    return roots;
}


QStringList ff_tool_search_dirs(const ToolSearchRoots &roots)
{
    return {roots.resource_root,           roots.writable_root,           roots.working_dir,
            _bin_dir(roots.resource_root), _bin_dir(roots.writable_root), _bin_dir(roots.working_dir)};
}

FFToolPaths resolve_ff_tools(const ToolSearchRoots &roots)
{
    // A folder counts only when it holds both tools: a lone ffmpeg beside an unrelated
    // ffprobe of another build would mix versions inside one job.
    for (const QString &dir : ff_tool_search_dirs(roots)) {
        if (dir.isEmpty())
            continue;
        const QString ffmpeg = _join(dir, ffmpeg_tool_name());
        const QString ffprobe = _join(dir, ffprobe_tool_name());
        if (_is_file(ffmpeg) && _is_file(ffprobe))
            return {ffmpeg, ffprobe};
    }
#ifndef Q_OS_WIN
    if (roots.use_system_path) {
        const QString ffmpeg = QStandardPaths::findExecutable(ffmpeg_tool_name());
        const QString ffprobe = QStandardPaths::findExecutable(ffprobe_tool_name());
        if (!ffmpeg.isEmpty() && !ffprobe.isEmpty())
            return {ffmpeg, ffprobe};
    }
#endif
    return {_join(roots.writable_root, ffmpeg_tool_name()), _join(roots.writable_root, ffprobe_tool_name())};
}

QString resolve_ffplay_path(const ToolSearchRoots &roots, const QString &ffmpeg_path)
{
    const QString name = ffplay_tool_name();
    QStringList candidates;
    if (!ffmpeg_path.isEmpty())
        candidates << _join(QFileInfo(ffmpeg_path).absolutePath(), name);
    // Unlike the ffmpeg search, the resource root's ffmpeg/bin comes before the root itself.
    candidates << _join(_bin_dir(roots.resource_root), name) << _join(roots.resource_root, name)
               << _join(roots.writable_root, name) << _join(roots.working_dir, name)
               << _join(_bin_dir(roots.writable_root), name) << _join(_bin_dir(roots.working_dir), name);
    for (const QString &path : candidates) {
        if (_is_file(path))
            return path;
    }
#ifndef Q_OS_WIN
    if (roots.use_system_path)
        return QStandardPaths::findExecutable(name);
#endif
    return QString();
}
