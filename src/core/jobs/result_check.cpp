/*
 * Judges a finished export from its stream facts, its decoded sound and its source files, giving
 * the user's text for a problem or nothing. The two level functions are halves of one check: the
 * first fixes the order of one-second windows, result first and then the sources, and the second
 * finds them again by byte offset, so both need the same source list in the same order. Source
 * stamps are taken before the work and compared with fresh ones afterwards. Nothing here starts a
 * process or keeps state between calls.
 */
#include "core/jobs/result_check.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/media/ffprobe_utils.h"
#include "core/base/file_identity.h"


namespace {

QString stream_word(bool picture)
{
    return picture ? QStringLiteral("gambar") : QStringLiteral("suara");
}

// Both comparisons are negated so that NaN, like zero or a negative length, counts as unknown and
// skips the check instead of failing the result.
std::optional<QString> length_problem(bool picture, double planned, double found)
{
    if (!(planned > 0.0) || !(found > 0.0))
        return std::nullopt;
    // The margin grows with the plan: 3600 s planned allows 36 s either way, so 3563 s found is
    // incomplete and 3637 s is too long.
    const double tolerance = result_length_tolerance(planned);
    if (found < planned - tolerance)
        return QStringLiteral("Hasil tidak lengkap: %1 berhenti di %2 dari %3")
            .arg(stream_word(picture), format_seconds(found), format_seconds(planned));
    if (found > planned + tolerance)
        return QStringLiteral("Hasil tidak sesuai: %1 sepanjang %2, seharusnya %3")
            .arg(stream_word(picture), format_seconds(found), format_seconds(planned));
    return std::nullopt;
}

} // namespace

QStringList level_check_arguments(const QString &result_path, double result_seconds,
                                  const QList<SoundSource> &sources)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
    QStringList chains;
    QString labels;
    int input = 0;
    const auto add_windows = [&](const QString &path, double seconds) {
        // For an 80 s file the windows start at 4.5, 14.5 and so on up to 74.5 s. A length below
        // one second is taken as 1, and a start that would be negative becomes 0.
        for (int k = 0; k < LEVEL_WINDOWS; ++k) {
            // Windows spread evenly over the file, each one second from its centre.
            const double start = std::max(0.0, (k + 0.5) * std::max(seconds, 1.0) / LEVEL_WINDOWS - 0.5);
            args << QStringLiteral("-ss") << QString::number(start, 'f', 3) << QStringLiteral("-t") << QStringLiteral("1")
                 << QStringLiteral("-i") << path;
            // Padding and then trimming to the same sample count makes each window exactly
            // LEVEL_RATE samples long, even where the file ends early. The byte offsets used when
            // reading the windows back depend on that.
            chains << QStringLiteral("[%1:a:0]aresample=%2,aformat=sample_fmts=s16:channel_layouts=mono,"
                                     "apad=whole_len=%2,atrim=end_sample=%2[w%1]")
                          .arg(input)
                          .arg(LEVEL_RATE);
            labels += QStringLiteral("[w%1]").arg(input);
            // Each window is an input of its own, so this counter numbers the inputs, names the
            // filter labels and ends as the count given to concat.
            ++input;
        }
    };
    add_windows(result_path, result_seconds);
    for (const SoundSource &source : sources)
        add_windows(source.path, source.seconds);
    args << QStringLiteral("-filter_complex")
         << chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                + QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(input)
         << QStringLiteral("-map") << QStringLiteral("[out]") << QStringLiteral("-f") << QStringLiteral("s16le")
         << QStringLiteral("-");
    return args;
}

namespace {

// Audible windows among LEVEL_WINDOWS starting at window `first`: louder than -50 dBFS.
int audible_windows(const QByteArray &pcm, int first)
{
    const int samples = LEVEL_RATE;
    int audible = 0;
    for (int w = first; w < first + LEVEL_WINDOWS; ++w) {
        // Mono 16-bit sound takes two bytes per sample, so a window is 16000 bytes and window 3
        // starts at byte 48000. A window not wholly present ends the count, which leaves it and
        // those after it as not audible.
        const qsizetype offset = qsizetype(w) * samples * 2;
        if (offset + samples * 2 > pcm.size())
            break;
        const auto *x = reinterpret_cast<const qint16 *>(pcm.constData() + offset);
        double sum = 0.0;
        for (int i = 0; i < samples; ++i)
            sum += double(x[i]) * x[i];
        // Dividing by 32768 puts the level on a scale where full scale is 1, on which -50 dB is
        // 10^(-50/20), about 0.00316.
        const double rms = std::sqrt(sum / samples) / 32768.0;
        if (rms > 0.00316)   // -50 dBFS
            ++audible;
    }
    return audible;
}

} // namespace

std::optional<QString> level_problem(const QByteArray &pcm, const QList<SoundSource> &sources)
{
    if (sources.isEmpty())
        return std::nullopt;
    double weight = 0.0;
    double heard = 0.0;
    for (int i = 0; i < sources.size(); ++i) {
        // Longer sources weigh more, as they fill more of the result; the floor of 0.1 keeps the
        // total above zero when the lengths are unknown.
        const double w = std::max(sources[i].seconds, 0.1);
        // The result holds the first LEVEL_WINDOWS windows, so source i begins at (i + 1) *
        // LEVEL_WINDOWS.
        heard += w * audible_windows(pcm, (i + 1) * LEVEL_WINDOWS) / LEVEL_WINDOWS;
        weight += w;
    }
    const double expected = heard / weight;
    const double found = double(audible_windows(pcm, 0)) / LEVEL_WINDOWS;
    // With a 90 s source heard in 8 of 8 windows and a 30 s one in none, 0.75 is expected: a
    // result heard in 2 windows (0.25) fails, one heard in 3 (0.375) passes. Sources that are
    // mostly silent themselves prove nothing and are let through.
    if (expected >= 0.25 && found < expected * 0.5)
        return QStringLiteral("Hasil tidak sesuai: suara hasil hampir seluruhnya senyap (terdengar di %1 dari %2 titik), "
                              "padahal sumbernya terdengar.")
            .arg(audible_windows(pcm, 0))
            .arg(LEVEL_WINDOWS);
    return std::nullopt;
}

double result_length_tolerance(double planned_seconds)
{
    // The two limits meet at 50 s; below that the fixed half second applies.
    return std::max(0.5, 0.01 * planned_seconds);
}

std::optional<QString> result_problem(const ExpectedResult &expected, const ResultStreams &found)
{
    // Presence is tested before length, because a missing stream with an unknown length would pass
    // the length check.
    if (expected.picture && !found.picture)
        return QStringLiteral("Hasil tidak lengkap: tidak ada gambar.");
    if (expected.sound && !found.sound)
        return QStringLiteral("Hasil tidak lengkap: tidak ada suara.");
    if (expected.picture) {
        if (const auto problem = length_problem(true, expected.picture_seconds, found.picture_seconds))
            return problem;
    }
    if (expected.sound) {
        if (const auto problem = length_problem(false, expected.sound_seconds, found.sound_seconds))
            return problem;
    }
    return std::nullopt;
}

SourceStamp source_stamp(const QString &path)
{
    SourceStamp stamp;
    stamp.path = path;
    const QFileInfo info(path);
    if (!info.isFile())
        return stamp;
    FileId id;
    // Without a file identity the stamp stays at its defaults, the same as for a missing file.
    if (!existing_file_id(path, &id))
        return stamp;
    stamp.device = id.device;
    stamp.file = id.file;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified_ms = info.lastModified().toMSecsSinceEpoch();
    return stamp;
}

QList<SourceStamp> source_stamps(const QStringList &paths)
{
    QList<SourceStamp> stamps;
    QSet<QString> seen;
    for (const QString &path : paths) {
        // Duplicates are found by the exact path text, so two spellings of one file give two
        // stamps.
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        stamps << source_stamp(path);
    }
    return stamps;
}

std::optional<QString> changed_source_problem(const QList<SourceStamp> &stamps)
{
    for (const SourceStamp &before : stamps) {
        const SourceStamp now = source_stamp(before.path);
        // A path that had no stamp data before and has none now counts as unchanged; one that
        // appeared or vanished does not.
        if (now.exists == before.exists && now.size == before.size && now.modified_ms == before.modified_ms
            && now.device == before.device && now.file == before.file)
            continue;
        const QString name = QFileInfo(before.path).fileName();
        return QStringLiteral("File sumber berubah saat export: ") + (name.isEmpty() ? before.path : name);
    }
    return std::nullopt;
}
