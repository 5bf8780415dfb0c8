#include "core/sound_block.h"

#include <numeric>

#include <cmath>

#include "core/number_format.h"

namespace {

// AAC works in frames of 1024 samples; the first frame of a block stands in for the encoder's
// priming frame, which the repetition shifts back by exactly one frame.
constexpr qint64 AAC_FRAME = 1024;
constexpr qint64 BLOCK_LEAD_IN = 8 * AAC_FRAME;
constexpr qint64 BLOCK_RUN_OUT = 4 * AAC_FRAME;
// Longest cycle whose sound is held in memory to make a block (about 45 MB of samples).
constexpr qint64 BLOCK_MAX_CYCLE_SAMPLES = 120 * SOUND_BLOCK_RATE;

} // namespace

SoundBlock sound_block_for(qint64 cycle_samples, double target_sec)
{
    SoundBlock b;
    b.cycle = cycle_samples;
    b.span = (AAC_FRAME / std::gcd(cycle_samples, AAC_FRAME)) * cycle_samples;
    b.frames = int(b.span / AAC_FRAME);
    b.lead_in = ((-BLOCK_LEAD_IN) % cycle_samples + cycle_samples) % cycle_samples;
    b.repeats = int(std::ceil((target_sec * SOUND_BLOCK_RATE + 2 * AAC_FRAME) / double(b.span)));
    return b;
}

bool sound_block_pays(qint64 cycle_samples, double target_sec)
{
    return cycle_samples > 0 && cycle_samples <= BLOCK_MAX_CYCLE_SAMPLES
           && target_sec * SOUND_BLOCK_RATE > 2.0 * double(sound_block_for(cycle_samples, target_sec).span);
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
    return {QStringLiteral("-ac"),    QStringLiteral("2"),
            QStringLiteral("-c:a"),   QStringLiteral("aac"),
            QStringLiteral("-b:a"),   QStringLiteral("192k"),
            QStringLiteral("-bsf:a"), QStringLiteral("noise=drop=lt(n\\,8)+gt(n\\,%1)").arg(b.frames + 7),
            QStringLiteral("-f"),     QStringLiteral("adts"),
            block_path};
}

QStringList sound_block_input_args(const QString &block_list_path)
{
    return {QStringLiteral("-itsoffset"), QStringLiteral("-") + format_fixed(double(AAC_FRAME) / SOUND_BLOCK_RATE, 6),
            QStringLiteral("-f"),         QStringLiteral("aac"),
            QStringLiteral("-i"),         QStringLiteral("concatf:") + block_list_path};
}
