#pragma once

#include "core/base/tool_names.h"

#include <QString>
#include <QStringList>

// The folders the FFmpeg tools are looked for in. The window fills it from the
// application's roots; tests point it at a temporary layout.
struct ToolSearchRoots {
    QString resource_root;
    QString writable_root;
    QString working_dir;
    // On systems other than Windows the tools are usually installed system-wide,
    // so the search falls back to PATH when no application folder holds them.
    bool use_system_path = true;
};

struct FFToolPaths {
    QString ffmpeg;
    QString ffprobe;
};

// resource_root(), writable_root() and the current working folder; none for an installed
// program, which finds the tools on PATH only.
ToolSearchRoots default_tool_search_roots();


// The folders searched for ffmpeg and ffprobe, in search order.
QStringList ff_tool_search_dirs(const ToolSearchRoots &roots);

// ffmpeg and ffprobe from the first folder that holds both; else from PATH (not on
// Windows); else the two (missing) paths in the writable root.
FFToolPaths resolve_ff_tools(const ToolSearchRoots &roots);

// The first existing ffplay: beside ffmpeg_path, then the application folders in their
// own order, then PATH (not on Windows); empty text when there is none.
QString resolve_ffplay_path(const ToolSearchRoots &roots, const QString &ffmpeg_path);
