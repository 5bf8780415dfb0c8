#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

#include "core/media/encoder_status.h"
#include "core/ffmpeg/ffmpeg_job.h"

// One compression quality profile (a mode card on the compress page).
struct CompressProfile {
    QString key;            // "high", "recommended", "small"
    QString label;
    QString emoji;
    int crf = 22;           // software encoder quality
    QString preset;         // software speed preset, also mapped to hardware presets
    QString audio_bitrate;  // AAC bit rate argument
    QString description;
    int gpu_cq = 22;        // hardware encoder quality
};

// In mode-card order.
inline const QList<CompressProfile> PROFILES = {
    {QStringLiteral("high"), QStringLiteral("High Quality"), QStringLiteral("\U0001F3AC"), 18, QStringLiteral("slow"),
     QStringLiteral("192k"), QStringLiteral("Kualitas terbaik, ukuran lebih besar"), 18},
    {QStringLiteral("recommended"), QStringLiteral("Recommended"), QStringLiteral("\u2B50"), 22,
     QStringLiteral("medium"), QStringLiteral("128k"), QStringLiteral("Seimbang antara kualitas & ukuran"), 22},
    {QStringLiteral("small"), QStringLiteral("Small Size"), QStringLiteral("\U0001F4E6"), 28, QStringLiteral("veryfast"),
     QStringLiteral("96k"), QStringLiteral("Ukuran terkecil, kualitas lebih rendah"), 28},
};

inline const QMap<QString, CompressProfile> PROFILE_MAP = [] {
    QMap<QString, CompressProfile> m;
    for (const CompressProfile &p : PROFILES)
        m.insert(p.key, p);
    return m;
}();

inline const QString DEFAULT_PROFILE_KEY = QStringLiteral("recommended");

// The one FFmpeg command of a compression and the name of the H.264 encoder it uses.
// A usable hardware encoder is preferred when `use_gpu` holds; otherwise, or when the status
// is empty or has nothing usable, "libx264". Unknown profile keys behave as "recommended".
std::pair<FFmpegCommand, QString> build_compress_command(const QString &ffmpeg_path, const QString &input_path,
                                                         const QString &output_path, const QString &profile_key,
                                                         bool keep_resolution, int video_width, int video_height,
                                                         const EncoderStatus &encoder_status = EncoderStatus(),
                                                         bool use_gpu = true, int sound_track = 0);

// Rough output size in MiB (at least 0.1), shown before the user starts. Until the video has
// been read (`duration` 0 or no size) it is a share of the input size; then it follows the
// source's bit rate, the output picture size and the length, with the profile's sound bit rate
// when the source has sound.
double estimate_output_size_mb(qint64 input_size_bytes, const QString &profile_key, bool keep_resolution,
                               int video_width, int video_height, double duration = 0.0, bool has_audio = true);

// "512 B", "1.5 KB", "3.25 MB", "1.00 GB".
QString format_size(qint64 n);

// The estimate as the page shows it, "~40.0 MB"; empty while the input size is unknown (0).
QString compress_estimate_text(qint64 input_size_bytes, const QString &profile_key, bool keep_resolution,
                               int video_width, int video_height, double duration = 0.0, bool has_audio = true);

// Whole percent of the input size saved, never below 0 (an output larger than its input saves
// nothing); 0 when the input size is unknown.
int compress_saving_percent(qint64 input_size_bytes, qint64 output_size_bytes);

// The line under the before/after sizes of a finished compression.
QString compress_saving_text(qint64 input_size_bytes, qint64 output_size_bytes);

// Elapsed time of a running conversion as "MM:SS"; minutes keep counting past an hour ("61:00").
QString format_elapsed(qint64 seconds);

// Module-private helpers, visible for the tests.
namespace compress_engine_detail {
// The downscale filter for a source size and profile; empty when none applies.
QString _scale_filter(int width, int height, const QString &profile_key);
// Quality arguments of a hardware encoder; empty for any other encoder name.
QStringList _gpu_quality_args(const QString &encoder, int cq, const QString &preset);
} // namespace compress_engine_detail
