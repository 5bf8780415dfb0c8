#pragma once

#include "core/ffmpeg_job.h"
#include "core/media_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Processing modes, shown in the export panel's mode box and compared by text.
inline const QString MODE_FAST = QStringLiteral("Mode Cepat / Tanpa Encoder");
inline const QString MODE_ENCODE = QStringLiteral("Mode Lambat / Encoder VGA");

// Quality tiers, shown in the export panel's quality box and compared by text.
inline const QString QUALITY_SMALL = QStringLiteral("Small Size");
inline const QString QUALITY_BALANCED = QStringLiteral("Balanced");
inline const QString QUALITY_HIGH = QStringLiteral("High Quality");

// 32-bit float planar stereo at 44100 Hz: every sound is brought to this before it is joined,
// mixed or re-levelled, so sources of any rate or channel count combine cleanly.
inline const QString AUDIO_NORMALIZE_FILTER =
    QStringLiteral("aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100");

// "HH:MM:SS" -> whole seconds. Throws UserError ("Format durasi harus HH:MM:SS",
// "Durasi tidak valid", or a conversion error for a part that is not a whole number).
int parse_hhmmss(const QString &value);

// Writes a concat-demuxer list file (UTF-8, one "file '<absolute path>'" line per path).
// Throws UserError when a path holds a line break or the file cannot be written;
// in both cases the list file is left as it was.
// With `duration_text`, every entry is followed by a "duration" line: each pass then lasts
// exactly that long, whatever the file's streams say.
void write_concat_list(const QStringList &paths, const QString &list_path, const QString &duration_text = QString());

struct ScaleSpec {
    int width;
    int height;
    int fps;
};

ScaleSpec quality_scale_spec(const QString &quality);
QString multi_video_scale_filter(int width, int height, int fps);
std::optional<std::pair<int, int>> parse_resolution(const QString &resolution);
bool videos_need_normalize(const QList<VideoItem> &videos);
bool videos_unsafe_for_stream_copy(const QList<VideoItem> &videos);
// Whether a join of `videos` in mode `mode_proses` re-encodes the clips: the encoder mode, or
// clips that cannot be stream-copied together. The one place this is decided.
bool join_reencodes(const QList<VideoItem> &videos, const QString &mode_proses);

struct JoinCommandOptions {
    QString ffmpeg_path;
    QString video_list_path;
    QString audio_list_path;
    QList<VideoItem> videos;
    QList<AudioItem> audios;
    QString output_path;
    QString mode_proses;
    QString encoder;
    QString quality;
    bool mute_audio_asli = false;
    bool replace_audio = false;
    int volume_baru = 100;
    double target_duration = 0;
    std::optional<QString> backsound_path;
    int backsound_volume = 30;
    std::optional<QStringList> video_paths;
    bool force_normalize = false;
};

struct FfmpegCommandResult {
    std::optional<FFmpegCommand> audio_join;  // joins the replacement tracks, before `main`
    FFmpegCommand main;                       // writes the output
    QStringList temp_files;                   // outputs the caller deletes after the job
    // The commands in the order they run.
    FFmpegJob commands() const;
};

FfmpegCommandResult build_ffmpeg_command(const JoinCommandOptions &options);
