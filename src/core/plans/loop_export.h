#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/media_models.h"

// A cycle of this length or shorter counts as unreadable, and no segment of a loop is shorter.
inline constexpr double LOOP_MIN_CYCLE_SECONDS = 0.05;

// Canvas of a video cycle when no listed video has a known size.
inline constexpr int DEFAULT_CANVAS_W = 1280;
inline constexpr int DEFAULT_CANVAS_H = 720;
// Frame rate of every video cycle.
inline constexpr int DEFAULT_FPS = 30;
// Extensions an audio loop may keep (the first item's own one is proposed when listed here).
inline const QStringList AUDIO_OUT_EXTS = {
    QStringLiteral(".aac"), QStringLiteral(".m4a"), QStringLiteral(".mp3"), QStringLiteral(".ogg"),
    QStringLiteral(".wav"), QStringLiteral(".flac"), QStringLiteral(".opus")};

// A list the job writes when it starts (write_loop_concat_list): `entries` in order, the whole
// repeated `count` times. In a concat-demuxer list every entry lasts pass_us_num / pass_us_den
// microseconds, written to the microsecond the demuxer counts in so that entry k starts at k
// times that length, rounded, and the passes never drift; with `keep_start` each entry keeps
// its own timestamps ("inpoint 0"). A plain list (FFmpeg's concatf protocol) is the bare lines.
// `companions` are lists written with this one (a picture block's passes, the sound cycle's
// pattern), so every list of a plan stays a few thousand lines whatever the target.
struct LoopConcatList {
    QString path;
    QStringList entries;
    qint64 count = 0;
    qint64 pass_us_num = 0;
    qint64 pass_us_den = 1;
    bool keep_start = false;
    bool plain = false;
    QList<LoopConcatList> companions;
};

// The commands of a loop export and the temporary files they create (the lists among them);
// the caller deletes the temporary files after the job, whatever its outcome.
struct LoopExportPlan {
    // The steps in order, each with the loop's text ("Tahap 1/2: menggabungkan siklus") and its
    // weight in the job's progress.
    JobSteps steps;
    // The result's path as the last step writes it: the asked one, given ".mp4" (a video loop)
    // or ".m4a" (an audio loop) when it names no format.
    QString output_path;
    QStringList temp_files;
    std::optional<LoopConcatList> concat_list;   // the picture's repetition, written before the commands run
    std::optional<LoopConcatList> sound_list;    // the sound's blocks, likewise
    FFmpegJob commands() const { return step_commands(steps); }
};

// Joins `items` once into a cycle (when needed) and repeats it up to `target_sec`. A video
// loop's cycle lasts its picture's own length (a single clip's stream length, not its
// container's); the picture is repeated by stream copy through concat lists, and the sound,
// decoded once into a PCM cycle of exactly that length (a cycle of a fractional number of
// samples alternates passes one sample apart, so every pass starts on its picture's sample),
// is encoded either as one block of whole cycles and whole AAC frames that is then copied, or
// over the whole target when no such block is short enough; long encodes are split in two
// parts at a frame boundary, encoded side by side by two FFmpeg processes (the step's side
// command), so both cores work whatever the FFmpeg version. An audio loop is a PCM cycle
// repeated and encoded once. Items of unknown length are probed again on the calling thread.
// Throws UserError with the message for the user; creates `temp_dir` when missing; writes no
// other file.
LoopExportPlan build_loop_export_commands(const QString &ffmpeg_path, const QString &ffprobe_path,
                                          const QList<LoopMediaItem> &items, double target_sec,
                                          const QString &output_path, const QString &temp_dir,
                                          bool mute_audio);

// Writes a plan's list and its companions, line by line (bounded in memory). Throws UserError
// when a file cannot be written or an entry holds a line break.
void write_loop_concat_list(const LoopConcatList &list);

// ".mp4" unless every item is audio-only; then the first item's extension when an audio
// loop may keep it, else ".m4a".
QString suggested_loop_output_extension(const QList<LoopMediaItem> &items);

// The extension of a loop's output when the asked name's own extension holds (the command
// line's -o): that extension as it is spelled when the loop can write it, else the suggested
// one when the name has none. A video loop writes only ".mp4"; an audio loop any of AUDIO_OUT_EXTS or ".mp4".
// Throws UserError naming the format the loop cannot write.
QString asked_loop_output_extension(const QList<LoopMediaItem> &items, const QString &output_name);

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
