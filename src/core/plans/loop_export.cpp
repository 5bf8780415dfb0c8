#include "core/plans/loop_export.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/plans/command_builder.h"
#include "core/base/concat_list_text.h"
#include "core/jobs/export_output.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/number_format.h"
#include "core/plans/sound_block.h"
#include "core/base/user_error.h"


namespace loop_export_detail {

namespace {

const QString AUDIO_CYCLE_NAME = QStringLiteral("loop_cycle_audio.wav");
const QString VIDEO_CYCLE_NAME = QStringLiteral("loop_cycle_norm.mp4");
const QString SOUND_CYCLE_NAME = QStringLiteral("loop_cycle_sound.pcm");
const QString SOUND_CYCLE_SHORT_NAME = QStringLiteral("loop_cycle_sound_short.pcm");
const QString SOUND_PATTERN_NAME = QStringLiteral("loop_sound_cycle.txt");
const QString SOUND_PART_NAME = QStringLiteral("loop_sound_part%1.aac");
const QString SOUND_LIST_NAME = QStringLiteral("loop_sound_list.txt");
const QString LOOP_LIST_NAME = QStringLiteral("loop_list.txt");
const QString BLOCK_NAME = QStringLiteral("loop_picture_block.mp4");
const QString BLOCK_LIST_NAME = QStringLiteral("loop_block_list.txt");

// AAC works in frames of 1024 samples; the sound is encoded in parts of whole frames
// (sound_block.h).
constexpr qint64 AAC_FRAME = 1024;
// A block of whole cycles and whole AAC frames is made at least this long when the target
// allows, so that the list that repeats it stays short for any target.
constexpr qint64 MIN_BLOCK_SAMPLES = 30 * PICTURE_SOUND_RATE;
// A concat list entry costs FFmpeg one opening and probing of its file (milliseconds for HD
// H.264): beyond this many passes they are first copied into a block of passes.
constexpr qint64 DIRECT_PASSES = 64;
// A pass of a fractional number of samples repeats its pattern of long and short passes
// after this many passes at most; a time base that would need more is taken to the microsecond.
constexpr qint64 MAX_PATTERN_PASSES = 1000;
// Lengths at or below this are treated as unreadable (FFmpeg cannot cut a useful segment).
constexpr double MIN_SEGMENT_SEC = LOOP_MIN_CYCLE_SECONDS;
// A re-probed length replaces the listed one only when it really differs.
constexpr double DURATION_EPSILON = 0.01;

// A non-negative rational number, kept reduced.
struct Ratio {
    qint64 num = 0;
    qint64 den = 1;
};

Ratio _ratio(qint64 num, qint64 den)
{
    const qint64 g = std::gcd(num, den);
    return g > 0 ? Ratio{num / g, den / g} : Ratio{num, den};
}

// round(k × r), halves up, without overflowing for the counts a loop can reach.
qint64 _round_times(const Ratio &r, qint64 k)
{
    const qint64 whole = r.num / r.den;
    const qint64 rest = r.num % r.den;
    return k * whole + (2 * k * rest + r.den) / (2 * r.den);
}

// One pass of the cycle: its picture in microseconds (the concat demuxer's unit) and its sound
// in samples, both exact.
struct LoopCycle {
    Ratio us;
    Ratio samples;
};

LoopCycle _cycle_of_microseconds(qint64 us)
{
    return {Ratio{us, 1}, _ratio(us * PICTURE_SOUND_RATE, 1000000)};
}

LoopCycle _cycle_of_ticks(qint64 ticks, qint64 base_num, qint64 base_den)
{
    const LoopCycle exact{_ratio(ticks * base_num * 1000000, base_den), _ratio(ticks * base_num * PICTURE_SOUND_RATE, base_den)};
    if (exact.samples.den <= MAX_PATTERN_PASSES)
        return exact;
    return _cycle_of_microseconds(_round_times(exact.us, 1));
}

// The clip's own cycle: its picture's length where the stream tells it, else its listed length.
LoopCycle _clip_cycle(const LoopMediaItem &clip)
{
    const double picture = clip.picture_ticks > 0 && clip.picture_time_base_den > 0
                               ? double(clip.picture_ticks) * clip.picture_time_base_num / clip.picture_time_base_den
                               : 0.0;
    // Products of a few 10^12 at most stay exact in 64 bits.
    if (picture > MIN_SEGMENT_SEC && double(clip.picture_ticks) * clip.picture_time_base_num < 9.0e12)
        return _cycle_of_ticks(clip.picture_ticks, clip.picture_time_base_num, clip.picture_time_base_den);
    return _cycle_of_microseconds(std::llround(std::max(MIN_SEGMENT_SEC, clip.duration) * 1e6));
}

// Passes of `cycle` needed to reach `target_sec`.
qint64 _passes(const LoopCycle &cycle, double target_sec)
{
    const double per_pass = double(cycle.us.num) / double(cycle.us.den);
    return std::max<qint64>(1, qint64(std::ceil(target_sec * 1e6 / per_pass - 1e-9)));
}

// Cuts an encoder's priming off the start of a sound (nothing when there is none).
QString _lead_trim(double lead)
{
    return lead > 0.0 ? QStringLiteral("atrim=start=%1,asetpts=PTS-STARTPTS,").arg(format_fixed(lead, 6)) : QString();
}

// Pads with silence or cuts the sound to exactly D, so picture and sound stay aligned across joins.
QString _sound_chain(int input, int index, const QString &d, double lead)
{
    return QStringLiteral("[%1:a:0]%2,asetpts=PTS-STARTPTS,%3apad=whole_dur=%4,atrim=0:%4,asetpts=PTS-STARTPTS[a%5]")
        .arg(input)
        .arg(AUDIO_NORMALIZE_FILTER, _lead_trim(lead), d)
        .arg(index);
}

bool _has_sound(const LoopMediaItem &item)
{
    return !item.audio_codec.isEmpty() && item.audio_codec != QLatin1String("-");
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

// The length a report gives: the container's, else the picture's, else the sound's stream.
double _report_duration(const std::optional<QJsonObject> &report, const QString &path)
{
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

// ---- the sound of a video loop ---------------------------------------------------------------

// Decoded once into raw PCM of one pass, cut to exactly `samples`: the repetition then repeats
// the sound itself and not an encoder's delay and padding (AAC adds both to every file, and a
// stream copy would put them into every pass: a click at each seam, and drift against the
// picture over an hour).
QString _exact_sound_filter(qint64 samples, double sound_offset, double lead)
{
    return (lead > 0.0 ? QStringLiteral("asetpts=PTS-STARTPTS,") + _lead_trim(lead) : QString())
           + sound_alignment_filter(sound_offset, PICTURE_SOUND_RATE) + QStringLiteral(",apad,atrim=end_sample=%1").arg(samples);
}

QStringList _pcm_output(const QString &path)
{
    return {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"),
            QStringLiteral("-f"), QStringLiteral("f32le"), path};
}

// The PCM files of one pass: pass k starts at sample round(k × samples), so with a fractional
// number of samples per pass the passes are one of two lengths, in a pattern that repeats
// every `samples.den` passes (five at 30000/1001 frames a second). The long file holds the
// cycle's sound; the short one the same less its last sample.
struct SoundCycle {
    Ratio samples;
    QString long_path;
    QString short_path;                  // empty when every pass has the same length
    std::optional<LoopConcatList> pattern;
    // The cycle's sound repeated without end, as one input of FFmpeg.
    QStringList looped_input() const
    {
        return {QStringLiteral("-f"),           QStringLiteral("f32le"), QStringLiteral("-ar"),
                QString::number(PICTURE_SOUND_RATE), QStringLiteral("-ac"),   QStringLiteral("2"),
                QStringLiteral("-stream_loop"),  QStringLiteral("-1"),    QStringLiteral("-i"),
                pattern ? QStringLiteral("concatf:") + pattern->path : long_path};
    }
    qint64 long_samples() const { return (samples.num + samples.den - 1) / samples.den; }
    qint64 short_samples() const { return samples.num / samples.den; }
    // Samples after which the repeated sound starts again at a pass (the pattern's length).
    qint64 period() const { return samples.num; }
};

SoundCycle _sound_cycle(const QString &temp_dir, const Ratio &samples)
{
    SoundCycle c;
    c.samples = samples;
    c.long_path = QDir(temp_dir).filePath(SOUND_CYCLE_NAME);
    if (samples.den == 1)
        return c;
    c.short_path = QDir(temp_dir).filePath(SOUND_CYCLE_SHORT_NAME);
    LoopConcatList pattern;
    pattern.path = QDir(temp_dir).filePath(SOUND_PATTERN_NAME);
    pattern.plain = true;
    pattern.count = 1;
    for (qint64 k = 0; k < samples.den; ++k) {
        const qint64 length = _round_times(samples, k + 1) - _round_times(samples, k);
        pattern.entries << (length == c.long_samples() ? c.long_path : c.short_path);
    }
    c.pattern = pattern;
    return c;
}

// The graph chains and outputs that write the cycle's PCM files from `chain`, a filter chain
// (without its output label) whose output is the cycle's sound at its long length.
struct GraphOutputs {
    QStringList chains;
    QStringList outputs;
};

GraphOutputs _sound_cycle_outputs(const SoundCycle &c, const QString &chain)
{
    if (c.short_path.isEmpty())
        return {{chain + QStringLiteral("[lng]")}, QStringList{QStringLiteral("-map"), QStringLiteral("[lng]")}
                                                        + _pcm_output(c.long_path)};
    return {{chain + QStringLiteral(",asplit=2[lng][cut]"),
             QStringLiteral("[cut]atrim=end_sample=%1[shr]").arg(c.short_samples())},
            QStringList{QStringLiteral("-map"), QStringLiteral("[lng]")} + _pcm_output(c.long_path)
                + QStringList{QStringLiteral("-map"), QStringLiteral("[shr]")} + _pcm_output(c.short_path)};
}

// The encoded sound: a part of the repeated cycle (sound_block.h), cut from an encode whose
// lead-in comes from the end of the cycle before.
QStringList _part_encode(const SoundCycle &c, const SoundPart &part, int input)
{
    const SoundPartSpan span = sound_part_span(part, c.period());
    return QStringList{QStringLiteral("-map"), QStringLiteral("%1:a:0").arg(input), QStringLiteral("-af"),
                       QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(span.start).arg(span.end)}
           + sound_part_encode_args(part, span.lead);
}

// Encodes the sound once and lists it for the repetition, which copies it: a block of whole
// passes and whole AAC frames, repeated, when it is shorter than the target, else the whole
// target. Every frame of a loop whose block is longer than the target has a phase of the
// cycle of its own, so no shorter exact encode exists.
// What one step of a loop does, as the user reads it, and how fast it goes (output seconds per
// second of work), which weighs it in the bar: the cycle's picture is encoded slowly, sound
// quickly, and copies fly.
const QString STEP_CYCLE = QStringLiteral("menggabungkan siklus");
const QString STEP_SOUND = QStringLiteral("menyiapkan suara");
const QString STEP_PICTURE_BLOCK = QStringLiteral("menyiapkan blok gambar");
const QString STEP_REPEAT = QStringLiteral("mengulang ke durasi target");

void _add_step(LoopExportPlan &plan, const FFmpegCommand &command, const QString &what, double output_seconds,
               double speed)
{
    JobStep step;
    step.status_text = what;
    step.command = command;
    step.output_seconds = output_seconds;
    step.share = std::max(output_seconds, MIN_SEGMENT_SEC) / speed;
    plan.steps << step;
}

struct SoundPlan {
    FFmpegCommand encode;
    QList<FFmpegCommand> side_encodes;   // run beside `encode`
    double seconds = 0.0;   // the sound `encode` writes
    QStringList temp_files;
    LoopConcatList list;
};

SoundPlan _sound_plan(const QString &ffmpeg_path, const QString &temp_dir, const SoundCycle &c, double target_sec)
{
    const qint64 period = c.period();
    const qint64 block = period / std::gcd(period, AAC_FRAME) * AAC_FRAME;
    const qint64 target = qint64(std::ceil(target_sec * PICTURE_SOUND_RATE));
    qint64 frames = 0;
    qint64 repeats = 1;
    // A block pays when it is clearly shorter than the target; it is made longer while the
    // target still holds it twice, for a shorter list.
    if (10 * block <= 9 * target) {
        const qint64 times = std::max<qint64>(1, std::min(MIN_BLOCK_SAMPLES / block, target / (2 * block)));
        frames = times * block / AAC_FRAME;
        repeats = (target + 2 * AAC_FRAME + frames * AAC_FRAME - 1) / (frames * AAC_FRAME);
    } else {
        frames = sound_frames_for(target);
    }

    QList<SoundPart> parts =
        split_sound_parts(frames, double(frames * AAC_FRAME) >= SOUND_TWO_PARTS_SECONDS * PICTURE_SOUND_RATE ? 2 : 1);
    SoundPlan plan;
    plan.seconds = double(parts.first().frames * AAC_FRAME) / PICTURE_SOUND_RATE;
    for (int i = 0; i < parts.size(); ++i) {
        parts[i].path = QDir(temp_dir).filePath(SOUND_PART_NAME.arg(i + 1));
        plan.temp_files << parts[i].path;
        const FFmpegCommand encode =
            FFmpegCommand{ffmpeg_path, QStringLiteral("-y")} + c.looped_input() + _part_encode(c, parts[i], 0);
        if (i == 0)
            plan.encode = encode;
        else
            plan.side_encodes << encode;
    }

    plan.list.path = QDir(temp_dir).filePath(SOUND_LIST_NAME);
    plan.list.plain = true;
    plan.list.count = repeats;
    for (const SoundPart &part : parts)
        plan.list.entries << part.path;
    if (c.pattern)
        plan.list.companions << *c.pattern;
    plan.temp_files << plan.list.path;
    if (c.pattern)
        plan.temp_files << c.pattern->path;
    return plan;
}

// ---- the picture of a video loop -------------------------------------------------------------

// Copies the picture of a concat list, keeping the list's timing (the sound's encoder delay
// would otherwise shift the picture); -auto_convert 0 spares a useless rewrite of every H.264
// packet.
FFmpegCommand _list_input(const QString &ffmpeg_path, const QString &list_path)
{
    return {ffmpeg_path,          QStringLiteral("-y"),      QStringLiteral("-copyts"), QStringLiteral("-auto_convert"),
            QStringLiteral("0"),  QStringLiteral("-f"),      QStringLiteral("concat"),  QStringLiteral("-safe"),
            QStringLiteral("0"),  QStringLiteral("-i"),      list_path};
}

// The picture's passes: listed one by one for a few passes; else first copied into a block of
// about the square root of their number of passes, which the list then repeats, so FFmpeg
// opens the clip and the block about twice that root times instead of once per pass.
struct PicturePlan {
    std::optional<FFmpegCommand> block_command;
    double block_seconds = 0.0;
    QStringList temp_files;
    LoopConcatList list;
};

PicturePlan _picture_plan(const QString &ffmpeg_path, const QString &temp_dir, const QString &source,
                           const LoopCycle &cycle, double target_sec)
{
    PicturePlan plan;
    const qint64 passes = _passes(cycle, target_sec);
    plan.list.path = QDir(temp_dir).filePath(LOOP_LIST_NAME);
    if (passes <= DIRECT_PASSES) {
        plan.list.entries << source;
        plan.list.count = passes;
        plan.list.pass_us_num = cycle.us.num;
        plan.list.pass_us_den = cycle.us.den;
        plan.temp_files << plan.list.path;
        return plan;
    }
    const qint64 per_block = qint64(std::ceil(std::sqrt(double(passes))));
    LoopConcatList passes_list;
    passes_list.path = QDir(temp_dir).filePath(BLOCK_LIST_NAME);
    passes_list.entries << source;
    passes_list.count = per_block;
    passes_list.pass_us_num = cycle.us.num;
    passes_list.pass_us_den = cycle.us.den;
    const QString block = QDir(temp_dir).filePath(BLOCK_NAME);
    plan.block_command = _list_input(ffmpeg_path, passes_list.path)
                         + FFmpegCommand{QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-c"),
                                         QStringLiteral("copy"), block};
    const Ratio block_us = _ratio(cycle.us.num * per_block, cycle.us.den);
    plan.block_seconds = double(block_us.num) / double(block_us.den) / 1e6;
    plan.list.entries << block;
    plan.list.count = (passes + per_block - 1) / per_block;
    plan.list.pass_us_num = block_us.num;
    plan.list.pass_us_den = block_us.den;
    // The block already holds the passes' own start; the list must not take it away again.
    plan.list.keep_start = true;
    plan.list.companions << passes_list;
    plan.temp_files << block << passes_list.path << plan.list.path;
    return plan;
}

// The repetition: the picture copied from its list and the encoded sound copied from its list.
FFmpegCommand _repeat_cmd(const QString &ffmpeg_path, const QString &list_path,
                          const std::optional<LoopConcatList> &sound, double target_sec, const QString &output_path)
{
    FFmpegCommand cmd = _list_input(ffmpeg_path, list_path);
    if (sound) {
        cmd << sound_parts_input_args(sound->path, PICTURE_SOUND_RATE) << QStringLiteral("-map") << QStringLiteral("0:v:0")
            << QStringLiteral("-map") << QStringLiteral("1:a:0") << QStringLiteral("-c") << QStringLiteral("copy");
    } else {
        cmd << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-c:v") << QStringLiteral("copy")
            << QStringLiteral("-an");
    }
    cmd << QStringLiteral("-t") << _format_float(target_sec) << QStringLiteral("-movflags")
        << QStringLiteral("+faststart") << output_path;
    return cmd;
}

// The steps after the cycle exists: the sound encoded once (when there is one), the picture's
// block (when the passes are many), then the repetition.
void _add_repetition(LoopExportPlan &plan, const QString &ffmpeg_path, const QString &temp_dir,
                     const QString &picture_source, const LoopCycle &cycle, const std::optional<SoundCycle> &sound,
                     double target_sec, const QString &output_path)
{
    if (sound) {
        const SoundPlan s = _sound_plan(ffmpeg_path, temp_dir, *sound, target_sec);
        _add_step(plan, s.encode, STEP_SOUND, s.seconds, SOUND_ENCODE_SPEED);
        plan.steps.last().side_commands = s.side_encodes;
        plan.temp_files << s.temp_files;
        plan.sound_list = s.list;
    }
    const PicturePlan p = _picture_plan(ffmpeg_path, temp_dir, picture_source, cycle, target_sec);
    if (p.block_command)
        _add_step(plan, *p.block_command, STEP_PICTURE_BLOCK, p.block_seconds, COPY_SPEED);
    plan.temp_files << p.temp_files;
    plan.concat_list = p.list;
    _add_step(plan, _repeat_cmd(ffmpeg_path, p.list.path, plan.sound_list, target_sec, output_path), STEP_REPEAT,
              target_sec, COPY_SPEED);
    writing_output(plan.steps.last());
}

LoopExportPlan _audio_plan(const QString &ffmpeg_path, const QList<LoopMediaItem> &items, const QList<double> &leads,
                           double target_sec, const QString &output_path, const QString &temp_dir)
{
    LoopExportPlan plan;
    const QString out_ext = _lower_suffix(output_path);
    // A name without its format is written as the sound's encoder writes it.
    plan.output_path = out_ext.isEmpty() ? output_path + QStringLiteral(".m4a") : output_path;
    const QString cycle = QDir(temp_dir).filePath(AUDIO_CYCLE_NAME);
    plan.temp_files << cycle;

    // Step 1: the cycle as PCM of exactly its length (priming and padding of the sources gone).
    FFmpegCommand join{ffmpeg_path, QStringLiteral("-y")};
    if (items.size() == 1) {
        join << QStringLiteral("-i") << items.first().path << QStringLiteral("-map") << QStringLiteral("0:a:0")
             << QStringLiteral("-vn");
        if (leads.value(0) > 0.0)
            join << QStringLiteral("-af") << _lead_trim(leads.value(0)).chopped(1);
        join << QStringLiteral("-t") << _format_float(items.first().duration);
    } else {
        join << QStringLiteral("-fflags") << QStringLiteral("+genpts");
        QStringList chains;
        QString labels;
        for (int i = 0; i < items.size(); ++i) {
            join << QStringLiteral("-i") << items[i].path;
            chains << _sound_chain(i, i, _fmt_dur(items[i].duration), leads.value(i));
            labels += QStringLiteral("[a%1]").arg(i);
        }
        const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                              + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(items.size());
        join << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[aout]");
    }
    join << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le") << cycle;
    double cycle_seconds = 0.0;
    for (const LoopMediaItem &item : items)
        cycle_seconds += std::max(0.0, item.duration);
    _add_step(plan, join, STEP_CYCLE, cycle_seconds, PCM_SPEED);

    // Step 2: the PCM cycle repeated without a gap and encoded once.
    FFmpegCommand repeat{ffmpeg_path,          QStringLiteral("-y"),
                         QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                         QStringLiteral("-i"),  cycle,
                         QStringLiteral("-map"), QStringLiteral("0:a:0"),
                         QStringLiteral("-t"),  _format_float(target_sec)};
    repeat << _audio_encode_args_for_ext(out_ext.isEmpty() ? QStringLiteral(".m4a") : out_ext);
    if (out_ext == QLatin1String(".m4a") || out_ext == QLatin1String(".mp4") || out_ext.isEmpty())
        repeat << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    repeat << plan.output_path;
    _add_step(plan, repeat, STEP_REPEAT, target_sec, SOUND_ENCODE_SPEED);
    writing_output(plan.steps.last());
    return plan;
}

// Frames of a segment of `seconds` at the cycle's frame rate (at least one).
int _segment_frames(double seconds)
{
    return std::max(1, int(std::lround(std::max(MIN_SEGMENT_SEC, seconds) * DEFAULT_FPS)));
}

LoopExportPlan _video_plan(const QString &ffmpeg_path, const QList<LoopMediaItem> &items, const QList<double> &leads,
                           double target_sec, const QString &output_path_in, const QString &temp_dir, bool mute_audio)
{
    const QString output_path = with_mp4_suffix(output_path_in);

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
        // A picture MP4 cannot hold for players (VP8, motion JPEG, MPEG-2) is encoded once into
        // the cycle instead of being copied.
        if (it.is_audio_only || it.width <= 0 || it.height <= 0 || !picture_copies_into_mp4(it.video_codec)) {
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
    plan.output_path = output_path;
    if (!need_cycle) {
        // The clip itself is the cycle, as long as its picture.
        const LoopMediaItem &clip = items.first();
        const LoopCycle cycle = _clip_cycle(clip);
        std::optional<SoundCycle> sound;
        if (!mute_audio && _has_sound(clip)) {
            sound = _sound_cycle(temp_dir, cycle.samples);
            const GraphOutputs out =
                _sound_cycle_outputs(*sound, QStringLiteral("[0:a:0]") + _exact_sound_filter(sound->long_samples(), clip.sound_offset, leads.value(0)));
            _add_step(plan,
                      FFmpegCommand{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-i"), clip.path,
                                    QStringLiteral("-filter_complex"), out.chains.join(QLatin1Char(';'))}
                          + out.outputs,
                      STEP_CYCLE, double(cycle.us.num) / double(cycle.us.den) / 1e6, PCM_SPEED);
            plan.temp_files << sound->long_path;
            if (!sound->short_path.isEmpty())
                plan.temp_files << sound->short_path;
        }
        _add_repetition(plan, ffmpeg_path, temp_dir, clip.path, cycle, sound, target_sec, output_path);
        return plan;
    }

    const QString cycle_path = QDir(temp_dir).filePath(VIDEO_CYCLE_NAME);
    plan.temp_files << cycle_path;
    const QString canvas = multi_video_scale_filter(w, h, fps);

    // Every segment is a whole number of frames, and its sound exactly as long, so the cycle's
    // length is known before it exists: N frames at 30 fps.
    FFmpegCommand build{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
    QStringList chains;
    QString labels;
    int input = 0;
    qint64 total_frames = 0;
    for (int i = 0; i < items.size(); ++i) {
        const LoopMediaItem &it = items[i];
        const int frames = _segment_frames(it.duration);
        total_frames += frames;
        const qint64 seg_samples = qint64(frames) * (MIX_SOUND_RATE / DEFAULT_FPS);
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
                chains << QStringLiteral("[%1:a:0]%2,%3%4,apad=whole_len=%5,atrim=end_sample=%5,asetpts=PTS-STARTPTS[a%6]")
                              .arg(sound_input)
                              .arg(AUDIO_NORMALIZE_FILTER,
                                   leads.value(i) > 0.0 ? QStringLiteral("asetpts=PTS-STARTPTS,") + _lead_trim(leads.value(i)) : QString(),
                                   sound_alignment_filter(it.sound_offset, MIX_SOUND_RATE))
                              .arg(seg_samples)
                              .arg(i);
            else
                chains << QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=%1,atrim=end_sample=%2,"
                                         "asetpts=PTS-STARTPTS[a%3]")
                              .arg(MIX_SOUND_RATE)
                              .arg(seg_samples)
                              .arg(i);
        }
        labels += mute_audio ? QStringLiteral("[v%1]").arg(i) : QStringLiteral("[v%1][a%1]").arg(i);
    }
    // N frames at 30 fps: N x 100000 / 3 microseconds, N x 1600 samples.
    const LoopCycle cycle{_ratio(total_frames * 1000000, DEFAULT_FPS),
                       Ratio{total_frames * (PICTURE_SOUND_RATE / DEFAULT_FPS), 1}};
    std::optional<SoundCycle> sound;
    QStringList sound_outputs;
    if (mute_audio) {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=0[vout]").arg(items.size());
    } else {
        chains << labels + QStringLiteral("concat=n=%1:v=1:a=1[vout][acat]").arg(items.size());
        sound = _sound_cycle(temp_dir, cycle.samples);
        const GraphOutputs out = _sound_cycle_outputs(
            *sound, QStringLiteral("[acat]aresample=%1,apad,atrim=end_sample=%2").arg(PICTURE_SOUND_RATE).arg(cycle.samples.num));
        chains << out.chains;
        sound_outputs = out.outputs;
        plan.temp_files << sound->long_path;
    }
    // The cycle's picture is encoded once on the CPU at a high fixed quality (it is copied many
    // times over), without B-frames so a cut inside a cycle ends on the exact frame. Its sound
    // goes into a PCM file of exactly the cycle's length.
    build << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
          << QStringLiteral("[vout]") << QStringLiteral("-an") << QStringLiteral("-c:v") << QStringLiteral("libx264")
          << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-preset")
          << QStringLiteral("fast") << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-bf")
          << QStringLiteral("0") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << cycle_path
          << sound_outputs;
    _add_step(plan, build, STEP_CYCLE, double(cycle.us.num) / double(cycle.us.den) / 1e6, PICTURE_ENCODE_SPEED);
    _add_repetition(plan, ffmpeg_path, temp_dir, cycle_path, cycle, sound, target_sec, output_path);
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
    return _report_duration(probe_loop_media(ffprobe_path, path), path);
}

} // namespace loop_export_detail

using namespace loop_export_detail;

namespace {

QByteArray _quoted_entry(const QString &path)
{
    return "file " + concat_list_quoted_path(QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path))))
           + '\n';
}

QByteArray _microseconds_text(qint64 us)
{
    return QByteArray::number(us / 1000000) + '.' + QByteArray::number(us % 1000000).rightJustified(6, '0');
}

void _write_one_list(const LoopConcatList &list)
{
    for (const QString &entry : list.entries) {
        // A line break inside a name would end the entry early and let the rest of the name be
        // read as directives.
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'))) {
            const QString name = QFileInfo(entry).fileName();
            throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1").arg(name.isEmpty() ? entry : name));
        }
    }
    QList<QByteArray> lines;
    for (const QString &entry : list.entries)
        lines << (list.plain ? concat_list_quoted_path(entry) + '\n' : _quoted_entry(entry));
    const Ratio pass{list.pass_us_num, std::max<qint64>(1, list.pass_us_den)};

    // QSaveFile: an earlier list stays whole until the new one is completely written.
    QSaveFile file(list.path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list.path, file.errorString()));
    QByteArray chunk;
    qint64 index = 0;
    bool ok = true;
    for (qint64 round = 0; round < list.count && ok; ++round) {
        for (const QByteArray &line : lines) {
            chunk += line;
            if (!list.plain) {
                if (list.keep_start)
                    chunk += "inpoint 0\n";
                chunk += "duration " + _microseconds_text(_round_times(pass, index + 1) - _round_times(pass, index))
                         + '\n';
            }
            ++index;
        }
        if (chunk.size() >= (1 << 16)) {
            ok = file.write(chunk) == chunk.size();
            chunk.clear();
        }
    }
    if (!ok || file.write(chunk) != chunk.size() || !file.commit())
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list.path, file.errorString()));
}

} // namespace

void write_loop_concat_list(const LoopConcatList &list)
{
    for (const LoopConcatList &companion : list.companions)
        write_loop_concat_list(companion);
    _write_one_list(list);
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
        const std::optional<QJsonObject> report = probe_loop_media(ffprobe_path, it.path);
        const double probed = _report_duration(report, it.path);
        if (probed <= MIN_SEGMENT_SEC) {
            bad << it.name;
            continue;
        }
        LoopMediaItem copy = it;
        if (std::abs(probed - it.duration) > DURATION_EPSILON)
            copy.duration = probed;
        if (copy.picture_ticks <= 0) {
            try {
                const LoopMediaItem fresh = loop_media_item_from_probe(it.path, report);
                copy.picture_ticks = fresh.picture_ticks;
                copy.picture_time_base_num = fresh.picture_time_base_num;
                copy.picture_time_base_den = fresh.picture_time_base_den;
            } catch (const UserError &) {
                // The length above was readable; the picture's then stays the listed length.
            }
        }
        fixed << copy;
    }
    if (!bad.isEmpty())
        throw UserError(QStringLiteral("Durasi tidak terbaca untuk: ") + bad.join(QStringLiteral(", "))
                        + QStringLiteral(". Hapus file itu atau ganti file yang valid."));

    const bool all_audio = std::all_of(fixed.cbegin(), fixed.cend(),
                                       [](const LoopMediaItem &it) { return it.is_audio_only; });
    // An encoder's priming at the start of a sound, and its padding at the end of a sound-only
    // file, would sound at every seam: both are cut, and a sound-only file's cycle is shorter by
    // as much.
    QList<double> leads;
    for (LoopMediaItem &item : fixed) {
        const bool sounds = !mute_audio && _has_sound(item);
        const double lead = sounds ? std::max(0.0, item.sound_lead) : 0.0;
        leads << lead;
        const double cut = lead + (sounds && item.is_audio_only ? std::max(0.0, item.sound_tail) : 0.0);
        if (item.is_audio_only && cut > 0.0 && item.duration - cut > MIN_SEGMENT_SEC)
            item.duration -= cut;
    }
    LoopExportPlan plan = all_audio ? _audio_plan(ffmpeg_path, fixed, leads, target_sec, output_path, temp_dir)
                                    : _video_plan(ffmpeg_path, fixed, leads, target_sec, output_path, temp_dir, mute_audio);
    // Numbered once the steps are known: "Tahap 1/2: menggabungkan siklus".
    for (int i = 0; i < plan.steps.size(); ++i)
        plan.steps[i].status_text =
            QStringLiteral("Tahap %1/%2: ").arg(i + 1).arg(plan.steps.size()) + plan.steps[i].status_text;
    return plan;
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

QString asked_loop_output_extension(const QList<LoopMediaItem> &items, const QString &output_name)
{
    const QString trimmed = output_name.trimmed();
    const QString last = trimmed.mid(std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\'))) + 1);
    const QString spelled = last.mid(output_name_stem(last).size());
    const QString asked = spelled.toLower();
    const QString suggested = suggested_loop_output_extension(items);
    if (asked.isEmpty() || asked == QLatin1String("."))
        return suggested;
    if (suggested == QLatin1String(".mp4") && std::any_of(items.cbegin(), items.cend(), [](const LoopMediaItem &it) {
            return !it.is_audio_only;
        })) {
        if (asked == QLatin1String(".mp4"))
            return spelled;
        throw UserError(only_mp4_text(QStringLiteral("Loop video"), asked));
    }
    if (AUDIO_OUT_EXTS.contains(asked) || asked == QLatin1String(".mp4"))
        return spelled;
    throw UserError(QStringLiteral("Loop audio tidak bisa disimpan sebagai %1. Pilih salah satu: %2.")
                        .arg(asked, AUDIO_OUT_EXTS.join(QStringLiteral(", "))));
}
