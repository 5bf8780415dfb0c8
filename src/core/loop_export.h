#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

// A list that repeats a file: `entry` listed `count` times. A concat-demuxer list gives each
// pass exactly `duration_text` seconds; a plain list (FFmpeg's concatf protocol) is the bare
// path on every line. Written when the job starts (write_loop_concat_list).
struct LoopConcatList {
    QString path;
    QString entry;
    int count = 0;
    QString duration_text;
    bool plain = false;
};

// The commands of a loop export and the temporary files they create (the list among them);
// the caller deletes the temporary files after the job, whatever its outcome.
struct LoopExportPlan {
    FFmpegJob commands;
    QStringList temp_files;
    std::optional<LoopConcatList> concat_list;   // to write before the repeating command runs
    std::optional<LoopConcatList> sound_list;    // the copied sound block's list, likewise
};

// Joins `items` once into a cycle (when needed) and repeats it up to `target_sec`: the picture
// by stream copy through a concat list, the sound cut once to exactly the cycle's length and
// either encoded once over the whole target or, for a long target, encoded as one block of
// whole cycles and whole AAC frames that is then copied; sound and picture stay in step and
// seams stay silent for hours. An audio loop is a PCM cycle repeated and encoded once.
// Items of unknown length, and a single video clip's picture length, are probed on the
// calling thread. Throws UserError with the message for the user; creates `temp_dir` when
// missing; writes no other file.
LoopExportPlan build_loop_export_commands(const QString &ffmpeg_path, const QString &ffprobe_path,
                                          const QList<LoopMediaItem> &items, double target_sec,
                                          const QString &output_path, const QString &temp_dir,
                                          bool mute_audio);

// Writes the plan's concat list. Throws UserError from write_concat_list.
void write_loop_concat_list(const LoopConcatList &list);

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
} // namespace loop_export_detail
