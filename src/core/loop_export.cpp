#include "core/loop_export.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "core/command_builder.h"
#include "core/ffprobe_utils.h"
#include "core/number_format.h"
#include "core/user_error.h"

namespace loop_export_detail {

namespace {

const QString AUDIO_CYCLE_NAME = QStringLiteral("loop_cycle_audio.m4a");
const QString VIDEO_CYCLE_NAME = QStringLiteral("loop_cycle_norm.mp4");
// Lengths at or below this are treated as unreadable (FFmpeg cannot cut a useful segment).
constexpr double MIN_SEGMENT_SEC = 0.05;
// A re-probed length replaces the listed one only when it really differs.
constexpr double DURATION_EPSILON = 0.01;


// Pads with silence or cuts the sound to exactly D, so picture and sound stay aligned across joins.
QString _sound_chain(int input, int index, const QString &d)
{
    return QStringLiteral("[%1:a]%2,apad=whole_dur=%3,atrim=0:%3,asetpts=PTS-STARTPTS[a%4]")
        .arg(input)
        .arg(AUDIO_NORMALIZE_FILTER, d)
        .arg(index);
}

QString _silence_chain(int index, const QString &d)
{
    return QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=44100,atrim=0:%1,asetpts=PTS-STARTPTS[a%2]")
        .arg(d)
        .arg(index);
}

int _even_side(int v)
{
    return std::max(2, v - (v % 2));
}

QString _lower_suffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix.toLower();
}

// A JSON duration as ffprobe writes it (a decimal number in a string); ok=false when not a number.
double _json_number(const QJsonValue &v, bool *ok)
{
    if (v.isDouble()) {
        *ok = true;
        return v.toDouble();
    }
    if (v.isString())
        return v.toString().trimmed().toDouble(ok);
    *ok = false;
    return 0.0;
}

double _stream_duration(const QJsonArray &streams, const QString &kind)
{
    for (const QJsonValue &sv : streams) {
        const QJsonObject s = sv.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() != kind)
            continue;
        if (kind == QLatin1String("video")
            && s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1)
            continue;
        bool ok = false;
        const double d = _json_number(s.value(QStringLiteral("duration")), &ok);
        if (ok && d > 0)
            return d;
    }
    return 0.0;
}

LoopExportPlan _audio_plan(const QString &ffmpeg_path, const QList<LoopMediaItem> &items, double target_sec,
                           const QString &output_path, const QString &temp_dir)
{
    LoopExportPlan plan;
    const QString out_ext = _lower_suffix(output_path);
    QString cycle;
    bool copy = false;

    if (items.size() == 1) {
        cycle = items.first().path;
        copy = out_ext == _lower_suffix(cycle);
    } else {
        cycle = QDir(temp_dir).filePath(AUDIO_CYCLE_NAME);
        plan.temp_files << cycle;
        FFmpegCommand join{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
        QStringList chains;
        QString labels;
        for (int i = 0; i < items.size(); ++i) {
            join << QStringLiteral("-i") << items[i].path;
            chains << _sound_chain(i, i, _fmt_dur(items[i].duration));
            labels += QStringLiteral("[a%1]").arg(i);
        }
        const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                              + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(items.size());
        join << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[aout]")
             << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("256k")
             << cycle;
        plan.commands << join;
        copy = out_ext == QLatin1String(".m4a") || out_ext == QLatin1String(".aac")
               || out_ext == QLatin1String(".mp4");
    }

    FFmpegCommand repeat{ffmpeg_path,          QStringLiteral("-y"),
                         QStringLiteral("-fflags"), QStringLiteral("+genpts"),
                         QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                         QStringLiteral("-i"),  cycle,
                         QStringLiteral("-t"),  _format_float(target_sec)};
    if (copy) {
        repeat << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-avoid_negative_ts")
               << QStringLiteral("make_zero");
    } else {
        // A single source may carry a cover picture; when re-encoding into an audio container
        // FFmpeg would otherwise try to encode that picture as a video track and fail.
        repeat << QStringLiteral("-vn")
               << _audio_encode_args_for_ext(out_ext.isEmpty() ? QStringLiteral(".m4a") : out_ext);
    }
    repeat << output_path;
    plan.commands << repeat;
    return plan;
}

LoopExportPlan _video_plan(const QString &ffmpeg_path, const QList<LoopMediaItem> &items, double target_sec,
                           const QString &output_path_in, const QString &temp_dir, bool mute_audio)
{
    QString output_path = output_path_in;
    if (!output_path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        output_path += QStringLiteral(".mp4");

    int w = DEFAULT_CANVAS_W;
    int h = DEFAULT_CANVAS_H;
    const int fps = DEFAULT_FPS;
    for (const LoopMediaItem &it : items) {
        if (!it.is_audio_only && it.width > 0 && it.height > 0) {
            w = _even_side(it.width);
            h = _even_side(it.height);
            break;
        }
    }

    bool need_cycle = items.size() > 1;
    bool have_size = false;
    int size_w = 0;
    int size_h = 0;
    for (const LoopMediaItem &it : items) {
        if (it.is_audio_only || it.width <= 0 || it.height <= 0) {
            need_cycle = true;
            continue;
        }
        const int ew = _even_side(it.width);
        const int eh = _even_side(it.height);
        if (have_size && (ew != size_w || eh != size_h))
            need_cycle = true;
        have_size = true;
        size_w = ew;
        size_h = eh;
    }

    LoopExportPlan plan;
    if (!need_cycle) {
        plan.commands << _stream_loop_copy_cmd(ffmpeg_path, items.first().path, target_sec, output_path, mute_audio);
        return plan;
    }

    const QString cycle = QDir(temp_dir).filePath(VIDEO_CYCLE_NAME);
    plan.temp_files << cycle;
    const QString canvas = multi_video_scale_filter(w, h, fps);

    FFmpegCommand build{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
    QStringList chains;
    QString labels;
    int input = 0;
    for (int i = 0; i < items.size(); ++i) {
        const LoopMediaItem &it = items[i];
        const QString d = _fmt_dur(it.duration);
        if (it.is_audio_only) {
            const int pic = input;
            build << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4").arg(w).arg(h).arg(fps).arg(d)
                  << QStringLiteral("-i") << it.path;
            input += 2;
            chains << QStringLiteral("[%1:v]%2,trim=duration=%3,setpts=PTS-STARTPTS[v%4]")
                          .arg(pic)
                          .arg(canvas, d)
                          .arg(i);
            if (!mute_audio)
                chains << _sound_chain(pic + 1, i, d);
        } else {
            const int v = input;
            build << QStringLiteral("-i") << it.path;
            input += 1;
            chains << QStringLiteral("[%1:v]%2,setpts=PTS-STARTPTS[v%3]").arg(v).arg(canvas).arg(i);
            if (!mute_audio) {
                const bool has_sound = !it.audio_codec.isEmpty() && it.audio_codec != QLatin1String("-");
                chains << (has_sound ? _sound_chain(v, i, d) : _silence_chain(i, d));
            }
        }
        labels += mute_audio ? QStringLiteral("[v%1]").arg(i) : QStringLiteral("[v%1][a%1]").arg(i);
    }

    if (mute_audio) {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=0[vout]").arg(items.size());
        build << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
              << QStringLiteral("[vout]") << QStringLiteral("-an");
    } else {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=1[vout][aout]").arg(items.size());
        build << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
              << QStringLiteral("[vout]") << QStringLiteral("-map") << QStringLiteral("[aout]")
              << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("256k");
    }
    // The cycle is always encoded on the CPU at a high fixed quality: it is copied many times over.
    build << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
          << QStringLiteral("yuv420p") << QStringLiteral("-preset") << QStringLiteral("fast")
          << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-movflags")
          << QStringLiteral("+faststart") << cycle;
    plan.commands << build;
    // A muted cycle has no sound left to drop.
    plan.commands << _stream_loop_copy_cmd(ffmpeg_path, cycle, target_sec, output_path, false);
    return plan;
}

} // namespace

QString _format_float(double value)
{
    QString s = format_fixed(value, 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString _fmt_dur(double seconds)
{
    // The join builder's text for the same length (same rounding of ties).
    return format_three_decimals(std::max(MIN_SEGMENT_SEC, seconds));
}

QStringList _audio_encode_args_for_ext(const QString &ext)
{
    const QString e = ext.toLower();
    if (e == QLatin1String(".mp3"))
        return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2")};
    if (e == QLatin1String(".wav"))
        return {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    if (e == QLatin1String(".flac"))
        return {QStringLiteral("-c:a"), QStringLiteral("flac")};
    if (e == QLatin1String(".ogg"))
        return {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"), QStringLiteral("5")};
    if (e == QLatin1String(".opus"))
        return {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("128k")};
    // ".m4a", ".aac" and anything else.
    return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k")};
}

double _media_duration(const QString &ffprobe_path, const QString &path)
{
    const std::optional<QJsonObject> report = probe_media(ffprobe_path, path);
    if (!report)
        return 0.0;
    const QJsonObject format = report->value(QStringLiteral("format")).toObject();
    const QJsonValue fd = format.value(QStringLiteral("duration"));
    if (!fd.isUndefined() && !fd.isNull() && !(fd.isString() && fd.toString().trimmed().isEmpty())) {
        bool ok = false;
        const double d = _json_number(fd, &ok);
        if (!ok)
            throw UserError(QStringLiteral("Durasi dari ffprobe bukan angka (%1): %2")
                                .arg(QFileInfo(path).fileName(), fd.toVariant().toString()));
        if (d > 0)
            return d;
    }
    const QJsonArray streams = report->value(QStringLiteral("streams")).toArray();
    const double v = _stream_duration(streams, QStringLiteral("video"));
    if (v > 0)
        return v;
    return _stream_duration(streams, QStringLiteral("audio"));
}

FFmpegCommand _stream_loop_copy_cmd(const QString &ffmpeg_path, const QString &source, double target_sec,
                                    const QString &output_path, bool mute_audio)
{
    FFmpegCommand cmd{ffmpeg_path,          QStringLiteral("-y"),
                      QStringLiteral("-fflags"), QStringLiteral("+genpts"),
                      QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                      QStringLiteral("-i"),  source,
                      QStringLiteral("-t"),  _format_float(target_sec)};
    if (mute_audio)
        cmd << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-c:v") << QStringLiteral("copy")
            << QStringLiteral("-an");
    else
        cmd << QStringLiteral("-c") << QStringLiteral("copy");
    cmd << QStringLiteral("-avoid_negative_ts") << QStringLiteral("make_zero") << output_path;
    return cmd;
}

} // namespace loop_export_detail

using namespace loop_export_detail;

LoopExportPlan build_loop_export_commands(const QString &ffmpeg_path, const QString &ffprobe_path,
                                          const QList<LoopMediaItem> &items, double target_sec,
                                          const QString &output_path, const QString &temp_dir, bool mute_audio)
{
    if (items.isEmpty())
        throw UserError(QStringLiteral("Loop: belum ada file."));
    // Written as "not above zero" so a NaN target is refused too.
    if (!(target_sec > 0))
        throw UserError(QStringLiteral("Durasi target tidak valid."));

    if (!QDir().mkpath(temp_dir))
        throw UserError(QStringLiteral("Gagal membuat folder sementara: %1").arg(QDir::toNativeSeparators(temp_dir)));

    QList<LoopMediaItem> fixed;
    QStringList bad;
    for (const LoopMediaItem &it : items) {
        const double listed = std::max(0.0, it.duration);
        if (listed > MIN_SEGMENT_SEC) {
            fixed << it;
            continue;
        }
        const double probed = _media_duration(ffprobe_path, it.path);
        if (probed <= MIN_SEGMENT_SEC) {
            bad << it.name;
            continue;
        }
        if (std::abs(probed - it.duration) > DURATION_EPSILON) {
            LoopMediaItem copy = it;
            copy.duration = probed;
            fixed << copy;
        } else {
            fixed << it;
        }
    }
    if (!bad.isEmpty())
        throw UserError(QStringLiteral("Durasi tidak terbaca untuk: ") + bad.join(QStringLiteral(", "))
                        + QStringLiteral(". Hapus file itu atau ganti file yang valid."));

    const bool all_audio = std::all_of(fixed.cbegin(), fixed.cend(),
                                       [](const LoopMediaItem &it) { return it.is_audio_only; });
    if (all_audio)
        return _audio_plan(ffmpeg_path, fixed, target_sec, output_path, temp_dir);
    return _video_plan(ffmpeg_path, fixed, target_sec, output_path, temp_dir, mute_audio);
}

QString suggested_loop_output_extension(const QList<LoopMediaItem> &items)
{
    if (items.isEmpty())
        return QStringLiteral(".mp4");
    for (const LoopMediaItem &it : items)
        if (!it.is_audio_only)
            return QStringLiteral(".mp4");
    const QString ext = _lower_suffix(items.first().path);
    return AUDIO_OUT_EXTS.contains(ext) ? ext : QStringLiteral(".m4a");
}
