/*
 * Turns a list of clips and sound choices into FFmpeg argument lists that write one joined MP4.
 * build_ffmpeg_command gathers the inputs, adds a first command that merges the replacement tracks
 * when there are some, then hands over to one of two builders: a filter graph that re-encodes the
 * clips to a common canvas, or the concat demuxer with the picture copied. Nothing is run here, so
 * the list files named in the options must exist before the commands start. The resolution helpers
 * feed the choice between the two routes.
 */
#include "core/command_builder.h"

#include "core/number_format.h"
#include "core/user_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <climits>

namespace {


const QString DEFAULT_ENCODER = QStringLiteral("libx264");

// A whole decimal number, read leniently: blanks around it and one
// leading sign allowed, ASCII digits only.
bool _parse_whole_number(const QString &text, qlonglong *out)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    // Blank text or a lone sign has no digits to convert.
    if (i == t.size())
        return false;
    for (int j = i; j < t.size(); ++j) {
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // Only a sign and ASCII digits can reach this point, so the conversion fails only when the
    // value does not fit in 64 bits. `out` is left untouched on every failure.
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = value;
    return true;
}

// Never goes below 0.05 s, so that a clip with an unknown or zero duration still yields a few
// frames instead of an empty trim range.
QString _fmt_dur(double seconds)
{
    return format_three_decimals(std::max(0.05, seconds));
}

// Translates a quality tier into the switches of each encoder, where a lower number means a better
// picture and a larger file. With libx264, Balanced and Small Size share the "veryfast" preset and
// differ only in -crf, 22 against 24.
QStringList _quality_args(const QString &encoder, const QString &quality)
{
    // 0 = High Quality, 1 = Balanced (also any unknown tier), 2 = Small Size
    const int tier = quality == QUALITY_HIGH ? 0 : (quality == QUALITY_SMALL ? 2 : 1);
    if (encoder == QLatin1String("libx264")) {
        static const char *const presets[] = {"medium", "veryfast", "veryfast"};
        static const char *const crf[] = {"20", "22", "24"};
        return {"-preset", presets[tier], "-crf", crf[tier]};
    }
    if (encoder == QLatin1String("h264_qsv")) {
        static const char *const presets[] = {"medium", "fast", "veryfast"};
        static const char *const q[] = {"18", "23", "28"};
        return {"-preset", presets[tier], "-global_quality", q[tier]};
    }
    if (encoder == QLatin1String("h264_amf")) {
        static const char *const qualities[] = {"quality", "balanced", "speed"};
        static const char *const qp[] = {"18", "22", "26"};
        return {"-quality", qualities[tier], "-rc", "cqp", "-qp_i", qp[tier], "-qp_p", qp[tier]};
    }
    // h264_nvenc and any other name
    static const char *const presets[] = {"slow", "medium", "fast"};
    static const char *const cq[] = {"18", "22", "26"};
    return {"-preset", presets[tier], "-cq", cq[tier]};
}

QStringList _video_encode_args(const QString &encoder, const QString &quality)
{
    QStringList args{"-c:v", encoder};
    args += _quality_args(encoder, quality);
    // libx264 keeps the canvas filter's yuv420p on its own; hardware encoders may
    // otherwise pick a format that players cannot decode.
    if (encoder != QLatin1String("libx264"))
        args += {"-pix_fmt", "yuv420p"};
    return args;
}

// Paths compared the way Windows compares them: letter case ignored, either slash,
// "." and ".." resolved against the current folder.
QString _path_key(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Works on the text alone: the file need not exist and symbolic links are not followed. The
    // result serves for lookups only, and commands get the path as it was given.
    return QDir::cleanPath(QDir::current().absoluteFilePath(p)).toCaseFolded();
}

// Appends and never replaces: "trip.mov" becomes "trip.mov.mp4", while "trip.MP4" stays as it is.
// The adjusted name is found only as the last argument of the finished command.
QString _with_mp4_suffix(const QString &output_path)
{
    if (output_path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return output_path;
    return output_path + QStringLiteral(".mp4");
}

// Returns graph text that ends in [aout]. `main_label` comes with its brackets, whereas `bg_input`
// is a bare input number. Both sounds are brought to one format and set to their volume before
// amix, and "duration=first" lets the main sound decide how long the mix lasts.
QString _mix_chain(const QString &main_label, const QString &main_volume, int bg_input,
                   const QString &bg_volume)
{
    return main_label + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + main_volume
           + QStringLiteral("[amain];[%1:a]").arg(bg_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
           + bg_volume + QStringLiteral("[abs];[amain][abs]amix=inputs=2:duration=first:dropout_transition=2,")
           + AUDIO_NORMALIZE_FILTER + QStringLiteral("[aout]");
}

// The sound choices in the form both command builders use. Volumes are factors written as text, so
// 30 percent arrives as 0.3.
struct SoundInputs {
    QString joined_audio;               // empty: no joined replacement audio
    QString backsound;                  // empty: no background music
    QString main_volume;
    QString bg_volume;
};

// Builds one command that decodes the clips, brings them to the same size, frame rate and sound
// format, and joins them with the concat filter. The graph refers to inputs by number, so the
// order of the -i arguments and the numbers counted here must stay in step.
QStringList _normalize_command(const JoinCommandOptions &o, const QStringList &inputs, const SoundInputs &s)
{
    const QString encoder = o.encoder.isEmpty() ? DEFAULT_ENCODER : o.encoder;
    const ScaleSpec size = quality_scale_spec(o.quality);
    const QString canvas = multi_video_scale_filter(size.width, size.height, size.fps);
    const int n = int(inputs.size());
    const bool keep_clip_sound = !o.replace_audio;

    QStringList args{o.ffmpeg_path, "-y", "-fflags", "+genpts"};
    for (const QString &path : inputs)
        args += {"-i", path};
    // Extra inputs are numbered after the clips, and -1 marks an absent one. With three clips,
    // joined audio and music, the clips are 0 to 2, the joined audio is 3 and the music is 4.
    int next_input = n;
    int joined_input = -1;
    int bg_input = -1;
    if (!s.joined_audio.isEmpty()) {
        joined_input = next_input++;
        // -stream_loop is an input option: it applies to the -i that follows it, so the two must
        // stay together.
        args += {"-stream_loop", "-1", "-i", s.joined_audio};
    }
    if (!s.backsound.isEmpty()) {
        bg_input = next_input++;
        args += {"-stream_loop", "-1", "-i", s.backsound};
    }

    // Clip details are found by path and not by position, because `video_paths` may order or
    // repeat the clips differently from `videos`. The first record wins when a path occurs twice.
    // The pointers stay valid because `o.videos` is not changed here.
    QHash<QString, const VideoItem *> records;
    for (const VideoItem &item : o.videos) {
        const QString key = _path_key(item.path);
        if (!records.contains(key))
            records.insert(key, &item);
    }

    QStringList chains;
    QString join_labels;
    for (int i = 0; i < n; ++i) {
        const VideoItem *record = records.value(_path_key(inputs[i]), nullptr);
        // A clip without a matching record is assumed to last one second and to have sound.
        const QString d = _fmt_dur(record ? record->duration : 1.0);
        // After the cut, setpts restarts the clip's clock at zero, as the concat filter expects of
        // each segment.
        chains << QStringLiteral("[%1:v]").arg(i) + canvas
                      + QStringLiteral(",trim=0:%1,setpts=PTS-STARTPTS[v%2]").arg(d).arg(i);
        // concat reads its inputs segment by segment, picture before sound, so two clips must give
        // [v0][a0][v1][a1].
        join_labels += QStringLiteral("[v%1]").arg(i);
        // With a=1, concat demands a sound stream from each segment; a clip without sound
        // therefore gets generated silence of the same length.
        if (keep_clip_sound) {
            // Pad or cut each clip's sound to exactly the clip's length so picture and
            // sound stay aligned across every join.
            if (!record || record->has_audio)
                chains << QStringLiteral("[%1:a]").arg(i) + AUDIO_NORMALIZE_FILTER
                              + QStringLiteral(",apad=whole_dur=%1,atrim=0:%1,asetpts=PTS-STARTPTS[a%2]")
                                    .arg(d)
                                    .arg(i);
            else
                chains << QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=44100,"
                                         "atrim=0:%1,asetpts=PTS-STARTPTS[a%2]")
                              .arg(d)
                              .arg(i);
            join_labels += QStringLiteral("[a%1]").arg(i);
        }
    }
    if (keep_clip_sound)
        chains << join_labels + QStringLiteral("concat=n=%1:v=1:a=1[vcat][acat]").arg(n);
    else
        chains << join_labels + QStringLiteral("concat=n=%1:v=1:a=0[vcat]").arg(n);

    // Picks the one sound that goes to the output. Joined audio exists only when `replace_audio`
    // is set, so its branches never meet an [acat] that would be left unconnected. The label stays
    // empty when the clips' sound is dropped and nothing takes its place, for instance with
    // `replace_audio` set, no tracks and no music; the output then gets -an.
    QString sound_label;
    if (joined_input >= 0 && bg_input >= 0) {
        chains << _mix_chain(QStringLiteral("[%1:a]").arg(joined_input), s.main_volume, bg_input, s.bg_volume);
        sound_label = QStringLiteral("[aout]");
    } else if (joined_input >= 0) {
        chains << QStringLiteral("[%1:a]").arg(joined_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
                      + s.main_volume + QStringLiteral("[aout]");
        sound_label = QStringLiteral("[aout]");
    } else if (bg_input >= 0 && keep_clip_sound) {
        // The clips' own sound at full level under "duration=first": the endlessly looped
        // background music never makes the output longer than the clips.
        chains << QStringLiteral("[acat]volume=1.0[avid];[%1:a]").arg(bg_input) + AUDIO_NORMALIZE_FILTER
                      + QStringLiteral(",volume=") + s.bg_volume
                      + QStringLiteral("[abs];[avid][abs]amix=inputs=2:duration=first:dropout_transition=2,")
                      + AUDIO_NORMALIZE_FILTER + QStringLiteral("[aout]");
        sound_label = QStringLiteral("[aout]");
    } else if (bg_input >= 0) {
        chains << QStringLiteral("[%1:a]").arg(bg_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
                      + s.bg_volume + QStringLiteral("[aout]");
        sound_label = QStringLiteral("[aout]");
    } else if (keep_clip_sound) {
        sound_label = QStringLiteral("[acat]");
    }

    args += {"-filter_complex", chains.join(QLatin1Char(';')), "-map", "[vcat]"};
    if (!sound_label.isEmpty())
        args += {"-map", sound_label, "-c:a", "aac", "-b:a", "192k"};
    else
        args += QStringLiteral("-an");
    args += _video_encode_args(encoder, o.quality);
    // Moves the MP4 index to the front, so playback can begin before the whole file has been
    // loaded.
    args += {"-movflags", "+faststart"};
    if (o.target_duration > 0)
        args += {"-t", format_shortest_decimal(o.target_duration)};
    // The output name must come last, since FFmpeg applies the options before it to that file.
    args += _with_mp4_suffix(o.output_path);
    return args;
}

// An empty list means nothing is known about the clips, so it does not count as silent; none_of
// alone would return true for it.
bool _none_has_sound(const QList<VideoItem> &videos)
{
    return !videos.isEmpty()
           && std::none_of(videos.cbegin(), videos.cend(), [](const VideoItem &item) { return item.has_audio; });
}

// Builds the command that copies the picture. The clips arrive as input 0 through the list file,
// so the paths gathered by the caller are not used. Joined audio is input 1, and music is input 2
// beside it or input 1 when alone. The caller comes here only when `videos` holds at most one
// item.
QStringList _concat_demuxer_command(const JoinCommandOptions &o, const SoundInputs &s)
{
    // "-safe 0" makes the demuxer accept the absolute paths that write_concat_list puts in the
    // list.
    QStringList args{o.ffmpeg_path, "-y", "-f", "concat", "-safe", "0", "-i", o.video_list_path};
    const bool joined = !s.joined_audio.isEmpty();
    const bool bg = !s.backsound.isEmpty();
    if (joined && bg) {
        args += {"-stream_loop", "-1", "-i", s.joined_audio, "-stream_loop", "-1", "-i", s.backsound,
                 "-filter_complex", _mix_chain(QStringLiteral("[1:a]"), s.main_volume, 2, s.bg_volume),
                 "-map", "0:v:0", "-map", "[aout]"};
    } else if (joined) {
        args += {"-stream_loop", "-1", "-i", s.joined_audio, "-filter_complex",
                 QStringLiteral("[1:a]") + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + s.main_volume
                     + QStringLiteral("[aout]"),
                 "-map", "0:v:0", "-map", "[aout]"};
    } else if (bg && _none_has_sound(o.videos)) {
        // Clips without sound: the music becomes the sound (there is nothing to mix it under).
        args += {"-stream_loop", "-1", "-i", s.backsound, "-filter_complex",
                 QStringLiteral("[1:a]") + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + s.bg_volume
                     + QStringLiteral("[aout]"),
                 "-map", "0:v:0", "-map", "[aout]"};
    } else if (bg) {
        // Reached when the clip has sound or no clip details are given, so the graph counts on
        // input 0 having a sound stream. That sound comes first in amix, which makes it set the
        // length against the endlessly looped music.
        args += {"-stream_loop", "-1", "-i", s.backsound, "-filter_complex",
                 QStringLiteral("[0:a]") + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=1.0[avid];[1:a]") + AUDIO_NORMALIZE_FILTER
                     + QStringLiteral(",volume=") + s.bg_volume
                     + QStringLiteral("[abs];[avid][abs]amix=inputs=2:duration=first:dropout_transition=2,")
                     + AUDIO_NORMALIZE_FILTER + QStringLiteral("[aout]"),
                 "-map", "0:v:0", "-map", "[aout]"};
    } else if (o.mute_audio_asli) {
        // Naming only the picture stream leaves the sound out; without any -map FFmpeg would pick
        // a sound stream by itself.
        args += {"-map", "0:v:0"};
    }

    // Sound that went through a filter cannot be stream-copied, so it is encoded to AAC while the
    // picture is still copied.
    if (joined || bg)
        args += {"-c:v", "copy", "-c:a", "aac", "-b:a", "192k"};
    else if (o.mute_audio_asli)
        args += {"-c:v", "copy"};
    else
        args += {"-c", "copy"};
    if (o.target_duration > 0)
        args += {"-t", format_shortest_decimal(o.target_duration)};
    args += _with_mp4_suffix(o.output_path);
    return args;
}

} // namespace

int parse_hhmmss(const QString &value)
{
    const QStringList parts = value.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        throw UserError(QStringLiteral("Format durasi harus HH:MM:SS"));
    qlonglong numbers[3];
    for (int i = 0; i < 3; ++i) {
        // Blanks and a plus sign are tolerated in each part: "+1: 02 :3" is read like "01:02:03"
        // and gives 3723.
        if (!_parse_whole_number(parts[i], &numbers[i]))
            throw UserError(QStringLiteral("Durasi harus berupa angka bulat: \"%1\"").arg(parts[i].trimmed()));
    }
    const qlonglong h = numbers[0], m = numbers[1], s = numbers[2];
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
        throw UserError(QStringLiteral("Durasi tidak valid"));
    // Hours have no limit of their own, but the total must fit the seconds counter.
    if (h > (INT_MAX - 59 * 60 - 59) / 3600)
        throw UserError(QStringLiteral("Durasi tidak valid"));
    // The sum is formed in 64 bits and then narrowed. The largest accepted text, 596522:59:59,
    // gives 2147482799, which still fits in an int.
    return int(h * 3600 + m * 60 + s);
}

void write_concat_list(const QStringList &paths, const QString &list_path, const QString &duration_text)
{
    // The list holds one entry per line: a line break inside a name would end the entry
    // early and let the rest of the name be read as concat-demuxer directives.
    for (const QString &path : paths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            // A path that ends in a slash has no file name; the message then shows the whole path.
            const QString name = QFileInfo(path).fileName();
            throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1")
                                .arg(name.isEmpty() ? path : name));
        }
    }

    QStringList lines;
    lines.reserve(paths.size());
    for (const QString &path : paths) {
        QString p = path;
#ifdef Q_OS_WIN
        p = QDir::fromNativeSeparators(p);
#endif
        // The demuxer resolves relative entries against the folder of the list file, not the
        // current folder, so each path is made absolute first.
        QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(p));
        absolute.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // FFmpeg's quoting: close the quote, an escaped quote, reopen the quote.
        absolute.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        // A file it's.mp4 in /a becomes: file '/a/it'\''s.mp4'
        lines << QStringLiteral("file '") + absolute + QLatin1Char('\'');
        if (!duration_text.isEmpty())
            lines << QStringLiteral("duration ") + duration_text;
    }

    // QSaveFile: the earlier list stays whole until the new one is completely written.
    QSaveFile file(list_path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
    const QByteArray data = lines.join(QLatin1Char('\n')).toUtf8();
    // The order matters: commit() puts the new file in place of the old one, and a short write
    // skips it, so an incomplete list never replaces the earlier one.
    if (file.write(data) != data.size() || !file.commit())
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
}

// Any unknown text gets the 1280x720 canvas, just as _quality_args treats it as Balanced. A new
// tier has to be added in both functions.
ScaleSpec quality_scale_spec(const QString &quality)
{
    if (quality == QUALITY_SMALL)
        return {854, 480, 24};
    if (quality == QUALITY_HIGH)
        return {1920, 1080, 30};
    return {1280, 720, 30};
}

// Fits the picture inside the canvas without distortion and centres it between bars: 1440x1080 on
// a 1280x720 canvas becomes 960x720 with 160 pixels on either side. Equal size, pixel shape and
// pixel format are what allow the concat filter to join different clips.
QString multi_video_scale_filter(int width, int height, int fps)
{
    // arg() fills the lowest-numbered placeholder first, so the width goes to each %1 even though
    // %3 stands first in the text.
    return QStringLiteral("fps=%3,scale=%1:%2:force_original_aspect_ratio=decrease,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p")
        .arg(width)
        .arg(height)
        .arg(fps);
}

// Splits at the first "x" of either case, so "1920 X 1080" gives 1920 and 1080. In "1920x1080x2"
// the second part is not a number, and the result is empty.
std::optional<std::pair<int, int>> parse_resolution(const QString &resolution)
{
    const QString lower = resolution.toLower();
    const int x = lower.indexOf(QLatin1Char('x'));
    if (lower.isEmpty() || x < 0)
        return std::nullopt;
    qlonglong w = 0, h = 0;
    if (!_parse_whole_number(lower.left(x), &w) || !_parse_whole_number(lower.mid(x + 1), &h))
        return std::nullopt;
    // Checked before narrowing, so a value too large for int is refused and not wrapped.
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return std::nullopt;
    return std::make_pair(int(w), int(h));
}

// Tells whether the clips differ in size. A resolution that cannot be read counts as different,
// since equality cannot be shown; a single clip has nothing to differ from, even when its own is
// unreadable.
bool videos_need_normalize(const QList<VideoItem> &videos)
{
    if (videos.size() <= 1)
        return false;
    QSet<QPair<int, int>> sizes;
    for (const VideoItem &item : videos) {
        const auto size = parse_resolution(item.resolution);
        if (!size)
            return true;
        sizes.insert(qMakePair(size->first, size->second));
    }
    return sizes.size() > 1;
}

bool videos_unsafe_for_stream_copy(const QList<VideoItem> &videos)
{
    // Stream-copying several clips through the concat demuxer often freezes the picture
    // after the first clip while the sound runs on.
    return videos.size() > 1;
}

// In effect, only a list of at most one clip outside the encoder mode avoids re-encoding.
bool join_reencodes(const QList<VideoItem> &videos, const QString &mode_proses)
{
    return mode_proses == MODE_ENCODE || videos_unsafe_for_stream_copy(videos) || videos_need_normalize(videos);
}

FFmpegJob FfmpegCommandResult::commands() const
{
    FFmpegJob job;
    if (audio_join)
        job << *audio_join;
    // Must follow the audio join, because `main` reads the file which that command writes.
    job << main;
    return job;
}

FfmpegCommandResult build_ffmpeg_command(const JoinCommandOptions &options)
{
    QStringList inputs;
    // This order matters to the re-encoding route only; the other route takes its clips from the
    // list file.
    if (options.video_paths && !options.video_paths->isEmpty()) {
        inputs = *options.video_paths;
    } else {
        for (const VideoItem &item : options.videos)
            inputs << item.path;
    }

    FfmpegCommandResult result;
    SoundInputs sound;
    if (options.replace_audio && !options.audios.isEmpty()) {
        sound.joined_audio = QFileInfo(options.audio_list_path).dir().filePath(QStringLiteral("combined_audio.m4a"));
        result.temp_files << sound.joined_audio;
        // Merges the tracks into one file that the main command can loop as a single input; -vn
        // keeps embedded cover pictures out of it.
        result.audio_join = FFmpegCommand{options.ffmpeg_path, "-y", "-fflags", "+genpts", "-f", "concat", "-safe", "0",
                                 "-i", options.audio_list_path, "-vn", "-c:a", "aac", "-b:a", "192k",
                                 sound.joined_audio};
    }
    if (options.backsound_path)
        sound.backsound = *options.backsound_path;
    // Percentages are limited first and then turned into factors: a `volume_baru` of 250 counts as
    // 200 and gives 2.
    sound.main_volume = format_shortest_decimal(std::clamp(options.volume_baru, 0, 200) / 100.0);
    sound.bg_volume = format_shortest_decimal(std::clamp(options.backsound_volume, 0, 150) / 100.0);

    // `force_normalize` can only add re-encoding; leaving it false does not prevent it.
    const bool normalize = options.force_normalize || join_reencodes(options.videos, options.mode_proses);
    result.main = normalize ? _normalize_command(options, inputs, sound) : _concat_demuxer_command(options, sound);
    return result;
}
