#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/ffmpeg_job.h"
#include "core/media_models.h"

// Canvas of a video cycle when no listed video has a known size.
inline constexpr int DEFAULT_CANVAS_W = 1280;
inline constexpr int DEFAULT_CANVAS_H = 720;
// Frame rate of every video cycle.
inline constexpr int DEFAULT_FPS = 30;
// Extensions an audio loop may keep (the first item's own one is proposed when listed here).
inline const QStringList AUDIO_OUT_EXTS = {
    QStringLiteral(".aac"), QStringLiteral(".m4a"), QStringLiteral(".mp3"), QStringLiteral(".ogg"),
    QStringLiteral(".wav"), QStringLiteral(".flac"), QStringLiteral(".opus")};

// The commands of a loop export and the temporary files they create; the caller deletes
// the temporary files after the job, whatever its outcome.
struct LoopExportPlan {
    FFmpegJob commands;
    QStringList temp_files;
};

// Joins `items` once into a cycle (when needed) and repeats it by stream copy up to `target_sec`.
// Items of unknown length are probed again on the calling thread. Throws UserError with the
// message for the user; creates `temp_dir` when missing.
LoopExportPlan build_loop_export_commands(const QString &ffmpeg_path, const QString &ffprobe_path,
                                          const QList<LoopMediaItem> &items, double target_sec,
                                          const QString &output_path, const QString &temp_dir,
                                          bool mute_audio);

// ".mp4" unless every item is audio-only; then the first item's extension when an audio
// loop may keep it, else ".m4a".
QString suggested_loop_output_extension(const QList<LoopMediaItem> &items);

// Module-private helpers, visible for the tests.
namespace loop_export_detail {
// The "-t" text: six decimals, trailing zeros and a trailing point removed (3600 -> "3600").
QString _format_float(double value);
// A segment length: at least 0.05, exactly three decimals.
QString _fmt_dur(double seconds);
// Audio encoder arguments for an output extension (lower-cased before the lookup).
QStringList _audio_encode_args_for_ext(const QString &ext);
// Length of a file from a fresh probe; 0 when unknown. Throws UserError when the container
// length is present but not a number.
double _media_duration(const QString &ffprobe_path, const QString &path);
// The repeat command of a video loop.
FFmpegCommand _stream_loop_copy_cmd(const QString &ffmpeg_path, const QString &source,
                                    double target_sec, const QString &output_path, bool mute_audio);
} // namespace loop_export_detail
