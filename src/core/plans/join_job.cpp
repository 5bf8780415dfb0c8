#include "core/plans/join_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "core/media/encoder_detector.h"
#include "core/jobs/export_output.h"
#include "core/base/list_ops.h"
#include "core/plans/sound_block.h"
#include "core/base/user_error.h"
#include "core/base/number_format.h"

namespace {

// The steps that turn the builder's commands into the result: the replacement tracks joined
// first, then each distinct clip onto the canvas, then the export.
JobSteps export_steps(const FfmpegCommandResult &built, const JoinCommandOptions &options, double audio_seconds)
{
    JobSteps steps;
    if (built.audio_join) {
        JobStep audio;
        audio.status_text = JOIN_STEP_AUDIO_TEXT;
        audio.command = *built.audio_join;
        audio.output_seconds = audio_seconds;
        audio.share = std::max(audio_seconds, 1.0) / SOUND_ENCODE_SPEED;
        steps << audio;
    }
    const int fps = quality_scale_spec(options.quality).fps;
    for (int i = 0; i < built.clips.size(); ++i) {
        const NormalizedClip &clip = built.clips.at(i);
        JobStep step;
        step.status_text = built.clips.size() > 1
                               ? JOIN_STEP_CLIP_TEXT + QStringLiteral(" %1/%2").arg(i + 1).arg(built.clips.size())
                               : JOIN_STEP_CLIP_TEXT;
        step.command = clip.command;
        step.output_seconds = double(clip.frames) / fps;
        step.share = std::max(step.output_seconds, 1.0) / PICTURE_ENCODE_SPEED;
        steps << step;
    }
    // The clips' own sound made ahead: one pass of copied clips, or a re-encoded join's block.
    const auto clip_sound = [&steps](const FFmpegCommand &command, double seconds) {
        JobStep sound;
        sound.status_text = JOIN_STEP_CLIP_SOUND_TEXT;
        sound.command = command;
        sound.output_seconds = seconds;
        sound.share = std::max(seconds, 1.0) / SOUND_ENCODE_SPEED;
        steps << sound;
    };
    if (built.pass_sound)
        clip_sound(*built.pass_sound, built.pass_sound_seconds);
    if (built.sound_block)
        clip_sound(*built.sound_block, built.block_seconds);
    if (!built.sound_parts.isEmpty()) {
        // Its parts run side by side: the step lasts about as long as the first one.
        JobStep sound;
        sound.status_text = JOIN_STEP_SOUND_TEXT;
        sound.command = built.sound_parts.first();
        sound.side_commands = built.sound_parts.mid(1);
        sound.output_seconds = built.sound_parts_seconds;
        sound.share = std::max(built.sound_parts_seconds, 1.0) / SOUND_ENCODE_SPEED;
        steps << sound;
    }
    JobStep main;
    main.status_text = JOIN_STEP_EXPORT_TEXT;
    main.command = built.main;
    writing_output(main);
    const double length = std::max(options.target_duration, 1.0);
    // The export copies the picture; it costs time only where it encodes the sound.
    main.share = length / (built.main.contains(QStringLiteral("-c:a")) ? SOUND_ENCODE_SPEED : COPY_SPEED);
    steps << main;
    return steps;
}

} // namespace

// Needs both the switch and at least one file. plan_join_commands passes the list left after
// soundless files are dropped, so music whose files were all dropped counts as off.
bool backsound_active(const JoinSettings &settings, const QList<BacksoundItem> &backsounds)
{
    return settings.backsound_enabled && !backsounds.isEmpty();
}

// The length of one round of the clips, a clip listed twice counting twice; the repeat count is
// worked out from this sum.
double total_video_duration(const QList<VideoItem> &videos)
{
    double total = 0.0;
    for (const VideoItem &item : videos)
        total += item.duration;
    return total;
}

double total_audio_duration(const QList<AudioItem> &audios)
{
    double total = 0.0;
    for (const AudioItem &item : audios)
        total += item.duration;
    return total;
}

// In automatic mode the replacement tracks set the length, and the clips do so only when the
// tracks add up to nothing: tracks of 100 s and 80 s give 180 s whatever the clips last. In manual
// mode the lists are ignored and zero or less is refused.
double compute_join_target_duration(const QList<VideoItem> &videos, const QList<AudioItem> &audios,
                                    bool auto_duration, int manual_seconds)
{
    if (auto_duration) {
        const double audio_total = total_audio_duration(audios);
        return audio_total > 0.0 ? audio_total : total_video_duration(videos);
    }
    if (manual_seconds <= 0)
        throw UserError(QStringLiteral("Durasi hasil (manual) harus lebih dari 0 detik."));
    return manual_seconds;
}

// Repeats the whole list round by round rather than clip by clip: clips A and B with a repeat of 2
// give A, B, A, B.
QStringList repeated_video_paths(const QList<VideoItem> &videos, double target_duration)
{
    QStringList once;
    for (const VideoItem &item : videos)
        once << item.path;
    const int repeat = join_repeat_count(target_duration, total_video_duration(videos));
    QStringList paths;
    paths.reserve(once.size() * repeat);
    for (int i = 0; i < repeat; ++i)
        paths << once;
    return paths;
}

// Shuffles the caller's list in place. The generator is a parameter so that a seeded one gives the
// same order again.
void shuffle_audio_items(QList<AudioItem> &audios, QRandomGenerator &rng)
{
    shuffle_items(audios, rng);
}

// The tools are checked before the clips, and an empty list is refused before the sources are
// looked at, so the user gets the most basic problem first.
void validate_join_can_start(const QString &ffmpeg_path, const QString &ffprobe_path,
                             const QList<VideoItem> &videos)
{
    validate_export_tools(ffmpeg_path, ffprobe_path);
    if (videos.isEmpty())
        throw UserError(QStringLiteral("Minimal harus ada 1 video."));
    // A clip without a picture or a length would "succeed" into a useless file.
    validate_video_sources(videos);
}

// Adds the checks that depend on the settings to those of validate_join_can_start. A manual
// duration of zero is caught here with a text that tells the user which fields to fill in, ahead
// of the shorter one in compute_join_target_duration.
void validate_join_before_export(const QString &ffmpeg_path, const QString &ffprobe_path,
                                 const QList<VideoItem> &videos, const JoinSettings &settings)
{
    validate_join_can_start(ffmpeg_path, ffprobe_path, videos);
    validate_output_name_not_empty(settings.output_name);
    if (!settings.auto_duration && settings.manual_duration_seconds <= 0)
        throw UserError(QStringLiteral(
            "Isi durasi hasil: pilih preset atau isi Jam:Menit:Detik (minimal 1 detik)."));
    validate_output_folder(settings.output_dir);
}

namespace {

// Builds texts such as "File backsound tidak ditemukan: lagu.mp3". A path ending in a slash has no
// file name, so the whole path is shown instead of nothing after the colon.
QString _track_text(JoinTrackRole role, const char *problem, const QString &path)
{
    const QString kind = role == JoinTrackRole::Music ? QStringLiteral("File backsound") : QStringLiteral("File audio");
    const QString name = QFileInfo(path).fileName();
    return kind + QLatin1Char(' ') + QString::fromUtf8(problem) + QStringLiteral(": ")
           + (name.isEmpty() ? QDir::toNativeSeparators(path) : name);
}

} // namespace

// Returns the text of the first problem found, or nothing when the file can be read. A link whose
// target is gone counts as not found, because exists() follows links.
std::optional<QString> join_track_file_problem(const QString &path, JoinTrackRole role)
{
    const QFileInfo info(path);
    if (!info.exists())
        return _track_text(role, "tidak ditemukan", path);
    // Folders, pipes and devices: FFmpeg would read a pipe or a device until it ends, which
    // may be never.
    if (!info.isFile())
        return _track_text(role, "bukan file biasa", path);
    // Opening the file tests for real whether it can be read, which covers locks and access rules
    // that a look at its attributes may miss. The handle closes when the function returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return _track_text(role, "tidak bisa dibaca", path);
    return std::nullopt;
}

// Looks only at the probed codec name, not at the file: an empty name or "-" means no sound. It is
// kept apart from join_track_file_problem, which does touch the disk.
std::optional<QString> join_track_sound_problem(const QString &path, const QString &audio_codec,
                                                JoinTrackRole role)
{
    if (audio_codec.isEmpty() || audio_codec == QLatin1String("-"))
        return _track_text(role, "tidak berisi suara", path);
    return std::nullopt;
}

// Throws at the first bad file, replacement tracks before music.
void validate_join_tracks(const QList<AudioItem> &audios, const QList<BacksoundItem> &backsounds)
{
    const auto check = [](const QString &path, const QString &codec, JoinTrackRole role) {
        // The file is looked at first, so a missing file is reported as missing and not as one
        // without sound.
        std::optional<QString> problem = join_track_file_problem(path, role);
        if (!problem)
            problem = join_track_sound_problem(path, codec, role);
        if (problem)
            throw UserError(*problem);
    };
    for (const AudioItem &item : audios)
        check(item.path, item.audio_codec, JoinTrackRole::Replacement);
    for (const BacksoundItem &item : backsounds)
        check(item.path, item.audio_codec, JoinTrackRole::Music);
}

// Falls back to the default status when no detection result has been stored, so that choosing an
// encoder has something to work on.
EncoderStatus effective_encoder_status(const EncoderStatus &stored_status)
{
    return stored_status.isEmpty() ? default_encoder_status() : stored_status;
}

JoinEncoderDecision decide_join_encoder(const QList<VideoItem> &videos, ProcessMode mode_proses,
                                        JoinQuality quality, const QString &preference,
                                        const EncoderStatus &stored_status)
{
    JoinEncoderDecision d;
    d.mode = mode_proses;
    // Clips that differ in what a stream copy needs would freeze or garble the picture after
    // the first one, and a picture MP4 cannot hold for players would fail with FFmpeg's dump:
    // they are re-encoded onto one canvas.
    if (mode_proses == ProcessMode::Fast && join_reencodes(videos, ProcessMode::Fast)) {
        d.force_normalize = true;
        d.mode = ProcessMode::Encode;
        const std::optional<QString> obstacle = stream_copy_obstacle(videos);
        const std::optional<QString> picture = picture_not_copyable(videos);
        if (obstacle || !picture) {
            const QString reason = videos_need_normalize(videos) ? QStringLiteral("resolusi berbeda")
                                                                 : obstacle.value_or(QStringLiteral("beberapa file digabung"));
            d.log_lines << QStringLiteral("[Concat] Multi-video (") + reason
                               + QStringLiteral(") — normalize otomatis (tanpa ubah Mode Cepat di UI).");
        } else {
            d.log_lines << *picture;
        }
    }

    if (d.mode == ProcessMode::Encode) {
        d.encoder_status_used = true;
        d.status = effective_encoder_status(stored_status);
        const QString line = format_encoder_status_line(d.status);
        d.encoder_info_line = line;
        d.show_encoder_hints = true;
        d.encoder = resolve_video_encoder(d.status, preference);
        const ScaleSpec canvas = quality_scale_spec(quality);
        d.log_lines << QStringLiteral("Mode encoder VGA: video → ") + d.encoder
                           + QStringLiteral(" (prioritas: ") + preference + QStringLiteral(") — ") + line;
        d.log_lines << QStringLiteral("[Normalize] Target canvas %1x%2 @%3fps (scale+pad+setsar)")
                           .arg(canvas.width)
                           .arg(canvas.height)
                           .arg(canvas.fps);
    } else {
        d.encoder = QStringLiteral("libx264");
        d.show_encoder_hints = false;
    }
    return d;
}

std::optional<FFmpegCommand> build_backsound_concat_command(const QString &ffmpeg_path,
                                                            const QList<BacksoundItem> &backsounds,
                                                            const QString &out_path, double max_seconds)
{
    const QStringList limit = max_seconds > 0.0 ? QStringList{QStringLiteral("-t"), format_shortest_decimal(max_seconds)}
                                                : QStringList();
    if (backsounds.isEmpty())
        return std::nullopt;
    FFmpegCommand cmd{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
    if (backsounds.size() == 1) {
        cmd << QStringLiteral("-i") << backsounds.first().path << QStringLiteral("-vn")
            << QStringLiteral("-c:a") << QStringLiteral("flac") << limit << out_path;
        return cmd;
    }
    // Every file goes to float stereo at 44.1 kHz first: the concat filter needs identical
    // formats, and background-music files rarely share codec, rate or channel count.
    QStringList chains;
    QString labels;
    for (int i = 0; i < backsounds.size(); ++i) {
        cmd << QStringLiteral("-i") << backsounds.at(i).path;
        chains << QStringLiteral("[%1:a]").arg(i) + AUDIO_NORMALIZE_FILTER + QStringLiteral("[a%1]").arg(i);
        labels += QStringLiteral("[a%1]").arg(i);
    }
    const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                          + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(backsounds.size());
    cmd << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[aout]")
        << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("flac") << limit << out_path;
    return cmd;
}

PreparedJoinJob plan_join_commands(const JoinJobInputs &inputs, const QString &output_path,
                                   double target_duration)
{
    const JoinSettings &settings = inputs.settings;
    const QDir temp(inputs.temp_dir);

    PreparedJoinJob job;
    // A join writes MP4, whatever the name says.
    job.output_path = with_mp4_suffix(output_path);
    job.target_duration = target_duration;

    // The join as decided, filled in on the way: what the builder is given.
    JoinCommandOptions &o = job.builder_options;
    o.audios = inputs.audios;
    const bool replace_audio = !o.audios.isEmpty();
    if (settings.audio_order == AudioOrder::Shuffle) {
        QRandomGenerator *rng = inputs.rng ? inputs.rng : QRandomGenerator::global();
        shuffle_audio_items(o.audios, *rng);
        job.audios_shuffled = true;
    }

    job.encoder = decide_join_encoder(inputs.videos, settings.mode_proses, settings.quality,
                                      settings.encoder_preference, inputs.encoder_status);
    job.log_lines << job.encoder.log_lines;
    if (job.encoder.force_normalize && !job.encoder.log_lines.isEmpty())
        job.notices << JobNotice{NoticeKind::Reencode, job.encoder.log_lines.first()};
    if (!replace_audio) {
        QStringList told;
        for (const VideoItem &video : inputs.videos) {
            if (told.contains(video.path))
                continue;
            told << video.path;
            if (job.encoder.mode == ProcessMode::Fast && video.has_audio && video.audio_codec != QLatin1String("-")
                && !sound_copies_into_mp4(video.audio_codec))
                job.notices << JobNotice{NoticeKind::SoundEncoded,
                                         QStringLiteral("Suara %1 (%2) tidak bisa disalin ke MP4: gambar disalin, "
                                                        "suara di-encode ke AAC.")
                                             .arg(video.name, video.audio_codec)};
            const QString tracks = tracks_left_out_notice(video);
            if (!tracks.isEmpty())
                job.notices << JobNotice{NoticeKind::TracksLeftOut, tracks};
        }
    }

    // A music file ffprobe found no sound in would make the whole music join fail: it is
    // left out by name, and the rest of the music still plays.
    QList<BacksoundItem> backsounds;
    QStringList unreadable;
    if (settings.backsound_enabled) {
        for (const BacksoundItem &item : inputs.backsounds) {
            if (item.audio_codec == QLatin1String("-"))
                unreadable << item.name;
            else
                backsounds << item;
        }
    }
    if (!unreadable.isEmpty()) {
        QStringList lines{QStringLiteral("[Backsound] File musik tidak terbaca, dilewati: ")
                          + unreadable.join(QStringLiteral(", "))};
        if (backsounds.isEmpty())
            lines << JOIN_BACKSOUND_LEFT_OUT_LINE;
        job.log_lines << lines;
        for (const QString &line : lines)
            job.notices << JobNotice{NoticeKind::MusicLeftOut, line};
    }
    const bool music = backsound_active(settings, backsounds);

    o.ffmpeg_path = inputs.ffmpeg_path;
    o.video_list_path = temp.filePath(JOIN_VIDEO_LIST_NAME);
    o.temp_dir = inputs.temp_dir;
    o.videos = inputs.videos;
    o.output_path = job.output_path;
    o.mode_proses = job.encoder.mode;
    o.encoder = job.encoder.encoder;
    o.quality = settings.quality;
    // Follows the switch, not the outcome of the music join.
    o.mute_audio_asli = replace_audio || music;
    o.replace_audio = replace_audio;
    o.volume_baru = settings.volume_baru;
    o.target_duration = target_duration;
    if (music)
        o.backsound_path = temp.filePath(JOIN_BACKSOUND_NAME);
    o.backsound_volume = settings.backsound_volume;
    o.video_paths = repeated_video_paths(inputs.videos, target_duration);
    o.sound_processes = inputs.sound_processes;

    const double audio_seconds = total_audio_duration(o.audios);
    job.built = build_ffmpeg_command(o);
    FfmpegCommandResult &built = job.built;
    job.steps = export_steps(built, o, audio_seconds);
    // A copied join repeats the clips as listed; a re-encoded one repeats their frames.
    job.repeat = built.clips.isEmpty() ? join_repeat_count(target_duration, total_video_duration(inputs.videos))
                                       : built.repeat;
    job.temp_files = QStringList{o.video_list_path};
    if (!built.sound_list_path.isEmpty())
        job.temp_files << built.sound_list_path;
    if (!built.block_list_path.isEmpty())
        job.temp_files << built.block_list_path;
    if (!built.sound_parts_list_path.isEmpty())
        job.temp_files << built.sound_parts_list_path;
    job.temp_files << built.temp_files;
    if (music) {
        // Only as much music as the export lasts; the export loops it when it is shorter.
        double music_seconds = 0.0;
        for (const BacksoundItem &item : qAsConst(backsounds))
            music_seconds += std::max(0.0, item.duration);
        if (target_duration > 0.0)
            music_seconds = music_seconds > 0.0 ? std::min(music_seconds, target_duration) : target_duration;
        JobStep step;
        step.status_text = JOIN_STEP_MUSIC_TEXT;
        step.command = *build_backsound_concat_command(inputs.ffmpeg_path, backsounds, *o.backsound_path,
                                                       target_duration);
        step.output_seconds = music_seconds;
        step.share = std::max(music_seconds, 1.0) / SOUND_ENCODE_SPEED;
        // Music that cannot be made leaves the export as it would be without it: the clips'
        // own sound stays unless tracks replace it.
        step.on_failure = StepFailure::SkipWithNotice;
        step.skip_notice = JobNotice{NoticeKind::MusicLeftOut, JOIN_BACKSOUND_LEFT_OUT_LINE};
        step.replace_rest_if_skipped = true;
        JoinCommandOptions without = o;
        without.backsound_path.reset();
        without.mute_audio_asli = replace_audio;
        const FfmpegCommandResult built_without = build_ffmpeg_command(without);
        const JobSteps instead = export_steps(built_without, without, audio_seconds);
        step.instead_if_skipped.assign(instead.cbegin(), instead.cend());
        // The lists the export without music reads are written with the others (same names in
        // the same folder), so either way can run.
        if (built.block_list_path.isEmpty() && !built_without.block_list_path.isEmpty()) {
            built.block_list_path = built_without.block_list_path;
            built.block_path = built_without.block_path;
            built.block_count = built_without.block_count;
            job.temp_files << built.block_list_path;
        }
        if (built.sound_parts_list_path.isEmpty() && !built_without.sound_parts_list_path.isEmpty()) {
            built.sound_parts_list_path = built_without.sound_parts_list_path;
            built.sound_part_paths = built_without.sound_part_paths;
            job.temp_files << built.sound_parts_list_path;
        }
        for (const QString &path : built_without.temp_files)
            if (!job.temp_files.contains(path))
                job.temp_files << path;
        job.steps.prepend(step);
        // The music join writes its file even when it fails half-way.
        job.temp_files << *o.backsound_path;
    }

    // What the result must hold: the picture as long as the repeated clips reach (a copied
    // clip's picture may end before its sound; a clip on the canvas lasts its whole length),
    // and a sound of the target's length where tracks or the re-encode make one; a copied
    // clip's own sound only has to be there.
    double picture_round = built.round_seconds;
    bool clip_sound = false;
    for (const VideoItem &item : inputs.videos) {
        if (built.clips.isEmpty())
            picture_round += item.picture_duration > 0.0 ? std::min(item.picture_duration, item.duration)
                                                         : item.duration;
        clip_sound = clip_sound || item.has_audio;
    }
    const bool reencode = !built.clips.isEmpty();
    job.expected.picture = true;
    if (target_duration > 0.0)
        job.expected.picture_seconds = std::min(target_duration, job.repeat * picture_round);
    if (replace_audio || reencode) {
        job.expected.sound = true;
        job.expected.sound_seconds = std::max(0.0, target_duration);
    } else if (clip_sound) {
        job.expected.sound = true;
    }
    // The result must be heard where its sound's sources are; music fills quiet places, so
    // with music nothing is compared.
    if (backsounds.isEmpty() && job.expected.sound_seconds > 0.0) {
        if (replace_audio) {
            for (const AudioItem &item : qAsConst(o.audios))
                job.expected.sound_sources << SoundSource{item.path, item.duration};
        } else {
            for (const VideoItem &item : inputs.videos)
                if (item.has_audio)
                    job.expected.sound_sources << SoundSource{item.path, item.duration};
        }
    }
    for (const VideoItem &item : inputs.videos)
        job.source_paths << item.path;
    for (const AudioItem &item : qAsConst(o.audios))
        job.source_paths << item.path;
    for (const BacksoundItem &item : qAsConst(backsounds))
        job.source_paths << item.path;
    // Only what the lists are written from, not a second copy of the whole plan.
    job.prepare = [built = job.built, video_list = o.video_list_path] { write_join_lists(built, video_list); };
    return job;
}

// Validation comes first so that no name is resolved and no command built for a join that cannot
// run. The target length is then fixed once and shared by every part of the plan.
PreparedJoinJob prepare_join_job(const JoinJobInputs &inputs)
{
    const JoinSettings &s = inputs.settings;
    validate_join_before_export(inputs.ffmpeg_path, inputs.ffprobe_path, inputs.videos, s);
    const ResolvedOutputPath out = resolve_output_path(s.output_name, s.output_dir);
    const double target =
        compute_join_target_duration(inputs.videos, inputs.audios, s.auto_duration, s.manual_duration_seconds);
    PreparedJoinJob job = plan_join_commands(inputs, out.path, target);
    job.output_name_update = out.output_name_update;
    job.requested_output_path = out.requested_path;
    // What happened to the output name is put before the planner's lines and notices, so the user
    // reads it first.
    job.log_lines = out.log_lines + job.log_lines;
    QList<JobNotice> name_notices;
    for (const QString &line : out.log_lines)
        name_notices << JobNotice{NoticeKind::SettingChanged, line};
    job.notices = name_notices + job.notices;
    return job;
}

void write_join_lists(const PreparedJoinJob &job)
{
    write_join_lists(job.built, job.builder_options.video_list_path);
}

void write_join_lists(const FfmpegCommandResult &lists, const QString &video_list_path)
{
    write_concat_list(lists.video_list_entries, video_list_path, lists.video_list_durations);
    if (!lists.sound_list_path.isEmpty())
        write_concat_list(lists.sound_list_entries, lists.sound_list_path);
    if (!lists.block_list_path.isEmpty())
        write_sound_block_list(lists.block_list_path, lists.block_path, lists.block_count);
    if (!lists.sound_parts_list_path.isEmpty())
        write_sound_parts_list(lists.sound_parts_list_path, lists.sound_part_paths);
}
