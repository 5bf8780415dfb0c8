#include "core/plans/command_builder.h"

#include "core/base/concat_list_text.h"
#include "core/base/number_format.h"
#include "core/plans/sound_block.h"
#include "core/base/user_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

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
    if (i == t.size())
        return false;
    for (int j = i; j < t.size(); ++j) {
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = value;
    return true;
}

QStringList _quality_args(const QString &encoder, JoinQuality quality)
{
    const int tier = quality == JoinQuality::High ? 0 : (quality == JoinQuality::Small ? 2 : 1);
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

QStringList _video_encode_args(const QString &encoder, JoinQuality quality)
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
    return QDir::cleanPath(QDir::current().absoluteFilePath(p)).toCaseFolded();
}

// After two sounds are added at their own volumes: only a peak the sum would clip is brought
// down (no make-up gain, no levelling elsewhere), its look-ahead delay taken back out.
const QString MIX_LIMITER = QStringLiteral("alimiter=limit=0.97:level=0:latency=1");

// amix divides every input by the number of inputs unless told not to: with it, adding music
// made the main sound 6 dB quieter and the music half its set volume.
QString _mix(const QString &main_label, const QString &bg_label)
{
    return main_label + bg_label + QStringLiteral("amix=inputs=2:duration=first:normalize=0,") + MIX_LIMITER
           + QLatin1Char(',') + AUDIO_NORMALIZE_FILTER + QStringLiteral("[aout]");
}

QString _mix_chain(const QString &main_label, const QString &main_volume, int bg_input,
                   const QString &bg_volume)
{
    return main_label + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + main_volume
           + QStringLiteral("[amain];[%1:a]").arg(bg_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
           + bg_volume + QStringLiteral("[abs];") + _mix(QStringLiteral("[amain]"), QStringLiteral("[abs]"));
}

// The clips' own sound at full level with the music under it; "duration=first": the endlessly
// looped music never makes the output longer than the clips.
QString _clip_sound_with_music(const QString &clip_label, int bg_input, const QString &bg_volume)
{
    return clip_label + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=1.0[avid];[%1:a]").arg(bg_input)
           + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + bg_volume + QStringLiteral("[abs];")
           + _mix(QStringLiteral("[avid]"), QStringLiteral("[abs]"));
}

struct SoundInputs {
    QString joined_audio;               // empty: no joined replacement audio
    QString backsound;                  // empty: no background music
    QString main_volume;
    QString bg_volume;
};

// The sound an export writes beside the copied picture list (input 0), as inputs after it, a
// graph that ends in [aout] (or none) and the stream mapped.
struct ExportSound {
    QStringList inputs;
    QString graph;
    QString map;           // empty: no sound
    bool encode = false;   // encoded to AAC; else copied
    int rate = 0;          // samples a second of what is encoded; 0 unknown
};

// A long encoded sound is made ahead in parts side by side (sound_block.h): this share of
// the frames goes to the first part, which reads its inputs from their start, while the others
// also filter all the sound before theirs.
constexpr double FIRST_PART_SHARE = 0.55;

// The command that writes the output from `picture` (FFmpeg, its options and the picture list,
// input 0) and `sound`, cut to `seconds` when above 0. A long encoded sound of known rate is
// made ahead as AAC parts, each by an FFmpeg of its own that reads the same inputs (the
// picture's left unread) and cuts its own frames from the same sound, and the export copies
// them; `tail` goes before the length and the output.
void _finish_export(const JoinCommandOptions &o, const FFmpegCommand &picture, const ExportSound &sound,
                    double seconds, const QStringList &tail, FfmpegCommandResult &result)
{
    FFmpegCommand main = picture;
    const bool parts =
        sound.encode && sound.rate > 0 && seconds >= SOUND_TWO_PARTS_SECONDS && o.sound_processes > 0;
    if (parts) {
        const qint64 samples = qint64(std::ceil(seconds * sound.rate));
        QList<SoundPart> list = split_sound_parts(sound_frames_for(samples), o.sound_processes, FIRST_PART_SHARE);
        const QDir temp(o.temp_dir);
        FFmpegCommand reading = picture;
        // The parts read the picture list only for the sound it may hold.
        reading.insert(reading.lastIndexOf(QStringLiteral("-i")), QStringLiteral("-vn"));
        reading += sound.inputs;
        for (int i = 0; i < list.size(); ++i) {
            SoundPart &part = list[i];
            part.path = temp.filePath(JOIN_SOUND_PART_NAME.arg(i + 1));
            const SoundPartSpan span = sound_part_span(part);
            const QString cut = QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(span.start).arg(span.end);
            FFmpegCommand command = reading;
            if (sound.graph.isEmpty())
                command += {"-map", sound.map, "-af", cut};
            else
                command += {"-filter_complex", sound.graph + QStringLiteral(";[aout]") + cut + QStringLiteral("[apart]"),
                            "-map", "[apart]"};
            command += sound_part_encode_args(part, span.lead);
            result.sound_parts << command;
            result.sound_part_paths << part.path;
            result.temp_files << part.path;
        }
        result.sound_parts_seconds = double(list.first().frames * 1024) / sound.rate;
        result.sound_parts_list_path = temp.filePath(JOIN_SOUND_PARTS_LIST_NAME);
        main += sound_parts_input_args(result.sound_parts_list_path, sound.rate);
        main += {"-map", "0:v:0", "-map", "1:a:0", "-c", "copy"};
    } else {
        main += sound.inputs;
        if (!sound.graph.isEmpty())
            main += {"-filter_complex", sound.graph};
        main += {"-map", "0:v:0"};
        if (!sound.map.isEmpty())
            main += {"-map", sound.map};
        if (sound.map.isEmpty())
            main += {"-c:v", "copy", "-an"};
        else if (sound.encode)
            main += {"-c:v", "copy", "-c:a", "aac", "-b:a", SOUND_AAC_BITRATE};
        else
            main += {"-c", "copy"};
    }
    main += tail;
    if (seconds > 0)
        main += {"-t", format_shortest_decimal(seconds)};
    main += o.output_path;
    result.main = main;
}

// Frames of a clip on the canvas: its length at the tier's rate, at least one.
int _clip_frames(double seconds, int fps)
{
    return std::max(1, int(std::lround(std::max(0.0, seconds) * fps)));
}

// Brings one clip onto the canvas: the picture held on its last frame or cut to exactly
// `frames`, the sound padded with silence or cut to exactly as long, so every pass of the clip
// keeps its sound in step however often it is repeated.
FFmpegCommand _normalize_clip_command(const JoinCommandOptions &o, const QString &encoder, const QString &source,
                                      const VideoItem *record, int frames, const NormalizedClip &clip)
{
    const ScaleSpec size = quality_scale_spec(o.quality);
    const qint64 samples = qint64(frames) * PICTURE_SOUND_RATE / size.fps;
    QString graph = QStringLiteral("[0:v]") + multi_video_scale_filter(size.width, size.height, size.fps)
                    + QStringLiteral(",tpad=stop=-1:stop_mode=clone,trim=end_frame=%1,setpts=PTS-STARTPTS[v]")
                          .arg(frames);
    const bool sound = !clip.sound_path.isEmpty();
    if (sound) {
        // A clip without a matching record is taken to have sound, as before.
        if (!record || record->has_audio)
            graph += QStringLiteral(";[0:a:%1]aformat=sample_fmts=fltp:channel_layouts=stereo,%2,apad,"
                                    "atrim=end_sample=%3,asetpts=PTS-STARTPTS[a]")
                         .arg(record ? record->chosen_sound_track : 0)
                         .arg(sound_alignment_filter(record ? record->sound_offset : 0.0, PICTURE_SOUND_RATE))
                         .arg(samples);
        else
            graph += QStringLiteral(";anullsrc=channel_layout=stereo:sample_rate=%1,atrim=end_sample=%2[a]")
                         .arg(PICTURE_SOUND_RATE)
                         .arg(samples);
    }
    // No B-frames: every clip then starts and ends on exactly its own frames when the passes
    // are copied one after another.
    FFmpegCommand cmd{o.ffmpeg_path, "-y", "-i", source, "-filter_complex", graph, "-map", "[v]"};
    cmd += _video_encode_args(encoder, o.quality);
    cmd += {"-bf", "0", clip.picture_path};
    if (sound)
        cmd += {"-map", "[a]", "-c:a", "pcm_s16le", clip.sound_path};
    return cmd;
}

// A re-encoded join: each distinct clip onto the canvas once, then the passes copied through a
// list and cut to the target. The command that writes the output no longer grows with the
// target (one line per pass in a list instead of one input and one filter chain per pass).
void _reencoded_join(const JoinCommandOptions &o, const SoundInputs &s, FfmpegCommandResult &result)
{
    const QString encoder = o.encoder.isEmpty() ? DEFAULT_ENCODER : o.encoder;
    const ScaleSpec size = quality_scale_spec(o.quality);
    const bool keep_clip_sound = !o.replace_audio;
    const QDir temp(o.temp_dir);

    QList<VideoItem> sequence = o.videos;
    if (sequence.isEmpty() && o.video_paths) {
        // Paths without records: each is taken to last one second and to have sound.
        for (const QString &path : *o.video_paths) {
            VideoItem item;
            item.path = path;
            item.name = path;
            item.duration = 1.0;
            item.has_audio = true;
            sequence << item;
        }
    }

    QHash<QString, int> clip_of_path;
    QList<int> round;   // the sequence as indexes into result.clips
    int round_frames = 0;
    for (const VideoItem &item : qAsConst(sequence)) {
        const QString key = _path_key(item.path);
        int index = clip_of_path.value(key, -1);
        if (index < 0) {
            index = int(result.clips.size());
            clip_of_path.insert(key, index);
            NormalizedClip clip;
            clip.source = item.path;
            clip.frames = _clip_frames(item.duration, size.fps);
            clip.picture_path = temp.filePath(QStringLiteral("join_clip_%1.mp4").arg(index + 1));
            if (keep_clip_sound)
                clip.sound_path = temp.filePath(QStringLiteral("join_clip_%1.wav").arg(index + 1));
            clip.command = _normalize_clip_command(o, encoder, item.path, &item, clip.frames, clip);
            result.temp_files << clip.picture_path;
            if (keep_clip_sound)
                result.temp_files << clip.sound_path;
            result.clips << clip;
        }
        round << index;
        round_frames += result.clips.at(index).frames;
    }

    result.round_seconds = double(round_frames) / size.fps;
    result.repeat = join_repeat_count(o.target_duration, result.round_seconds);
    const qint64 round_samples = qint64(round_frames) * (PICTURE_SOUND_RATE / size.fps);
    const bool block = keep_clip_sound && s.joined_audio.isEmpty() && s.backsound.isEmpty()
                       && sound_block_pays(round_samples, o.target_duration);
    for (int r = 0; r < result.repeat; ++r) {
        for (int index : qAsConst(round)) {
            result.video_list_entries << result.clips.at(index).picture_path;
            if (keep_clip_sound && (!block || r == 0))
                result.sound_list_entries << result.clips.at(index).sound_path;
        }
    }

    if (block) {
        // Nothing is mixed: the sequence's sound repeats as it is, so it is encoded once as a
        // block and copied, as a long loop's sound is.
        const SoundBlock b = sound_block_for(round_samples, o.target_duration);
        result.sound_list_path = temp.filePath(JOIN_SOUND_LIST_NAME);
        result.block_path = temp.filePath(JOIN_SOUND_BLOCK_NAME);
        result.block_list_path = temp.filePath(JOIN_SOUND_BLOCK_LIST_NAME);
        result.block_count = b.repeats;
        result.block_seconds = double(b.span) / PICTURE_SOUND_RATE;
        result.temp_files << result.block_path;
        result.sound_block = FFmpegCommand{o.ffmpeg_path, "-y", "-f", "concat", "-safe", "0", "-i",
                                           result.sound_list_path, "-map", "0:a:0", "-af", sound_block_filter(b)}
                             + sound_block_encode_args(b, result.block_path);
        FFmpegCommand args{o.ffmpeg_path, "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0",
                           "-i", o.video_list_path};
        args += sound_block_input_args(result.block_list_path);
        args += {"-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-movflags", "+faststart"};
        if (o.target_duration > 0)
            args += {"-t", format_shortest_decimal(o.target_duration)};
        args += o.output_path;
        result.main = args;
        return;
    }

    // -copyts keeps the list's own timing; -auto_convert 0 spares a useless rewrite of every
    // H.264 packet.
    const FFmpegCommand picture{o.ffmpeg_path, "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0",
                                "-i", o.video_list_path};
    ExportSound sound;
    int next_input = 1;
    int clip_sound_input = -1;
    int joined_input = -1;
    int bg_input = -1;
    if (keep_clip_sound) {
        result.sound_list_path = temp.filePath(JOIN_SOUND_LIST_NAME);
        clip_sound_input = next_input++;
        sound.inputs += {"-f", "concat", "-safe", "0", "-i", result.sound_list_path};
    }
    if (!s.joined_audio.isEmpty()) {
        joined_input = next_input++;
        sound.inputs += {"-stream_loop", "-1", "-i", s.joined_audio};
    }
    if (!s.backsound.isEmpty()) {
        bg_input = next_input++;
        sound.inputs += {"-stream_loop", "-1", "-i", s.backsound};
    }

    if (joined_input >= 0 && bg_input >= 0) {
        sound.graph = _mix_chain(QStringLiteral("[%1:a]").arg(joined_input), s.main_volume, bg_input, s.bg_volume);
    } else if (joined_input >= 0) {
        sound.graph = QStringLiteral("[%1:a]").arg(joined_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
                      + s.main_volume + QStringLiteral("[aout]");
    } else if (bg_input >= 0 && keep_clip_sound) {
        sound.graph = _clip_sound_with_music(QStringLiteral("[%1:a]").arg(clip_sound_input), bg_input, s.bg_volume);
    } else if (bg_input >= 0) {
        sound.graph = QStringLiteral("[%1:a]").arg(bg_input) + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=")
                      + s.bg_volume + QStringLiteral("[aout]");
    } else if (keep_clip_sound) {
        sound.map = QStringLiteral("%1:a:0").arg(clip_sound_input);
        sound.rate = PICTURE_SOUND_RATE;
    }
    if (!sound.graph.isEmpty()) {
        sound.map = QStringLiteral("[aout]");
        sound.rate = MIX_SOUND_RATE;
    }
    sound.encode = !sound.map.isEmpty();
    _finish_export(o, picture, sound, o.target_duration, {"-movflags", "+faststart"}, result);
}

bool _none_has_sound(const QList<VideoItem> &videos)
{
    return !videos.isEmpty()
           && std::none_of(videos.cbegin(), videos.cend(), [](const VideoItem &item) { return item.has_audio; });
}

// The picture's own length of a clip: the next clip follows it there, and its sound is cut to it.
double _picture_seconds(const VideoItem &item)
{
    return item.picture_duration > 0.0 ? std::min(item.picture_duration, item.duration) : item.duration;
}

// The clips' sound of one pass, each clip's sound laid on its picture (late or early as the
// clip has it) and padded or cut to exactly its picture's length: copied sound packets would
// carry each clip's encoder priming and padding into the next clip's time, and the sound would
// slip against the picture at every seam.
FFmpegCommand _pass_sound_command(const JoinCommandOptions &o, const QString &out_path)
{
    FFmpegCommand cmd{o.ffmpeg_path, "-y"};
    QStringList chains;
    QString labels;
    for (int i = 0; i < o.videos.size(); ++i) {
        const VideoItem &clip = o.videos.at(i);
        cmd += {"-i", clip.path};
        const qint64 samples = std::max<qint64>(1, std::llround(_picture_seconds(clip) * PICTURE_SOUND_RATE));
        chains << QStringLiteral("[%1:a:%2]aformat=sample_fmts=fltp:channel_layouts=stereo,%3,apad,"
                                 "atrim=end_sample=%4,asetpts=PTS-STARTPTS[a%1]")
                      .arg(i)
                      .arg(clip.chosen_sound_track)
                      .arg(sound_alignment_filter(clip.sound_offset, PICTURE_SOUND_RATE))
                      .arg(samples);
        labels += QStringLiteral("[a%1]").arg(i);
    }
    cmd += {"-filter_complex",
            chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(o.videos.size()),
            "-map", "[aout]", "-c:a", "flac", out_path};
    return cmd;
}

void _concat_demuxer_export(const JoinCommandOptions &o, const SoundInputs &s, const QString &pass_sound,
                            double list_seconds, FfmpegCommandResult &result)
{
    const int track = o.videos.isEmpty() ? 0 : o.videos.first().chosen_sound_track;
    // PCM from a camera, or any sound MP4 cannot hold, is encoded while the picture is copied.
    const bool encode_sound = std::any_of(o.videos.cbegin(), o.videos.cend(), [](const VideoItem &v) {
        return v.has_audio && v.audio_codec != QLatin1String("-") && !sound_copies_into_mp4(v.audio_codec);
    });
    const FFmpegCommand picture{o.ffmpeg_path, "-y", "-f", "concat", "-safe", "0", "-i", o.video_list_path};
    const bool joined = !s.joined_audio.isEmpty();
    const bool bg = !s.backsound.isEmpty();
    const bool seams = !pass_sound.isEmpty();
    ExportSound sound;
    QString clip_sound = QStringLiteral("[0:a:%1]").arg(track);
    if (seams) {
        sound.inputs += {"-stream_loop", "-1", "-i", pass_sound};
        clip_sound = QStringLiteral("[1:a]");
    }
    const int bg_input = seams ? 2 : 1;
    if (joined && bg) {
        sound.inputs += {"-stream_loop", "-1", "-i", s.joined_audio, "-stream_loop", "-1", "-i", s.backsound};
        sound.graph = _mix_chain(QStringLiteral("[1:a]"), s.main_volume, 2, s.bg_volume);
    } else if (joined) {
        sound.inputs += {"-stream_loop", "-1", "-i", s.joined_audio};
        sound.graph = QStringLiteral("[1:a]") + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + s.main_volume
                      + QStringLiteral("[aout]");
    } else if (bg && _none_has_sound(o.videos)) {
        // Clips without sound: the music becomes the sound (there is nothing to mix it under).
        sound.inputs += {"-stream_loop", "-1", "-i", s.backsound};
        sound.graph = QStringLiteral("[1:a]") + AUDIO_NORMALIZE_FILTER + QStringLiteral(",volume=") + s.bg_volume
                      + QStringLiteral("[aout]");
    } else if (bg) {
        sound.inputs += {"-stream_loop", "-1", "-i", s.backsound};
        sound.graph = _clip_sound_with_music(clip_sound, bg_input, s.bg_volume);
    } else if (!o.mute_audio_asli) {
        // The picture and the one sound track chosen; a camera's timecode or a file's other
        // languages and subtitles would otherwise follow FFmpeg's own pick, or fail MP4.
        sound.map = seams ? QStringLiteral("1:a:0") : QStringLiteral("0:a:%1?").arg(track);
        sound.encode = encode_sound || seams;
        // The pass sound is made at the clips' rate; a clip's own is whatever it is.
        sound.rate = seams ? PICTURE_SOUND_RATE : 0;
    }
    if (!sound.graph.isEmpty()) {
        sound.map = QStringLiteral("[aout]");
        sound.encode = true;
        sound.rate = MIX_SOUND_RATE;
    }
    // The looped pass sound never ends by itself: the list's pictures set the length.
    const double seconds = o.target_duration > 0 ? (seams ? std::min(o.target_duration, list_seconds) : o.target_duration)
                                                 : (seams ? list_seconds : 0.0);
    _finish_export(o, picture, sound, seconds, {}, result);
}

} // namespace

bool picture_copies_into_mp4(const QString &codec)
{
    static const QStringList fits = {QStringLiteral("h264"), QStringLiteral("hevc"), QStringLiteral("mpeg4"),
                                     QStringLiteral("av1"), QStringLiteral("vp9")};
    return fits.contains(codec.toLower());
}

bool sound_copies_into_mp4(const QString &codec)
{
    static const QStringList fits = {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("ac3"),
                                     QStringLiteral("eac3"), QStringLiteral("alac")};
    return fits.contains(codec.toLower());
}

QString tracks_left_out_notice(const VideoItem &clip)
{
    QStringList parts;
    if (clip.sound_tracks > 1) {
        QStringList others = clip.sound_track_names;
        const QString kept = others.value(clip.chosen_sound_track);
        others.removeAt(clip.chosen_sound_track);
        parts << QStringLiteral("%1 punya %2 trek suara: dipakai trek %3, tidak ikut trek %4.")
                     .arg(clip.name)
                     .arg(clip.sound_tracks)
                     .arg(kept, others.join(QStringLiteral(", ")));
    }
    if (clip.subtitle_tracks > 0)
        parts << QStringLiteral("Subtitle %1 (%2 trek) tidak ikut ke MP4 hasil.").arg(clip.name).arg(clip.subtitle_tracks);
    return parts.join(QLatin1Char(' '));
}

QString sound_alignment_filter(double sound_offset, int rate)
{
    QString shift;
    if (std::isfinite(sound_offset) && std::abs(sound_offset) > SOUND_OFFSET_TOLERANCE)
        shift = (sound_offset > 0 ? QStringLiteral("+") : QStringLiteral("-")) + format_fixed(std::abs(sound_offset), 6)
                + QStringLiteral("/TB");
    // Hard compensation from the first millisecond: a soft one would stretch the sound instead.
    return QStringLiteral("asetpts=PTS-STARTPTS%1,aresample=%2:async=1:min_hard_comp=0.001:first_pts=0").arg(shift).arg(rate);
}

int parse_hhmmss(const QString &value)
{
    const QStringList parts = value.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        throw UserError(QStringLiteral("Format durasi harus HH:MM:SS"));
    qlonglong numbers[3];
    for (int i = 0; i < 3; ++i) {
        if (!_parse_whole_number(parts[i], &numbers[i]))
            throw UserError(QStringLiteral("Durasi harus berupa angka bulat: \"%1\"").arg(parts[i].trimmed()));
    }
    const qlonglong h = numbers[0], m = numbers[1], s = numbers[2];
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
        throw UserError(QStringLiteral("Durasi tidak valid"));
    // Hours have no limit of their own, but the total must fit the seconds counter.
    if (h > (INT_MAX - 59 * 60 - 59) / 3600)
        throw UserError(QStringLiteral("Durasi tidak valid"));
    return int(h * 3600 + m * 60 + s);
}

void write_concat_list(const QStringList &paths, const QString &list_path, const QStringList &durations)
{
    // The list holds one entry per line: a line break inside a name would end the entry
    // early and let the rest of the name be read as concat-demuxer directives.
    for (const QString &path : paths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            const QString name = QFileInfo(path).fileName();
            throw UserError(QStringLiteral("Nama file tidak boleh berisi baris baru: %1")
                                .arg(name.isEmpty() ? path : name));
        }
    }

    QList<QByteArray> lines;
    lines.reserve(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        QString p = paths.at(i);
#ifdef Q_OS_WIN
        p = QDir::fromNativeSeparators(p);
#endif
        lines << "file " + concat_list_quoted_path(QDir::cleanPath(QDir::current().absoluteFilePath(p)));
        if (!durations.value(i).isEmpty())
            lines << "duration " + durations.at(i).toUtf8();
    }

    // QSaveFile: the earlier list stays whole until the new one is completely written.
    QSaveFile file(list_path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
    const QByteArray data = lines.join('\n');
    if (file.write(data) != data.size() || !file.commit())
        throw UserError(QStringLiteral("Gagal menulis daftar file %1: %2").arg(list_path, file.errorString()));
}

ScaleSpec quality_scale_spec(JoinQuality quality)
{
    switch (quality) {
    case JoinQuality::Small: return {854, 480, 24};
    case JoinQuality::High: return {1920, 1080, 30};
    case JoinQuality::Balanced: break;
    }
    return {1280, 720, 30};
}

QString multi_video_scale_filter(int width, int height, int fps)
{
    return QStringLiteral("fps=%3,scale=%1:%2:force_original_aspect_ratio=decrease,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p")
        .arg(width)
        .arg(height)
        .arg(fps);
}

std::optional<std::pair<int, int>> parse_resolution(const QString &resolution)
{
    const QString lower = resolution.toLower();
    const int x = lower.indexOf(QLatin1Char('x'));
    if (lower.isEmpty() || x < 0)
        return std::nullopt;
    qlonglong w = 0, h = 0;
    if (!_parse_whole_number(lower.left(x), &w) || !_parse_whole_number(lower.mid(x + 1), &h))
        return std::nullopt;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return std::nullopt;
    return std::make_pair(int(w), int(h));
}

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

std::optional<QString> stream_copy_obstacle(const QList<VideoItem> &videos)
{
    if (videos.size() <= 1)
        return std::nullopt;
    const QStringList &first = videos.first().copy_traits;
    for (const VideoItem &item : videos) {
        // Stream-copying clips whose traits are unknown through the concat demuxer can freeze
        // the picture after the first clip while the sound runs on.
        if (item.copy_traits.size() != COPY_TRAIT_NAMES.size() || first.size() != COPY_TRAIT_NAMES.size())
            return QStringLiteral("beberapa file digabung");
        for (int i = 0; i < COPY_TRAIT_NAMES.size(); ++i)
            if (item.copy_traits.at(i) != first.at(i))
                return COPY_TRAIT_NAMES.at(i) + QStringLiteral(" berbeda");
    }
    return std::nullopt;
}

bool videos_unsafe_for_stream_copy(const QList<VideoItem> &videos)
{
    return stream_copy_obstacle(videos).has_value();
}

int join_repeat_count(double target_duration, double base_duration)
{
    if (!(target_duration > 0.0) || !(base_duration > 0.0))
        return 1;
    // A pass that ends within a microsecond of the target is enough (the concat demuxer counts
    // in microseconds).
    const double count = std::ceil(target_duration / base_duration - 1e-9);
    if (!(count >= 1.0))
        return 1;
    return count >= double(INT_MAX) ? INT_MAX : int(count);
}

std::optional<QString> picture_not_copyable(const QList<VideoItem> &videos)
{
    for (const VideoItem &video : videos)
        if (video.video_codec != QLatin1String("-") && !picture_copies_into_mp4(video.video_codec))
            return QStringLiteral("Gambar %1 (%2) tidak bisa disalin ke MP4: video di-encode ulang.")
                .arg(video.name, video.video_codec);
    return std::nullopt;
}

bool join_reencodes(const QList<VideoItem> &videos, ProcessMode mode_proses)
{
    return mode_proses == ProcessMode::Encode || videos_unsafe_for_stream_copy(videos) || videos_need_normalize(videos)
           || picture_not_copyable(videos).has_value();
}

FFmpegJob FfmpegCommandResult::commands() const
{
    FFmpegJob job;
    if (audio_join)
        job << *audio_join;
    for (const NormalizedClip &clip : clips)
        job << clip.command;
    if (pass_sound)
        job << *pass_sound;
    if (sound_block)
        job << *sound_block;
    job += sound_parts;
    job << main;
    return job;
}

std::optional<FFmpegCommand> build_audio_join_command(const QString &ffmpeg_path, const QList<AudioItem> &audios,
                                                      const QString &out_path)
{
    if (audios.isEmpty())
        return std::nullopt;
    // The concat demuxer would copy every track into the first one's format: a track of another
    // format was lost without an error. Each track is decoded on its own instead, and plays for
    // its own length without a gap: what it decodes to, but never past its stated length. An
    // MP3 states its encoder padding in its length (padding to it left a gap after the track);
    // an AAC track decodes its padding as silence after the stated end.
    FFmpegCommand cmd{ffmpeg_path, "-y"};
    QStringList chains;
    QString labels;
    double total = 0.0;
    bool lengths_known = true;
    for (int i = 0; i < audios.size(); ++i) {
        cmd += {"-i", audios.at(i).path};
        const double seconds = audios.at(i).duration;
        const qint64 samples = std::max<qint64>(1, std::llround(seconds * MIX_SOUND_RATE));
        QString cut;
        QString from_start;
        if (seconds > 0.0 && audios.at(i).sound_lead > 0.0) {
            // The priming the track does not declare is cut where the track starts, counted
            // from its first decoded sample.
            const qint64 lead = std::llround(audios.at(i).sound_lead * MIX_SOUND_RATE);
            from_start = QStringLiteral("asetpts=PTS-STARTPTS,");
            cut = QStringLiteral(",atrim=start_sample=%1:end_sample=%2").arg(lead).arg(lead + samples);
        } else if (seconds > 0.0) {
            cut = QStringLiteral(",atrim=end_sample=%1").arg(samples);
        }
        chains << QStringLiteral("[%1:a]").arg(i) + from_start + AUDIO_NORMALIZE_FILTER + cut
                      + QStringLiteral(",asetpts=PTS-STARTPTS[a%1]").arg(i);
        labels += QStringLiteral("[a%1]").arg(i);
        total += audios.at(i).duration;
        lengths_known = lengths_known && audios.at(i).duration > 0.0;
    }
    // The whole join lasts exactly the tracks' listed total, which the export takes as its
    // length: a few samples more or less there would repeat the first track's start at the end.
    const QString whole = lengths_known ? QStringLiteral(",apad,atrim=end_sample=%1")
                                              .arg(std::max<qint64>(1, std::llround(total * MIX_SOUND_RATE)))
                                        : QString();
    const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                          + QStringLiteral("concat=n=%1:v=0:a=1").arg(audios.size()) + whole
                          + QStringLiteral("[aout]");
    cmd += {"-filter_complex", graph, "-map", "[aout]", "-c:a", "flac", out_path};
    return cmd;
}

FfmpegCommandResult build_ffmpeg_command(const JoinCommandOptions &options)
{
    FfmpegCommandResult result;
    SoundInputs sound;
    if (options.replace_audio && !options.audios.isEmpty()) {
        sound.joined_audio = QDir(options.temp_dir).filePath(JOIN_COMBINED_AUDIO_NAME);
        result.temp_files << sound.joined_audio;
        result.audio_join = build_audio_join_command(options.ffmpeg_path, options.audios, sound.joined_audio);
    }
    if (options.backsound_path)
        sound.backsound = *options.backsound_path;
    sound.main_volume = format_shortest_decimal(std::clamp(options.volume_baru, 0, 200) / 100.0);
    sound.bg_volume = format_shortest_decimal(std::clamp(options.backsound_volume, 0, 150) / 100.0);

    if (join_reencodes(options.videos, options.mode_proses)) {
        _reencoded_join(options, sound, result);
        return result;
    }
    if (options.video_paths && !options.video_paths->isEmpty()) {
        result.video_list_entries = *options.video_paths;
    } else {
        for (const VideoItem &item : options.videos)
            result.video_list_entries << item.path;
    }
    QString pass_sound;
    double list_seconds = 0.0;
    if (result.video_list_entries.size() > 1 && !options.videos.isEmpty()) {
        // Each clip lasts its picture's length, so the next picture follows without a gap and
        // the pass sound, cut to the same lengths, stays on it.
        for (const QString &path : qAsConst(result.video_list_entries)) {
            const auto record = std::find_if(options.videos.cbegin(), options.videos.cend(),
                                             [&](const VideoItem &v) { return v.path == path; });
            const double seconds = record != options.videos.cend() ? _picture_seconds(*record) : 0.0;
            result.video_list_durations << (seconds > 0.0 ? format_fixed(seconds, 6) : QString());
            list_seconds += seconds;
        }
        // The clips' own sound plays unless tracks replace it: alone, or under the music.
        const bool clip_sound = sound.joined_audio.isEmpty() && !_none_has_sound(options.videos)
                                && (!options.mute_audio_asli || !sound.backsound.isEmpty());
        if (clip_sound) {
            pass_sound = QDir(options.temp_dir).filePath(JOIN_PASS_SOUND_NAME);
            result.pass_sound = _pass_sound_command(options, pass_sound);
            for (const VideoItem &clip : options.videos)
                result.pass_sound_seconds += _picture_seconds(clip);
            result.temp_files << pass_sound;
        }
    }
    _concat_demuxer_export(options, sound, pass_sound, list_seconds, result);
    return result;
}
