#include "core/plans/compress_engine.h"

#include <algorithm>
#include <cmath>

#include "core/media/encoder_detector.h"
#include "core/base/number_format.h"
#include "core/base/user_error.h"

namespace compress_engine_detail {

namespace {
// A landscape picture is limited in width, any other in height, as the tests below compare
// width and height: an upright 1080x1920 phone video is above 1080 in height and becomes 608x1080,
// so a compressed phone video really gets smaller.
const QString SCALE_1080 =
    QStringLiteral("scale='if(gt(iw,ih),1920,-2)':'if(gt(iw,ih),-2,1080)':flags=lanczos");
const QString SCALE_720 =
    QStringLiteral("scale='if(gt(iw,ih),1280,-2)':'if(gt(iw,ih),-2,720)':flags=lanczos");
} // namespace

QString _scale_filter(int width, int height, const QString &profile_key)
{
    if (width <= 0 || height <= 0)
        return QString();
    if (height > 1080 || width > 1920)
        return SCALE_1080;
    if (profile_key == QLatin1String("small") && (height > 720 || width > 1280))
        return SCALE_720;
    return QString();
}

QStringList _gpu_quality_args(const QString &encoder, int cq, const QString &preset)
{
    const QString q = QString::number(cq);
    if (encoder == QLatin1String("h264_nvenc")) {
        const QString np = preset == QLatin1String("slow")       ? QStringLiteral("slow")
                           : preset == QLatin1String("veryfast") ? QStringLiteral("fast")
                                                                 : QStringLiteral("medium");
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
    return {};
}

} // namespace compress_engine_detail

using namespace compress_engine_detail;

std::pair<FFmpegCommand, QString> build_compress_command(const QString &ffmpeg_path, const QString &input_path,
                                                         const QString &output_path, const QString &profile_key,
                                                         bool keep_resolution, int video_width, int video_height,
                                                         const EncoderStatus &encoder_status, bool use_gpu,
                                                         int sound_track)
{
    const CompressProfile profile = PROFILE_MAP.value(profile_key, PROFILE_MAP.value(DEFAULT_PROFILE_KEY));

    QString encoder = QStringLiteral("libx264");
    if (use_gpu && !encoder_status.isEmpty()) {
        try {
            encoder = pick_best_encoder(encoder_status);
        } catch (const UserError &) {
            encoder = QStringLiteral("libx264");
        }
    }

    const QString filter = keep_resolution ? QString() : _scale_filter(video_width, video_height, profile.key);

    // Progress as key=value lines on stderr; the runner reads "out_time_ms=".
    FFmpegCommand cmd{ffmpeg_path,         QStringLiteral("-y"),       QStringLiteral("-i"),
                      input_path,          QStringLiteral("-progress"), QStringLiteral("pipe:2"),
                      QStringLiteral("-nostats"),
                      // The picture and the chosen sound track only: FFmpeg's own pick took the
                      // first of two languages and brought subtitles MP4 players may refuse.
                      QStringLiteral("-map"), QStringLiteral("0:v:0"),
                      QStringLiteral("-map"), QStringLiteral("0:a:%1?").arg(sound_track)};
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

namespace {

// Fitted to bench/compress_estimate.sh on the media zoo (x264 on its own test pictures, kept
// resolution): the video bit rate of a result is K x pixels^0.75 x (source video bit rate)^0.15.
// The source's bit rate moves it little, since the same picture re-encoded from a fat or a lean
// source comes out nearly alike; the profile and the picture size decide most of it.
double _profile_factor(const QString &profile_key)
{
    if (profile_key == QLatin1String("high"))
        return 12.77;
    if (profile_key == QLatin1String("small"))
        return 4.04;
    return 9.57;
}
constexpr double PIXEL_EXPONENT = 0.75;
constexpr double SOURCE_RATE_EXPONENT = 0.15;
// Lowering the resolution shrinks a result faster than its pixel count (measured: 1440p to
// 1080p and 1080p to 720p gave (pixel share)^1.5).
constexpr double DOWNSCALE_EXPONENT = 1.5;

// The sound a source is taken to carry when its size is split into picture and sound.
constexpr double SOURCE_AUDIO_BPS = 128000.0;
// A re-encode at a lower CRF can outgrow an already small source, but not without bound.
constexpr double MAX_VIDEO_GROWTH = 1.5;

double _audio_bits_per_second(const QString &bitrate)
{
    QString text = bitrate.trimmed().toLower();
    double scale = 1.0;
    if (text.endsWith(QLatin1Char('k'))) {
        scale = 1000.0;
        text.chop(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value * scale : 128000.0;
}

// The input-size ratio alone: all there is to go on before the video has been read.
double _estimate_from_size(double input_mb, const QString &profile_key, const QString &filter)
{
    double ratio = 0.4;
    if (profile_key == QLatin1String("high"))
        ratio = 0.65;
    else if (profile_key == QLatin1String("small"))
        ratio = 0.22;
    if (filter == SCALE_720)
        ratio *= 0.55;
    else if (!filter.isEmpty())
        ratio *= 0.7;
    return std::max(0.1, input_mb * ratio);
}

} // namespace

double estimate_output_size_mb(qint64 input_size_bytes, const QString &profile_key, bool keep_resolution,
                               int video_width, int video_height, double duration, bool has_audio)
{
    const QString filter = keep_resolution ? QString() : _scale_filter(video_width, video_height, profile_key);
    const double input_bytes = static_cast<double>(std::max<qint64>(0, input_size_bytes));
    if (duration <= 0.0 || video_width <= 0 || video_height <= 0)
        return _estimate_from_size(input_bytes / 1048576.0, profile_key, filter);

    // Once the video has been read, the size is split into its picture and its sound; the
    // picture follows the profile, the picture size and (a little) the source's bit rate, the
    // sound is the profile's own bit rate for the whole length.
    const CompressProfile profile = PROFILE_MAP.value(profile_key, PROFILE_MAP.value(DEFAULT_PROFILE_KEY));
    const double source_audio = has_audio ? std::min(input_bytes * 0.5, SOURCE_AUDIO_BPS / 8.0 * duration) : 0.0;
    const double video_bps = (input_bytes - source_audio) * 8.0 / duration;
    const double pixels = double(video_width) * double(video_height);
    double out_video_bps = _profile_factor(profile.key) * std::pow(pixels, PIXEL_EXPONENT) *
                           std::pow(std::max(1.0, video_bps), SOURCE_RATE_EXPONENT);
    if (!filter.isEmpty()) {
        // The side the filter sets: the width of a landscape picture, the height of any other.
        const bool landscape = video_width > video_height;
        const double limit = filter == SCALE_720 ? (landscape ? 1280.0 : 720.0) : (landscape ? 1920.0 : 1080.0);
        const double ratio = limit / (landscape ? video_width : video_height);
        out_video_bps *= std::pow(ratio * ratio, DOWNSCALE_EXPONENT);
    }
    out_video_bps = std::min(out_video_bps, video_bps * MAX_VIDEO_GROWTH);
    const double out_audio_bps = has_audio ? _audio_bits_per_second(profile.audio_bitrate) : 0.0;
    return std::max(0.1, (out_video_bps + out_audio_bps) * duration / 8.0 / 1048576.0);
}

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
                               int video_width, int video_height, double duration, bool has_audio)
{
    // The estimate never goes below 0.1 MB, so an unknown size would read as a tiny result.
    if (input_size_bytes <= 0)
        return QString();
    const double mb = estimate_output_size_mb(input_size_bytes, profile_key, keep_resolution, video_width,
                                              video_height, duration, has_audio);
    return QStringLiteral("~") + format_fixed(mb, 1) + QStringLiteral(" MB");
}

int compress_saving_percent(qint64 input_size_bytes, qint64 output_size_bytes)
{
    if (input_size_bytes <= 0 || output_size_bytes >= input_size_bytes)
        return 0;
    // In whole numbers: through a double ratio, 9 MB out of 10 MB comes to 9.999… and would show 9 %.
    return static_cast<int>((input_size_bytes - std::max<qint64>(0, output_size_bytes)) * 100 / input_size_bytes);
}

QString compress_saving_text(qint64 input_size_bytes, qint64 output_size_bytes)
{
    const int saving = compress_saving_percent(input_size_bytes, output_size_bytes);
    if (saving > 0)
        return QStringLiteral("\U0001F389 Berhasil menghemat %1% ukuran file!").arg(saving);
    return QStringLiteral("\u2705 Kompres selesai.");
}

QString format_elapsed(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}
