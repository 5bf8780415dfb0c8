/*
 * Gives bare executable names without a folder, chosen at compile time; the Windows names carry
 * the .exe suffix.
 */
#include "core/base/tool_names.h"

QString ffmpeg_tool_name()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffmpeg.exe");
#else
    return QStringLiteral("ffmpeg");
#endif
}

QString ffprobe_tool_name()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffprobe.exe");
#else
    return QStringLiteral("ffprobe");
#endif
}

QString ffplay_tool_name()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffplay.exe");
#else
    return QStringLiteral("ffplay");
#endif
}
