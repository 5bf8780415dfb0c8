/*
 * Picks a constant-bit-rate preset for a source's size and turns a preset key into one FFmpeg
 * command with a label for it. The suggestion and the availability check share one size test, so a
 * suggested preset is always an available one. The command builder does not run that test: given
 * "1080" and a small source, it scales the picture up. Nothing here runs FFmpeg or keeps state
 * between calls.
 */
#include "core/plans/cbr_engine.h"

#include <algorithm>

namespace {

// Either side is enough: 1920x800 passes by its longer side, 1440x1080 by its shorter one. An
// unknown 0x0 fails both tests.
bool _reaches_1080p(int width, int height)
{
    // Larger/smaller side rather than width/height, so portrait sources qualify too.
    return std::max(width, height) >= 1920 || std::min(width, height) >= 1080;
}

} // namespace

QString suggested_preset(int width, int height)
{
    return _reaches_1080p(width, height) ? QStringLiteral("1080") : QStringLiteral("720");
}

bool preset_available(const QString &key, int width, int height)
{
    if (key != QLatin1String("1080"))
        return true;
    return _reaches_1080p(width, height);
}

std::pair<FFmpegCommand, QString> build_cbr_command(const QString &ffmpeg_path, const QString &input_path,
                                                    const QString &output_path, const QString &preset_key,
                                                    int keyframe_sec, bool keep_audio, int sound_track)
{
    // The inner lookup is the fallback value, so the fields used below always come from a listed
    // preset.
    const CbrPreset preset = PRESET_MAP.value(preset_key, PRESET_MAP.value(DEFAULT_PRESET_KEY));
    const int fps = std::clamp(preset.fps, 15, 60);
    const int kf = std::clamp(keyframe_sec, 1, 4);
    // Streaming platforms want a fixed key-frame spacing; a floor keeps very low rates sane.
    const int gop = std::max(24, fps * kf);
    // This one value serves as target, minimum, maximum and buffer size, so the buffer holds one
    // second of video at the target rate.
    const QString br = QString::number(preset.bitrate_k) + QLatin1Char('k');
    // Fits the picture inside the frame and centres it on bars: 1080x1920 in 1280x720 becomes
    // 405x720.
    const QString vf = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,"
                                      "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,fps=%3,format=yuv420p")
                           .arg(preset.width)
                           .arg(preset.height)
                           .arg(fps);
    // prev_forced_t is NaN until a key frame has been forced, so the first frame gets one; with kf
    // 2 the next follow at 2 s and 4 s, matching a gop of 60 frames at 30 fps.
    const QString force_kf = QStringLiteral("expr:if(isnan(prev_forced_t),1,gte(t,prev_forced_t+%1))")
                                 .arg(QString::number(kf, 'f', 3));
    const QString gop_text = QString::number(gop);

    // An explicit -map turns off FFmpeg's own stream choice, so sound must be mapped below to be
    // included.
    FFmpegCommand cmd{ffmpeg_path,
                      QStringLiteral("-y"),
                      QStringLiteral("-fflags"), QStringLiteral("+genpts"),
                      QStringLiteral("-i"), input_path,
                      QStringLiteral("-map"), QStringLiteral("0:v:0"),
                      QStringLiteral("-vf"), vf,
                      QStringLiteral("-r"), QString::number(fps),
                      QStringLiteral("-fps_mode"), QStringLiteral("cfr"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("veryfast"),
                      QStringLiteral("-profile:v"), QStringLiteral("high"),
                      QStringLiteral("-level"), QStringLiteral("4.1"),
                      QStringLiteral("-b:v"), br,
                      QStringLiteral("-minrate"), br,
                      QStringLiteral("-maxrate"), br,
                      QStringLiteral("-bufsize"), br,
                      QStringLiteral("-x264-params"),
                      QStringLiteral("nal-hrd=cbr:force-cfr=1:keyint=%1:min-keyint=%1:scenecut=0").arg(gop),
                      QStringLiteral("-g"), gop_text,
                      QStringLiteral("-keyint_min"), gop_text,
                      QStringLiteral("-force_key_frames"), force_kf,
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (keep_audio) {
        // "?" makes the audio optional: a source without sound still converts.
        cmd << QStringLiteral("-map") << QStringLiteral("0:a:%1?").arg(sound_track) << QStringLiteral("-c:a") << QStringLiteral("aac")
            << QStringLiteral("-b:a") << QStringLiteral("160k") << QStringLiteral("-ar") << QStringLiteral("44100")
            << QStringLiteral("-ac") << QStringLiteral("2");
    } else {
        cmd << QStringLiteral("-an");
    }
    // The output path goes last because FFmpeg applies output options only to the file that
    // follows them.
    cmd << QStringLiteral("-movflags") << QStringLiteral("+faststart") << output_path;

    // Shows the clamped spacing, not the requested one: a request for 9 reads "KF 4s".
    const QString label = preset.label + QStringLiteral(" \u00b7 KF ") + QString::number(kf)
                          + QStringLiteral("s \u00b7 audio=") + (keep_audio ? QStringLiteral("on") : QStringLiteral("off"));
    return {cmd, label};
}
