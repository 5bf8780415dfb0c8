#include "core/plans/sound_block.h"

#include <algorithm>
#include <numeric>

#include <cmath>

#include <QDir>
#include <QSaveFile>

#include "core/base/concat_list_text.h"
#include "core/base/number_format.h"
#include "core/base/user_error.h"

namespace {

// AAC works in frames of 1024 samples; the first frame of a block stands in for the encoder's
// priming frame, which the repetition shifts back by exactly one frame.
constexpr qint64 AAC_FRAME = 1024;
// Frames an encode starts before the first one it keeps and runs on after its last. FFmpeg's
// AAC encoder takes about two seconds to settle on a sound (a pure tone is coded some 15 dB
// worse meanwhile): after 8 frames a part's start still showed it; after 128 (2.7 s at 48 kHz)
// a part continues as one encode would. The run-out encodes the last kept frame's overlap
// from real sound.
constexpr qint64 PART_LEAD_FRAMES = 128;
constexpr qint64 PART_RUN_OUT_FRAMES = 4;
constexpr qint64 BLOCK_LEAD_IN = PART_LEAD_FRAMES * AAC_FRAME;
constexpr qint64 BLOCK_RUN_OUT = PART_RUN_OUT_FRAMES * AAC_FRAME;
// Longest cycle whose sound is held in memory to make a block (about 45 MB of samples).
constexpr qint64 BLOCK_MAX_CYCLE_SAMPLES = 120 * PICTURE_SOUND_RATE;

} // namespace

SoundBlock sound_block_for(qint64 cycle_samples, double target_sec)
{
    SoundBlock b;
    b.cycle = cycle_samples;
    b.span = (AAC_FRAME / std::gcd(cycle_samples, AAC_FRAME)) * cycle_samples;
    b.frames = int(b.span / AAC_FRAME);
    b.lead_in = ((-BLOCK_LEAD_IN) % cycle_samples + cycle_samples) % cycle_samples;
    b.repeats = int(std::ceil((target_sec * PICTURE_SOUND_RATE + 2 * AAC_FRAME) / double(b.span)));
    return b;
}

bool sound_block_pays(qint64 cycle_samples, double target_sec)
{
    return cycle_samples > 0 && cycle_samples <= BLOCK_MAX_CYCLE_SAMPLES
           && target_sec * PICTURE_SOUND_RATE > 2.0 * double(sound_block_for(cycle_samples, target_sec).span);
}

QString sound_block_filter(const SoundBlock &b)
{
    return QStringLiteral("aloop=loop=-1:size=%1,atrim=start_sample=%2:end_sample=%3")
        .arg(b.cycle)
        .arg(b.lead_in)
        .arg(b.lead_in + BLOCK_LEAD_IN + b.span + BLOCK_RUN_OUT);
}

QStringList sound_block_encode_args(const SoundBlock &b, const QString &block_path)
{
    return QStringList{QStringLiteral("-ac"), QStringLiteral("2")}
           + sound_part_encode_args(SoundPart{0, b.frames, block_path}, PART_LEAD_FRAMES);
}

QStringList sound_block_input_args(const QString &block_list_path)
{
    return sound_parts_input_args(block_list_path, PICTURE_SOUND_RATE);
}

SoundPartSpan sound_part_span(const SoundPart &part, qint64 period)
{
    SoundPartSpan span;
    if (period > 0) {
        span.lead = PART_LEAD_FRAMES;
        span.start = (((part.first - span.lead) * AAC_FRAME) % period + period) % period;
    } else {
        span.lead = std::clamp<qint64>(part.first, 0, PART_LEAD_FRAMES);
        span.start = (part.first - span.lead) * AAC_FRAME;
    }
    span.end = span.start + (span.lead + part.frames + PART_RUN_OUT_FRAMES) * AAC_FRAME;
    return span;
}

qint64 sound_frames_for(qint64 samples)
{
    return (std::max<qint64>(0, samples) + AAC_FRAME - 1) / AAC_FRAME + 1;
}

QList<SoundPart> split_sound_parts(qint64 frames, int count, double first_share)
{
    count = int(std::clamp<qint64>(count, 1, std::max<qint64>(1, frames)));
    QList<SoundPart> parts;
    qint64 first = 0;
    if (count > 1 && first_share > 0.0) {
        const qint64 head = std::clamp<qint64>(std::llround(double(frames) * first_share), 1, frames - (count - 1));
        parts << SoundPart{0, head, QString()};
        first = head;
        --count;
    }
    const qint64 base = first;
    const qint64 rest = frames - base;
    for (int i = 0; i < count; ++i) {
        const qint64 end = base + rest * (i + 1) / count;
        parts << SoundPart{first, end - first, QString()};
        first = end;
    }
    return parts;
}

QStringList sound_part_encode_args(const SoundPart &part, qint64 lead)
{
    return {QStringLiteral("-c:a"),   QStringLiteral("aac"),
            QStringLiteral("-b:a"),   SOUND_AAC_BITRATE,
            QStringLiteral("-bsf:a"), QStringLiteral("noise=drop=lt(n\\,%1)+gt(n\\,%2)").arg(lead).arg(part.frames + lead - 1),
            QStringLiteral("-f"),     QStringLiteral("adts"),
            part.path};
}

QStringList sound_parts_input_args(const QString &list_path, int rate)
{
    return {QStringLiteral("-itsoffset"), QStringLiteral("-") + format_fixed(double(AAC_FRAME) / rate, 6),
            QStringLiteral("-f"),         QStringLiteral("aac"),
            QStringLiteral("-i"),         QStringLiteral("concatf:") + list_path};
}

namespace {

void _write_plain_list(const QString &list_path, const QStringList &paths)
{
    QByteArray data;
    for (const QString &path : paths) {
        // One path a line for FFmpeg's concatf protocol: a line break would split the path.
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1").arg(path));
        data += concat_list_quoted_path(path) + '\n';
    }
    QSaveFile file(list_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
}

} // namespace

void write_sound_parts_list(const QString &list_path, const QStringList &paths)
{
    _write_plain_list(list_path, paths);
}

void write_sound_block_list(const QString &list_path, const QString &block_path, int count)
{
    QStringList paths;
    paths.reserve(std::max(0, count));
    for (int i = 0; i < count; ++i)
        paths << block_path;
    _write_plain_list(list_path, paths);
}
