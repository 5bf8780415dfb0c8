#pragma once

#include <QList>
#include <QStringList>

// One FFmpeg invocation: the program path first, then its arguments (never through a shell).
using FFmpegCommand = QStringList;
// Commands run one after another by FFmpegRunner.
using FFmpegJob = QList<FFmpegCommand>;
