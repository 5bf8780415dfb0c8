#pragma once

#include <QString>

// File names of the three tools on this system ("ffmpeg.exe" on Windows, "ffmpeg" elsewhere).
QString ffmpeg_tool_name();
QString ffprobe_tool_name();
QString ffplay_tool_name();
