#include "core/sound_block.h"

#include <algorithm>
#include <numeric>

#include <cmath>

#include <QDir>
#include <QSaveFile>

#include "core/concat_list_text.h"
#include "core/number_format.h"
#include "core/user_error.h"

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

void write_sound_block_list(const QString &list_path, const QString &block_path, int count)
{
    // One path a line for FFmpeg's concatf protocol: a line break would split the path.
    if (block_path.contains(QLatin1Char('\n')) || block_path.contains(QLatin1Char('\r')))
        throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1").arg(block_path));
    const QByteArray line = concat_list_quoted_path(block_path) + '\n';
    QByteArray data;
    data.reserve(line.size() * std::max(0, count));
    for (int i = 0; i < count; ++i)
        data += line;
    QSaveFile file(list_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
}
