/*
 * Builds the FFmpeg command that compresses one video and prepares the texts about its size and
 * the time taken. The profile key selects the quality settings, and the picture size decides
 * whether the video is also shrunk. Both the command and the size estimate get that decision from
 * _scale_filter, so a changed limit there affects the two together. The chosen encoder is returned
 * beside the command, because a GPU request can end in libx264.
 */
#include "core/compress_engine.h"

#include <algorithm>

#include "core/encoder_detector.h"
#include "core/number_format.h"
#include "core/user_error.h"

namespace compress_engine_detail {

namespace {
// The long side is limited, whichever way the picture stands: an upright phone video keeps
// its orientation (2160x3840 -> 1080x1920, as 3840x2160 -> 1920x1080).
const QString SCALE_1080 =
    QStringLiteral("scale='if(gt(iw,ih),1920,-2)':'if(gt(iw,ih),-2,1920)':flags=lanczos");
// -2 makes FFmpeg work out that side from the proportions and round it to an even number, as 4:2:0
// video needs. The inner quotes keep the commas of if() from being read as separators between
// filters.
const QString SCALE_720 =
    QStringLiteral("scale='if(gt(iw,ih),1280,-2)':'if(gt(iw,ih),-2,1280)':flags=lanczos");
} // namespace

// Returns an empty text when the size should stay, which includes an unknown size. Testing both
// sides catches wide pictures: 2560x1080 passes the short-side limit but is still reduced, to
// 1920x810.
QString _scale_filter(int width, int height, const QString &profile_key)
{
    if (width <= 0 || height <= 0)
        return QString();
    const int long_side = std::max(width, height);
    const int short_side = std::min(width, height);
    if (short_side > 1080 || long_side > 1920)
        return SCALE_1080;
    // Only sizes within the 1080 limits get this far, so 1920x1080 becomes 1280x720 here, while a
    // larger source has already been given the 1080 filter.
    if (profile_key == QLatin1String("small") && (short_side > 720 || long_side > 1280))
        return SCALE_720;
    return QString();
}

// Translates the profile's libx264 preset into the name used by each GPU encoder. A preset other
// than "slow" or "veryfast" gets the middle choice.
QStringList _gpu_quality_args(const QString &encoder, int cq, const QString &preset)
{
    const QString q = QString::number(cq);
    if (encoder == QLatin1String("h264_nvenc")) {
        const QString np = preset == QLatin1String("slow")       ? QStringLiteral("slow")
                           : preset == QLatin1String("veryfast") ? QStringLiteral("fast")
                                                                 : QStringLiteral("medium");
        // "-b:v 0" lifts the bitrate target, so that -cq alone governs the quality.
        return {QStringLiteral("-preset"), np, QStringLiteral("-cq"), q, QStringLiteral("-b:v"), QStringLiteral("0")};
    }
    if (encoder == QLatin1String("h264_qsv")) {
        const QString qp = preset == QLatin1String("slow")       ? QStringLiteral("medium")
                           : preset == QLatin1String("veryfast") ? QStringLiteral("veryfast")
                                                                 : QStringLiteral("fast");
        return {QStringLiteral("-preset"), qp, QStringLiteral("-global_quality"), q};
    }
    if (encoder == QLatin1String("h264_amf"))
        return {QStringLiteral("-quality"), QStringLiteral("balanced"), QStringLiteral("-rc"), QStringLiteral("cqp"),
                QStringLiteral("-qp_i"), q, QStringLiteral("-qp_p"), q};
    // An encoder not listed above gets no quality switches and runs with its own defaults.
    return {};
}

} // namespace compress_engine_detail

using namespace compress_engine_detail;

std::pair<FFmpegCommand, QString> build_compress_command(const QString &ffmpeg_path, const QString &input_path,
                                                         const QString &output_path, const QString &profile_key,
                                                         bool keep_resolution, int video_width, int video_height,
                                                         const EncoderStatus &encoder_status, bool use_gpu)
{
    // An unknown key falls back to the default profile. The scaling below uses `profile.key`, not
    // the argument, so that it follows the profile really in use.
    const CompressProfile profile = PROFILE_MAP.value(profile_key, PROFILE_MAP.value(DEFAULT_PROFILE_KEY));

    QString encoder = QStringLiteral("libx264");
    if (use_gpu && !encoder_status.isEmpty()) {
        try {
            // Throws when it finds no encoder to offer; the job then goes on with libx264 instead
            // of failing.
            encoder = pick_best_encoder(encoder_status);
        } catch (const UserError &) {
            encoder = QStringLiteral("libx264");
        }
    }

    const QString filter = keep_resolution ? QString() : _scale_filter(video_width, video_height, profile.key);

    // Progress as key=value lines on stderr; the runner reads "out_time_ms=".
    FFmpegCommand cmd{ffmpeg_path,         QStringLiteral("-y"),       QStringLiteral("-i"),
                      input_path,          QStringLiteral("-progress"), QStringLiteral("pipe:2"),
                      QStringLiteral("-nostats")};
    if (encoder == QLatin1String("libx264")) {
        // 8-bit 4:2:0 whatever the source: libx264 would otherwise keep a 10-bit or 4:4:4
        // source's format (High 10 / High 4:4:4), which many phones and televisions refuse.
        cmd << QStringLiteral("-c:v") << encoder << QStringLiteral("-preset") << profile.preset
            << QStringLiteral("-crf") << QString::number(profile.crf) << QStringLiteral("-pix_fmt")
            << QStringLiteral("yuv420p");
    } else {
        cmd << QStringLiteral("-c:v") << encoder << _gpu_quality_args(encoder, profile.gpu_cq, profile.preset)
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    if (!filter.isEmpty())
        cmd << QStringLiteral("-vf") << filter;
    cmd << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << profile.audio_bitrate
        << QStringLiteral("-movflags") << QStringLiteral("+faststart") << output_path;
    return {cmd, encoder};
}

// A rough guess from fixed ratios, without regard to duration or bitrate. A 100 MB video of
// 1920x1080 with "small" gives 100 * 0.22 * 0.55 = 12.1 MB, or 22 MB when the resolution is kept.
double estimate_output_size_mb(qint64 input_size_bytes, const QString &profile_key, bool keep_resolution,
                               int video_width, int video_height)
{
    const double input_mb = static_cast<double>(input_size_bytes) / 1048576.0;
    double ratio = 0.4;
    if (profile_key == QLatin1String("high"))
        ratio = 0.65;
    else if (profile_key == QLatin1String("small"))
        ratio = 0.22;
    if (!keep_resolution) {
        const QString filter = _scale_filter(video_width, video_height, profile_key);
        if (filter == SCALE_720)
            ratio *= 0.55;
        else if (!filter.isEmpty())
            ratio *= 0.7;
    }
    return std::max(0.1, input_mb * ratio);
}

// Units step by 1024, and each limit belongs to the larger unit, so 1048576 bytes are shown in MB.
QString format_size(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    // Exact halves (1280 B = 1.25 KB) round to the even digit, as every other number text does.
    if (n < 1048576)
        return format_fixed(static_cast<double>(n) / 1024.0, 1) + QStringLiteral(" KB");
    if (n < 1073741824)
        return format_fixed(static_cast<double>(n) / 1048576.0, 2) + QStringLiteral(" MB");
    return format_fixed(static_cast<double>(n) / 1073741824.0, 2) + QStringLiteral(" GB");
}

QString compress_estimate_text(qint64 input_size_bytes, const QString &profile_key, bool keep_resolution,
                               int video_width, int video_height)
{
    // The estimate never goes below 0.1 MB, so an unknown size would read as a tiny result.
    if (input_size_bytes <= 0)
        return QString();
    const double mb = estimate_output_size_mb(input_size_bytes, profile_key, keep_resolution, video_width,
                                              video_height);
    return QStringLiteral("~") + format_fixed(mb, 1) + QStringLiteral(" MB");
}

int compress_saving_percent(qint64 input_size_bytes, qint64 output_size_bytes)
{
    // Also rules out a division by zero, and together with the clamp below it keeps the result
    // between 0 and 100.
    if (input_size_bytes <= 0 || output_size_bytes >= input_size_bytes)
        return 0;
    // In whole numbers: through a double ratio, 9 MB out of 10 MB comes to 9.999… and would show 9 %.
    return static_cast<int>((input_size_bytes - std::max<qint64>(0, output_size_bytes)) * 100 / input_size_bytes);
}

QString compress_saving_text(qint64 input_size_bytes, qint64 output_size_bytes)
{
    // The percentage is rounded down, so a saving below one percent, such as 1000 to 995 bytes,
    // gives 0 and the plain message.
    const int saving = compress_saving_percent(input_size_bytes, output_size_bytes);
    if (saving > 0)
        return QStringLiteral("\U0001F389 Berhasil menghemat %1% ukuran file!").arg(saving);
    return QStringLiteral("\u2705 Kompres selesai.");
}

// Minutes are not carried over into hours: 3725 seconds read "62:05". Negative input counts as
// zero.
QString format_elapsed(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}
