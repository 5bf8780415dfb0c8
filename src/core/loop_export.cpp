#include "core/loop_export.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/command_builder.h"
#include "core/ffprobe_utils.h"
#include "core/number_format.h"
#include "core/sound_block.h"
#include "core/user_error.h"

namespace loop_export_detail {

namespace {

const QString AUDIO_CYCLE_NAME = QStringLiteral("loop_cycle_audio.wav");
const QString VIDEO_CYCLE_NAME = QStringLiteral("loop_cycle_norm.mp4");
const QString VIDEO_SOUND_NAME = QStringLiteral("loop_cycle_sound.wav");
const QString LOOP_LIST_NAME = QStringLiteral("loop_list.txt");
const QString SOUND_BLOCK_NAME = QStringLiteral("loop_cycle_sound.aac");
const QString SOUND_LIST_NAME = QStringLiteral("loop_sound_list.txt");
// Sample rate of a video loop's sound; the joined cycle's segments are made at the join rate.
constexpr int LOOP_SOUND_RATE = 48000;
constexpr int LOOP_JOIN_RATE = 44100;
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

bool _has_sound(const LoopMediaItem &item)
{
    return !item.audio_codec.isEmpty() && item.audio_codec != QLatin1String("-");
}

// A cycle length in the list's text: the sound's exact length, to the microsecond the
// concat demuxer counts in.
QString _cycle_duration_text(qint64 samples)
{
    return format_fixed(double(samples) / LOOP_SOUND_RATE, 6);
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

// The sound of a cycle, cut to exactly `samples`: decoded once into PCM, so the repetition
// repeats the sound itself and not an encoder's delay and padding (AAC adds both to every
// file, and a stream copy would put them into every pass: a click at each seam, and seconds of
// drift against the picture over an hour).
QString _exact_sound_filter(qint64 samples)
{
    return QStringLiteral("aresample=%1:async=1:min_hard_comp=0.001:first_pts=0,apad,atrim=end_sample=%2")
        .arg(LOOP_SOUND_RATE)
        .arg(samples);
}

LoopConcatList _block_list(const QString &temp_dir, const QString &block_path, const SoundBlock &b)
{
    LoopConcatList list;
    list.path = QDir(temp_dir).filePath(SOUND_LIST_NAME);
    list.entry = block_path;
    list.count = b.repeats;
    list.plain = true;
    return list;
}

// The repeating command when the sound is a copied block.
FFmpegCommand _repeat_block_cmd(const QString &ffmpeg_path, const QString &list_path, const QString &block_list,
                                double target_sec, const QString &output_path)
{
    FFmpegCommand cmd{ffmpeg_path,           QStringLiteral("-y"),     QStringLiteral("-copyts"),
                      QStringLiteral("-auto_convert"), QStringLiteral("0"), QStringLiteral("-f"),
                      QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
                      QStringLiteral("-i"),    list_path};
    cmd << sound_block_input_args(block_list);
    cmd << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("1:a:0")
        << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-t") << _format_float(target_sec)
        << QStringLiteral("-movflags") << QStringLiteral("+faststart") << output_path;
    return cmd;
}

// The repetition list: the cycle N times, each pass exactly `duration` long, so the picture's
// passes sit one cycle apart and the sound (cut to the same length) stays with them.
// The picture's own length from a fresh probe (the container's length may include a longer
// sound); 0 when unknown.
double _video_stream_duration(const QString &ffprobe_path, const QString &path)
{
    if (ffprobe_path.isEmpty())
        return 0.0;
    const std::optional<QJsonObject> report = probe_media(ffprobe_path, path);
    if (!report)
        return 0.0;
    return _stream_duration(report->value(QStringLiteral("streams")).toArray(), QStringLiteral("video"));
}

LoopConcatList _repeat_list(const QString &temp_dir, const QString &cycle, double target_sec, qint64 samples)
{
    LoopConcatList list;
    list.path = QDir(temp_dir).filePath(LOOP_LIST_NAME);
    list.entry = cycle;
    list.duration_text = _cycle_duration_text(samples);
    const double cycle_sec = double(samples) / LOOP_SOUND_RATE;
    list.count = std::max(1, int(std::ceil(target_sec / cycle_sec - 1e-9)));
    return list;
}

// Repeats the cycle's picture by stream copy from the list; the sound, when there is one, is
// the exact PCM cycle looped and encoded once, so it is continuous across every seam.
FFmpegCommand _repeat_cmd(const QString &ffmpeg_path, const QString &list_path, const QString &sound,
                          double target_sec, const QString &output_path)
{
    // -copyts keeps the list's own timing (the sound's encoder delay would otherwise shift the
    // picture); -auto_convert 0 spares a useless rewrite of every H.264 packet.
    FFmpegCommand cmd{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-copyts"), QStringLiteral("-auto_convert"),
                      QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                      QStringLiteral("0"), QStringLiteral("-i"), list_path};
    if (!sound.isEmpty())
        cmd << QStringLiteral("-stream_loop") << QStringLiteral("-1") << QStringLiteral("-i") << sound;
    cmd << QStringLiteral("-map") << QStringLiteral("0:v:0");
    if (!sound.isEmpty()) {
        // FFmpeg's default AAC coder: its "fast" one is faster on noisy sound but slower on
        // tonal sound (pure tones: 30x against 50x real time here), and worse to the ear.
        cmd << QStringLiteral("-map") << QStringLiteral("1:a:0") << QStringLiteral("-c:v") << QStringLiteral("copy")
            << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    } else {
        cmd << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-an");
    }
    cmd << QStringLiteral("-t") << _format_float(target_sec) << QStringLiteral("-movflags")
        << QStringLiteral("+faststart") << output_path;
    return cmd;
}

LoopExportPlan _audio_plan(const QString &ffmpeg_path, const QList<LoopMediaItem> &items, double target_sec,
                           const QString &output_path, const QString &temp_dir)
{
    LoopExportPlan plan;
    const QString out_ext = _lower_suffix(output_path);
    const QString cycle = QDir(temp_dir).filePath(AUDIO_CYCLE_NAME);
    plan.temp_files << cycle;

    // Step 1: the cycle as PCM of exactly its length (priming and padding of the sources gone).
    FFmpegCommand join{ffmpeg_path, QStringLiteral("-y")};
    if (items.size() == 1) {
        join << QStringLiteral("-i") << items.first().path << QStringLiteral("-map") << QStringLiteral("0:a:0")
             << QStringLiteral("-vn") << QStringLiteral("-t") << _format_float(items.first().duration);
    } else {
        join << QStringLiteral("-fflags") << QStringLiteral("+genpts");
        QStringList chains;
        QString labels;
        for (int i = 0; i < items.size(); ++i) {
            join << QStringLiteral("-i") << items[i].path;
            chains << _sound_chain(i, i, _fmt_dur(items[i].duration));
            labels += QStringLiteral("[a%1]").arg(i);
        }
        const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                              + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(items.size());
        join << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[aout]");
    }
    join << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le") << cycle;
    plan.commands << join;

    // Step 2: the PCM cycle repeated without a gap and encoded once.
    FFmpegCommand repeat{ffmpeg_path,          QStringLiteral("-y"),
                         QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                         QStringLiteral("-i"),  cycle,
                         QStringLiteral("-map"), QStringLiteral("0:a:0"),
                         QStringLiteral("-t"),  _format_float(target_sec)};
    repeat << _audio_encode_args_for_ext(out_ext.isEmpty() ? QStringLiteral(".m4a") : out_ext);
    if (out_ext == QLatin1String(".m4a") || out_ext == QLatin1String(".mp4") || out_ext.isEmpty())
        repeat << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    repeat << output_path;
    plan.commands << repeat;
    return plan;
}

// Frames of a segment of `seconds` at the cycle's frame rate (at least one).
int _segment_frames(double seconds)
{
    return std::max(1, int(std::lround(std::max(MIN_SEGMENT_SEC, seconds) * DEFAULT_FPS)));
}

LoopExportPlan _video_plan(const QString &ffmpeg_path, const QString &ffprobe_path, const QList<LoopMediaItem> &items,
                           double target_sec, const QString &output_path_in, const QString &temp_dir,
                           bool mute_audio)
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
        // The clip itself is the cycle; its picture's own length is the cycle length.
        const LoopMediaItem &clip = items.first();
        const double picture = _video_stream_duration(ffprobe_path, clip.path);
        const double cycle_sec = picture > MIN_SEGMENT_SEC ? picture : clip.duration;
        // In steps of 64 samples, so a block of whole AAC frames spans at most 16 cycles.
        const qint64 samples = std::max<qint64>(64, std::llround(cycle_sec * LOOP_SOUND_RATE / 64.0) * 64);
        const bool sound = !mute_audio && _has_sound(clip);
        if (sound && sound_block_pays(samples, target_sec)) {
            const SoundBlock block = sound_block_for(samples, target_sec);
            const QString block_path = QDir(temp_dir).filePath(SOUND_BLOCK_NAME);
            plan.temp_files << block_path;
            plan.commands << (FFmpegCommand{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-i"), clip.path,
                                            QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-vn"),
                                            QStringLiteral("-af"),
                                            _exact_sound_filter(samples) + QLatin1Char(',') + sound_block_filter(block)}
                              + sound_block_encode_args(block, block_path));
            plan.concat_list = _repeat_list(temp_dir, clip.path, target_sec, samples);
            plan.sound_list = _block_list(temp_dir, block_path, block);
            plan.temp_files << plan.concat_list->path << plan.sound_list->path;
            plan.commands << _repeat_block_cmd(ffmpeg_path, plan.concat_list->path, plan.sound_list->path, target_sec,
                                               output_path);
            return plan;
        }
        QString sound_path;
        if (sound) {
            sound_path = QDir(temp_dir).filePath(VIDEO_SOUND_NAME);
            plan.temp_files << sound_path;
            plan.commands << FFmpegCommand{ffmpeg_path,
                                           QStringLiteral("-y"),
                                           QStringLiteral("-i"),
                                           clip.path,
                                           QStringLiteral("-map"),
                                           QStringLiteral("0:a:0"),
                                           QStringLiteral("-vn"),
                                           QStringLiteral("-af"),
                                           _exact_sound_filter(samples),
                                           QStringLiteral("-ac"),
                                           QStringLiteral("2"),
                                           QStringLiteral("-c:a"),
                                           QStringLiteral("pcm_f32le"),
                                           sound_path};
        }
        plan.concat_list = _repeat_list(temp_dir, clip.path, target_sec, samples);
        plan.temp_files << plan.concat_list->path;
        plan.commands << _repeat_cmd(ffmpeg_path, plan.concat_list->path, sound_path, target_sec, output_path);
        return plan;
    }

    const QString cycle = QDir(temp_dir).filePath(VIDEO_CYCLE_NAME);
    plan.temp_files << cycle;
    const QString canvas = multi_video_scale_filter(w, h, fps);

    // Every segment is a whole number of frames, and its sound exactly as long, so the cycle's
    // length is known before it exists: N frames at 30 fps.
    FFmpegCommand build{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
    QStringList chains;
    QString labels;
    int input = 0;
    int total_frames = 0;
    for (int i = 0; i < items.size(); ++i) {
        const LoopMediaItem &it = items[i];
        const int frames = _segment_frames(it.duration);
        total_frames += frames;
        const qint64 seg_samples = qint64(frames) * (LOOP_JOIN_RATE / DEFAULT_FPS);
        const QString d = _fmt_dur(double(frames) / fps);
        int pic = input;
        if (it.is_audio_only) {
            build << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4").arg(w).arg(h).arg(fps).arg(d)
                  << QStringLiteral("-i") << it.path;
            input += 2;
        } else {
            build << QStringLiteral("-i") << it.path;
            input += 1;
        }
        // A clip shorter than its frame count is held on its last picture; a longer one is cut.
        chains << QStringLiteral("[%1:v]%2,tpad=stop_mode=clone:stop_duration=1,trim=end_frame=%3,setpts=PTS-STARTPTS[v%4]")
                      .arg(pic)
                      .arg(canvas)
                      .arg(frames)
                      .arg(i);
        if (!mute_audio) {
            const int sound_input = it.is_audio_only ? pic + 1 : pic;
            if (it.is_audio_only || _has_sound(it))
                chains << QStringLiteral("[%1:a]%2,apad=whole_len=%3,atrim=end_sample=%3,asetpts=PTS-STARTPTS[a%4]")
                              .arg(sound_input)
                              .arg(AUDIO_NORMALIZE_FILTER)
                              .arg(seg_samples)
                              .arg(i);
            else
                chains << QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=%1,atrim=end_sample=%2,"
                                         "asetpts=PTS-STARTPTS[a%3]")
                              .arg(LOOP_JOIN_RATE)
                              .arg(seg_samples)
                              .arg(i);
        }
        labels += mute_audio ? QStringLiteral("[v%1]").arg(i) : QStringLiteral("[v%1][a%1]").arg(i);
    }
    const qint64 samples = qint64(total_frames) * (LOOP_SOUND_RATE / DEFAULT_FPS);

    const bool block = !mute_audio && sound_block_pays(samples, target_sec);
    const SoundBlock sound_block = sound_block_for(samples, target_sec);
    const QString sound_path =
        mute_audio ? QString() : QDir(temp_dir).filePath(block ? SOUND_BLOCK_NAME : VIDEO_SOUND_NAME);
    if (mute_audio) {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=0[vout]").arg(items.size());
    } else {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=1[vout][acat]").arg(items.size());
        chains << QStringLiteral("[acat]aresample=%1,apad,atrim=end_sample=%2%3[aout]")
                      .arg(LOOP_SOUND_RATE)
                      .arg(samples)
                      .arg(block ? QLatin1Char(',') + sound_block_filter(sound_block) : QString());
        plan.temp_files << sound_path;
    }
    // The cycle's picture is encoded once on the CPU at a high fixed quality (it is copied many
    // times over), without B-frames so a cut inside a cycle ends on the exact frame. Its sound
    // goes into a PCM file of exactly the cycle's length.
    build << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
          << QStringLiteral("[vout]") << QStringLiteral("-an") << QStringLiteral("-c:v") << QStringLiteral("libx264")
          << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-preset")
          << QStringLiteral("fast") << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-bf")
          << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << cycle;
    if (block)
        build << QStringLiteral("-map") << QStringLiteral("[aout]") << sound_block_encode_args(sound_block, sound_path);
    else if (!mute_audio)
        build << QStringLiteral("-map") << QStringLiteral("[aout]") << QStringLiteral("-c:a")
              << QStringLiteral("pcm_f32le") << sound_path;
    plan.commands << build;

    plan.concat_list = _repeat_list(temp_dir, cycle, target_sec, samples);
    plan.temp_files << plan.concat_list->path;
    if (block) {
        plan.sound_list = _block_list(temp_dir, sound_path, sound_block);
        plan.temp_files << plan.sound_list->path;
        plan.commands << _repeat_block_cmd(ffmpeg_path, plan.concat_list->path, plan.sound_list->path, target_sec,
                                           output_path);
        return plan;
    }
    plan.commands << _repeat_cmd(ffmpeg_path, plan.concat_list->path, sound_path, target_sec, output_path);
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

} // namespace loop_export_detail

using namespace loop_export_detail;

void write_loop_concat_list(const LoopConcatList &list)
{
    if (list.plain) {
        // One URL a line for FFmpeg's concatf protocol: the same file again and again.
        if (list.entry.contains(QLatin1Char('\n')) || list.entry.contains(QLatin1Char('\r')))
            throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1").arg(list.entry));
        QSaveFile file(list.path);
        const QByteArray line = QDir::fromNativeSeparators(list.entry).toUtf8() + '\n';
        QByteArray data;
        data.reserve(line.size() * list.count);
        for (int i = 0; i < list.count; ++i)
            data += line;
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list.path, file.errorString()));
        return;
    }
    QStringList entries;
    entries.reserve(list.count);
    for (int i = 0; i < list.count; ++i)
        entries << list.entry;
    write_concat_list(entries, list.path, list.duration_text);
}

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
    return _video_plan(ffmpeg_path, ffprobe_path, fixed, target_sec, output_path, temp_dir, mute_audio);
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
