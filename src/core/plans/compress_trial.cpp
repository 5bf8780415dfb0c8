/*
 * Measures how large a compression would come out by encoding short stretches of the source and
 * scaling up the packet sizes. measure_compress_size drives it: it picks the stretches, builds the
 * real job command once, rewrites that command per stretch, runs it, and adds the listing to one
 * shared TrialPackets. When all stretches have succeeded, those totals are scaled to the full
 * picture and sound lengths; one failure or a cancel gives no estimate at all. The last functions
 * compare an estimate or a finished size with the source and word the result for the user.
 */
#include "core/plans/compress_trial.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "core/base/child_process.h"
#include "core/plans/compress_engine.h"
#include "core/plans/conversion_jobs.h"
#include "core/base/number_format.h"
#include "core/base/win_subprocess.h"

namespace {

// Fixed notation with three decimals and a dot in any locale, as FFmpeg expects: 11.75 gives
// "11.750". A negative time becomes "0.000".
QString seconds_text(double seconds)
{
    return QString::number(std::max(0.0, seconds), 'f', 3);
}

// MP4 keeps a size, a time and an offset entry per packet, and a fixed head.
constexpr double INDEX_BYTES_PER_PACKET = 12.0;
// Added once per result, so even a very short video has some container overhead in its estimate.
constexpr double INDEX_FIXED_BYTES = 1024.0;

} // namespace

QList<TrialSpan> compress_trial_spans(double duration, int count, double length)
{
    // Written as "not greater than zero" so that a NaN length is turned away too, which a plain
    // "<= 0" would let through.
    if (!(duration > 0.0) || count <= 0 || !(length > 0.0))
        return {};
    // With the defaults the limit is 4 * 1.5 * 1.5 = 9 s. Up to there, separate stretches would
    // cover most of the video anyway, so one span takes it whole.
    if (duration <= count * length * 1.5)
        return {TrialSpan{0.0, duration}};
    QList<TrialSpan> spans;
    for (int i = 0; i < count; ++i) {
        // Middle of the i-th equal part. For 100 s and four stretches the centres are 12.5, 37.5,
        // 62.5 and 87.5, so the starts are 11.75, 36.75, 61.75 and 86.75.
        const double centre = (i + 0.5) * duration / count;
        // The upper bound cannot fall below the lower one, which std::clamp requires: the test
        // above has already returned for any duration not longer than the stretches together.
        const double start = std::clamp(centre - length / 2.0, 0.0, duration - length);
        spans << TrialSpan{start, length};
    }
    return spans;
}

FFmpegCommand build_compress_trial_command(const FFmpegCommand &job_command, const TrialSpan &span)
{
    // Needs at least the program and an output name, since the first and last elements are treated
    // as exactly those. An empty command is the answer otherwise.
    if (job_command.size() < 2)
        return {};
    // Input options first: "-ss" before "-i" seeks to the key frame before the stretch and
    // decodes from there, so a stretch late in a long video costs no more than an early one.
    FFmpegCommand cmd{job_command.first(), QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                      QStringLiteral("-v"),  QStringLiteral("error"),      QStringLiteral("-ss"),
                      seconds_text(span.start), QStringLiteral("-t"),      seconds_text(span.length)};
    // The job's arguments without its output: the file name, "-y", its progress report and
    // MP4's moving of the index, none of which changes a packet.
    const int last = job_command.size() - 1;
    // Starts after the program, already placed, and stops before the output name. The rest keeps
    // its order, so the job's own "-i" lands behind the seek and length options, which therefore
    // apply to the input.
    for (int i = 1; i < last; ++i) {
        const QString &arg = job_command.at(i);
        if (arg == QLatin1String("-y") || arg == QLatin1String("-nostats"))
            continue;
        // These options carry a value, so both go; dropping the option alone would leave its value
        // behind as a stray output name. The bound keeps the skip from running into the output
        // name.
        if ((arg == QLatin1String("-progress") || arg == QLatin1String("-movflags")) && i + 1 < last) {
            ++i;
            continue;
        }
        cmd << arg;
    }
    // framecrc lists every packet with its size and flags, and writes nothing else.
    cmd << QStringLiteral("-f") << QStringLiteral("framecrc") << QStringLiteral("-");
    return cmd;
}

bool add_trial_listing(TrialPackets &into, const QByteArray &listing, double span_seconds)
{
    // Counted apart from the totals and merged at the end, so a listing that is refused leaves
    // `into` as it was.
    TrialPackets span;
    bool first_picture = true;
    for (const QByteArray &raw : listing.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // "stream, dts, pts, duration, size, crc[, F=flags][, S=side data…]"
        const QList<QByteArray> fields = line.split(',');
        // The size is the fifth field, so a shorter line cannot be counted. Flags and side data
        // behind it are ignored.
        if (fields.size() < 5)
            continue;
        bool stream_ok = false;
        bool size_ok = false;
        const int stream = fields.at(0).trimmed().toInt(&stream_ok);
        const qint64 size = fields.at(4).trimmed().toLongLong(&size_ok);
        if (!stream_ok || !size_ok || size < 0)
            continue;
        // The opening picture is kept apart because it is a key frame forced by the cut. Picture
        // packets of 50000, 3000 and 2000 bytes give 50000 in first_key_bytes and 5000 over two
        // packets in video_bytes. Any stream other than 0 counts as sound.
        if (stream == 0) {
            if (first_picture)
                span.first_key_bytes += size;
            else {
                span.video_bytes += size;
                ++span.video_packets;
            }
            first_picture = false;
        } else {
            span.audio_bytes += size;
            ++span.audio_packets;
        }
    }
    // Still true means no picture packet was met, even if sound was; such a stretch says nothing
    // about the picture's size.
    if (first_picture)
        return false;
    into.spans += 1;
    into.seconds += span_seconds;
    into.first_key_bytes += span.first_key_bytes;
    into.video_bytes += span.video_bytes;
    into.video_packets += span.video_packets;
    into.audio_bytes += span.audio_bytes;
    into.audio_packets += span.audio_packets;
    return true;
}

double trial_estimate_bytes(const TrialPackets &packets, double duration, double sound_duration)
{
    // Guards the divisions by spans and seconds below.
    if (packets.spans <= 0 || !(packets.seconds > 0.0) || !(duration > 0.0))
        return 0.0;
    // Each stretch had to open with a key frame, which a full-length encode makes only once per
    // key frame distance; counting them at the stretches' rate would overstate a still,
    // clean picture most, where a key frame costs many times a predicted one.
    const double frames = double(packets.video_packets + packets.spans) / packets.seconds * duration;
    // With 4 stretches, 6 s, 176 further packets and a 100 s video, frames is 180 / 6 * 100 = 3000
    // and keys is 3000 / 250 = 12. Scaling the stretches' own key frames would have given about
    // 67.
    const double keys = std::max(1.0, std::ceil(frames / TRIAL_KEYFRAME_INTERVAL));
    const double key_bytes = double(packets.first_key_bytes) / packets.spans;
    // Stretches of a single picture each leave no predicted packet to average, so the key frame
    // size stands in and a division by zero is avoided.
    const double predicted_bytes =
        packets.video_packets > 0 ? double(packets.video_bytes) / double(packets.video_packets) : key_bytes;
    // At 50000 bytes per key frame and 5000 per predicted one, the example gives 12 * 50000 + 2988
    // * 5000 = 15,540,000 bytes. The min and max keep the two counts from exceeding the frames or
    // going negative when there are very few.
    const double video = key_bytes * std::min(keys, frames) + predicted_bytes * std::max(0.0, frames - keys);
    const double sound_seconds = std::max(0.0, sound_duration);
    // Scaled by the sound's own length, which may differ from the picture's; 0 seconds removes
    // both the sound bytes and their index entries.
    const double audio = double(packets.audio_bytes) / packets.seconds * sound_seconds;
    const double audio_packets = double(packets.audio_packets) / packets.seconds * sound_seconds;
    return video + audio + INDEX_FIXED_BYTES + INDEX_BYTES_PER_PACKET * (frames + audio_packets);
}

namespace {

// The packet listing of one stretch, or nothing.
std::optional<QByteArray> run_trial_span(const FFmpegCommand &cmd, const std::function<bool()> &cancelled,
                                         int timeout_ms)
{
    ChildProcess process;
    apply_process_options(process, no_window_run_options());
    // A trial runs while the user looks at the page: it must not make the window stutter.
    process.set_lower_priority();
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Started before the process, so the time FFmpeg takes to launch counts towards the stretch's
    // limit.
    QElapsedTimer clock;
    clock.start();
    process.start(cmd.first(), cmd.mid(1));
    if (!process.waitForStarted(std::max(1000, timeout_ms)))
        return std::nullopt;
    QByteArray listing;
    for (;;) {
        // Waits in steps of 100 ms so that cancelling and the time limit are noticed soon, and so
        // the output is emptied while FFmpeg runs.
        const bool ended = process.waitForFinished(100);
        listing += process.readAllStandardOutput();
        process.readAllStandardError();  // kept from filling its pipe; FFmpeg is told to say little
        // waitForFinished also returns false for a process that has already ended, so the state is
        // checked too; without it the loop could run on until the time limit.
        if (ended || process.state() == QProcess::NotRunning)
            break;
        if ((cancelled && cancelled()) || clock.elapsed() > timeout_ms) {
            // Killing is only a request, so the end is awaited, for at most 5 s, before `process`
            // is destroyed.
            process.kill();
            process.waitForFinished(5000);
            return std::nullopt;
        }
    }
    listing += process.readAllStandardOutput();
    // A listing from a failed run may stop halfway and would understate the size, so it is dropped
    // whole.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return listing;
}

} // namespace

std::optional<double> measure_compress_size(const QString &ffmpeg_path, const VideoItem &source,
                                            const QString &profile_key, bool keep_resolution,
                                            const EncoderStatus &encoder_status,
                                            const std::function<bool()> &cancelled, int span_timeout_ms)
{
    if (ffmpeg_path.isEmpty() || !QFileInfo(ffmpeg_path).isFile())
        return std::nullopt;
    // The picture can be shorter than the file, and stretches placed past its end would hold no
    // picture packet; the overall duration serves when the picture's own is not known.
    const double picture_seconds = source.picture_duration > 0.0 ? source.picture_duration : source.duration;
    const QList<TrialSpan> spans = compress_trial_spans(picture_seconds);
    if (spans.isEmpty())
        return std::nullopt;
    const auto [width, height] = resolution_size(source.resolution);
    // The output name is never written: the trial replaces it with its listing.
    const FFmpegCommand job = build_compress_command(ffmpeg_path, source.path, QStringLiteral("-"), profile_key,
                                                     keep_resolution, width, height, encoder_status, true,
                                                     source.chosen_sound_track)
                                  .first;
    TrialPackets packets;
    for (const TrialSpan &span : spans) {
        // Asked here as well as inside the run, so a cancel between two stretches does not start
        // another FFmpeg.
        if (cancelled && cancelled())
            return std::nullopt;
        const std::optional<QByteArray> listing =
            run_trial_span(build_compress_trial_command(job, span), cancelled, span_timeout_ms);
        // The requested length is what gets added to the measured seconds, not a length read from
        // the listing.
        if (!listing || !add_trial_listing(packets, *listing, span.length))
            return std::nullopt;
    }
    const double sound_seconds =
        source.has_audio ? (source.sound_duration > 0.0 ? source.sound_duration : source.duration) : 0.0;
    const double bytes = trial_estimate_bytes(packets, picture_seconds, sound_seconds);
    // Zero means nothing was measured; it becomes "no estimate" so that callers do not show it as
    // a size.
    if (!(bytes > 0.0))
        return std::nullopt;
    return bytes;
}

bool compress_would_grow(double estimate_bytes, qint64 source_bytes)
{
    // An equal size is not growth, and an unknown source size (0) gives false, so no warning rests
    // on it.
    return source_bytes > 0 && estimate_bytes > double(source_bytes);
}

QString compress_growth_text(qint64 source_bytes, qint64 output_bytes)
{
    if (source_bytes <= 0 || output_bytes <= source_bytes)
        return QString();
    return QStringLiteral("\u26A0\uFE0F Hasil lebih besar %1 dari file asli. File asli tetap utuh; "
                          "pakai \"Small Size\" atau simpan file asli saja.")
        .arg(format_size(output_bytes - source_bytes));
}

QString estimate_bytes_text(double bytes)
{
    // MiB despite the "MB" label: 40,789,606 bytes gives "~38.9 MB". The floor keeps a tiny result
    // from reading "~0.0 MB".
    return QStringLiteral("~") + format_fixed(std::max(0.1, bytes / 1048576.0), 1) + QStringLiteral(" MB");
}

QString compress_growth_warning_text(double estimate_bytes, qint64 source_bytes, const QString &profile_key,
                                     std::optional<double> small_estimate_bytes)
{
    // An unknown key falls back to the default profile, so the text has a label to show.
    const CompressProfile profile = PROFILE_MAP.value(profile_key, PROFILE_MAP.value(DEFAULT_PROFILE_KEY));
    QString text = QStringLiteral("Perkiraan hasil \"%1\" (%2) lebih besar dari file asli (%3): video ini sudah "
                                  "padat, dan profil ini justru memperbesar file.")
                       .arg(profile.label, estimate_bytes_text(estimate_bytes), format_size(source_bytes));
    const QString small_label = PROFILE_MAP.value(QStringLiteral("small")).label;
    // Tested first because there is no smaller profile to suggest. The other endings depend on the
    // small estimate: it grows too, it does not grow and is quoted, or it is not known and the
    // profile is merely suggested.
    if (profile.key == QLatin1String("small")) {
        text += QStringLiteral("\nSebaiknya simpan file asli.");
    } else if (small_estimate_bytes && compress_would_grow(*small_estimate_bytes, source_bytes)) {
        text += QStringLiteral("\nBahkan \"%1\" (%2) tidak memperkecil file ini; sebaiknya simpan file asli.")
                    .arg(small_label, estimate_bytes_text(*small_estimate_bytes));
    } else if (small_estimate_bytes) {
        text += QStringLiteral("\n\"%1\" diperkirakan %2.").arg(small_label, estimate_bytes_text(*small_estimate_bytes));
    } else {
        text += QStringLiteral("\nPakai \"%1\" untuk file yang lebih kecil, atau simpan file asli.").arg(small_label);
    }
    return text;
}
