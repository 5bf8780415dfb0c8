/*
 * Turns a list of clips, replacement sounds and background music into FFmpeg commands and an
 * export plan. prepare_join_job validates the settings, fixes the output path and target length,
 * and has plan_join_commands fill a PreparedJoinJob, which carries everything the later steps
 * need. join_export_plan wraps a copy of that job in a callback that writes the concat lists and
 * joins the music just before the export. If the music join fails, the commands are built again
 * without it from the options kept in the job. Bad input is thrown as UserError, while a failed
 * music join is only reported.
 */
#include "core/join_job.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "core/child_process.h"
#include "core/encoder_detector.h"
#include "core/export_output.h"
#include "core/list_ops.h"
#include "core/user_error.h"
#include "core/win_subprocess.h"

namespace {


// The tail of FFmpeg's error output; a surrogate pair cut in half at the start is dropped.
QString _error_tail(const QByteArray &bytes, int chars)
{
    // The bytes are decoded before the cut, so the limit counts UTF-16 units and cannot split a
    // UTF-8 sequence.
    QString text = QString::fromUtf8(bytes).right(chars);
    if (!text.isEmpty() && text.at(0).isLowSurrogate())
        text.remove(0, 1);
    return text;
}

QString _seconds_text(int ms)
{
    return QString::number(ms / 1000.0);
}

// Used both when planning and after a failed music join, so the list is always made anew from the
// builder's latest files and the job's own.
QStringList _rebuild_temp_files(const PreparedJoinJob &job, const QStringList &builder_temp)
{
    QStringList files{job.video_list_path, job.audio_list_path};
    files << builder_temp;
    // The music join writes its file even when it fails half-way, so the file is temporary
    // whether or not the job ends up using it.
    if (job.backsound_prepare && !files.contains(job.backsound_output_path))
        files << job.backsound_output_path;
    return files;
}

} // namespace

bool backsound_active(const JoinSettings &settings, const QList<BacksoundItem> &backsounds)
{
    // The switch alone is not enough: with an empty list there is nothing to play and the music
    // counts as off.
    return settings.backsound_enabled && !backsounds.isEmpty();
}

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

// In automatic mode the replacement sound sets the length: items of 120 s and 180 s give 300 s
// whatever the clips last. With no sound items, or none with a known length, the clips' total is
// used. A manual length must be positive, or UserError is thrown.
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

int join_repeat_count(double target_duration, double base_duration)
{
    // Written as negations so that NaN as well as zero gives one pass, and so that nothing is
    // divided by zero.
    if (!(target_duration > 0.0) || !(base_duration > 0.0))
        return 1;
    // Rounding up makes the repeated clips last at least as long as the target: 300 s over a 70 s
    // sequence is 4.29, so 5 passes, or 350 s.
    const double count = std::ceil(target_duration / base_duration);
    if (!(count >= 1.0))
        return 1;
    // Clamped while still a double, since converting a value beyond the int range is undefined
    // behaviour.
    return count >= double(INT_MAX) ? INT_MAX : int(count);
}

// Repeats the whole sequence, not each clip in turn: clips A and B with two passes give A, B, A,
// B.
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

void shuffle_audio_items(QList<AudioItem> &audios, QRandomGenerator &rng)
{
    shuffle_items(audios, rng);
}

// Throws UserError when there is no clip. The tools are checked first, so a problem with them is
// reported before one with the clips.
void validate_join_can_start(const QString &ffmpeg_path, const QString &ffprobe_path,
                             const QList<VideoItem> &videos)
{
    validate_export_tools(ffmpeg_path, ffprobe_path);
    if (videos.isEmpty())
        throw UserError(QStringLiteral("Minimal harus ada 1 video."));
    // A clip without a picture or a length would "succeed" into a useless file.
    validate_video_sources(videos);
}

// Runs the start checks and then those that need the settings. The manual length is looked at only
// when automatic length is off, so a leftover zero there does no harm in automatic mode.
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

EncoderStatus effective_encoder_status(const EncoderStatus &stored_status)
{
    // An empty status means no detection result is at hand, and the default stands in for it so
    // that an encoder can still be chosen.
    return stored_status.isEmpty() ? default_encoder_status() : stored_status;
}

// Settles the mode that is really used, which may differ from the one asked for, and the video
// encoder for it. The reasons are gathered as log lines, and nothing is written back to the
// settings.
JoinEncoderDecision decide_join_encoder(const QList<VideoItem> &videos, const QString &mode_proses,
                                        const QString &quality, const QString &preference,
                                        const EncoderStatus &stored_status)
{
    JoinEncoderDecision d;
    d.mode = mode_proses;
    // Stream-copying several clips through the concat demuxer often freezes the picture after
    // the first clip while the sound runs on, so more than one clip is always re-encoded.
    if (mode_proses == MODE_FAST && videos_unsafe_for_stream_copy(videos)) {
        d.force_normalize = true;
        // Changing the mode here makes the encoder block below run as well, so a forced normalize
        // goes through the same encoder choice as an export that asked for encoding.
        d.mode = MODE_ENCODE;
        const QString reason = videos_need_normalize(videos) ? QStringLiteral("resolusi berbeda")
                                                             : QStringLiteral("beberapa file digabung");
        // This has to stay the first log line: plan_join_commands shows the first line as the
        // notice when normalizing was forced.
        d.log_lines << QStringLiteral("[Concat] Multi-video (") + reason
                           + QStringLiteral(") — normalize otomatis (tanpa ubah Mode Cepat di UI).");
    }

    if (d.mode == MODE_ENCODE) {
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
        // Outside the encode mode the detected status is not consulted; the encoder field still
        // gets a fixed name so that it is never empty.
        d.encoder = QStringLiteral("libx264");
        d.show_encoder_hints = false;
    }
    return d;
}

// Builds the command that makes one AAC file out of all the music, or nothing for an empty list.
// The caller keeps the result as backsound_prepare, whose presence later tells whether a music
// join has to run.
std::optional<FFmpegCommand> build_backsound_concat_command(const QString &ffmpeg_path,
                                                            const QList<BacksoundItem> &backsounds,
                                                            const QString &out_path)
{
    if (backsounds.isEmpty())
        return std::nullopt;
    FFmpegCommand cmd{ffmpeg_path, QStringLiteral("-y"), QStringLiteral("-fflags"), QStringLiteral("+genpts")};
    // A single file needs no filter graph, only conversion to AAC. Dropping video with -vn matters
    // because music files often carry a cover image, which FFmpeg treats as a video stream.
    if (backsounds.size() == 1) {
        cmd << QStringLiteral("-i") << backsounds.first().path << QStringLiteral("-vn")
            << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
            << QStringLiteral("192k") << out_path;
        return cmd;
    }
    // Every file goes to float stereo at 44.1 kHz first: the concat filter needs identical
    // formats, and background-music files rarely share codec, rate or channel count.
    QStringList chains;
    QString labels;
    for (int i = 0; i < backsounds.size(); ++i) {
        cmd << QStringLiteral("-i") << backsounds.at(i).path;
        // Two files give "[0:a]...[a0];[1:a]...[a1];[a0][a1]concat=n=2:v=0:a=1[aout]". The labels
        // are joined in input order, which is therefore the playing order.
        chains << QStringLiteral("[%1:a]").arg(i) + AUDIO_NORMALIZE_FILTER + QStringLiteral("[a%1]").arg(i);
        labels += QStringLiteral("[a%1]").arg(i);
    }
    const QString graph = chains.join(QLatin1Char(';')) + QLatin1Char(';') + labels
                          + QStringLiteral("concat=n=%1:v=0:a=1[aout]").arg(backsounds.size());
    cmd << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[aout]")
        << QStringLiteral("-vn") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
        << QStringLiteral("192k") << out_path;
    return cmd;
}

// Runs the music join and blocks until it ends or the time is up. It reports failure by leaving
// the result's path unset and adding a log line, so the caller can go on without music; only a
// normal exit with code 0 sets the path.
BacksoundJoinResult run_backsound_join(const FFmpegCommand &command, const QString &out_path,
                                       int timeout_ms)
{
    BacksoundJoinResult result;
    const auto error = [&result](const QString &text) {
        result.log_lines << QStringLiteral("[Backsound] Error concat: ") + text;
        return result;
    };
    // Must come before the program name is taken, because first() needs a list that is not empty.
    if (command.isEmpty())
        return error(QStringLiteral("perintah kosong"));

    ChildProcess process;
    apply_process_options(process, no_window_popen_options());
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    // With the null device as input FFmpeg cannot sit waiting for a key press.
    process.setStandardInputFile(QProcess::nullDevice());
    // Keeps standard output out of the error text that is quoted in the log.
    process.setProcessChannelMode(QProcess::SeparateChannels);

    // One deadline covers both waits: with 60000 ms allowed and 2000 ms spent on starting, 58000
    // ms remain for the join.
    const QDeadlineTimer deadline(timeout_ms);  // a negative limit waits without end
    const auto remaining = [&deadline] {
        const qint64 ms = deadline.remainingTime();
        return ms < 0 ? -1 : int(std::min<qint64>(ms, INT_MAX));
    };
    process.start();
    if (!process.waitForStarted(remaining()))
        return error(process.errorString());
    if (!process.waitForFinished(remaining())) {
        // waitForFinished also returns false for reasons other than the time limit, so the state
        // tells a process still running from one that has already ended.
        if (process.state() != QProcess::NotRunning) {
            // A hung join must not leave FFmpeg running (and holding the file) behind the export.
            process.kill();
            // Waiting after the kill gives the system time to end the process and let go of the
            // file; the wait is itself limited to 5 seconds.
            process.waitForFinished(5000);
            return error(QStringLiteral("FFmpeg tidak selesai dalam %1 detik; proses dihentikan.")
                             .arg(_seconds_text(timeout_ms)));
        }
        return error(process.errorString());
    }

    const QByteArray err = process.readAllStandardError();
    process.readAllStandardOutput();
    // A crash reports exit code 0 in Qt; only a normal exit with 0 is a success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.log_lines << QStringLiteral("[Backsound] Gagal menggabungkan: ") + _error_tail(err, 300);
        return result;
    }
    result.path = out_path;
    result.log_lines << QStringLiteral("[Backsound] File gabungan siap: ") + out_path;
    return result;
}

// Cuts the builder's single argument list into commands at each separator: a, b, separator, c
// becomes [a, b] and [c]. The separator itself is not kept.
FFmpegJob split_flat_command(const QStringList &flat)
{
    FFmpegJob job;
    FFmpegCommand current;
    for (const QString &arg : flat) {
        if (arg == COMMAND_SEPARATOR) {
            job << current;
            current.clear();
        } else {
            current << arg;
        }
    }
    // The last command has no separator after it and is added here. A separator at the very end
    // adds no empty command, while empty input still gives a job with one empty command.
    if (!current.isEmpty() || job.isEmpty())
        job << current;
    return job;
}

// Works out the whole job without starting a process. The order matters: sound order, encoder and
// usable music are settled first, since the builder options at the end are filled from those
// results and not from the raw inputs.
PreparedJoinJob plan_join_commands(const JoinJobInputs &inputs, const QString &output_path,
                                   double target_duration)
{
    const JoinSettings &settings = inputs.settings;
    const QDir temp(inputs.temp_dir);

    PreparedJoinJob job;
    job.output_path = output_path;
    job.target_duration = target_duration;
    job.video_list_path = temp.filePath(JOIN_VIDEO_LIST_NAME);
    job.audio_list_path = temp.filePath(JOIN_AUDIO_LIST_NAME);

    job.repeat = join_repeat_count(target_duration, total_video_duration(inputs.videos));
    // Computed from the same target and clips as the repeat count, so the list holds exactly that
    // many passes.
    job.video_list_entries = repeated_video_paths(inputs.videos, target_duration);

    // The shuffle works on the job's own copy, so the order in the inputs stays as the user set
    // it.
    job.audios = inputs.audios;
    const bool replace_audio = !job.audios.isEmpty();
    if (settings.audio_order == AUDIO_ORDER_SHUFFLE) {
        // A generator passed in by the caller makes the order repeatable; otherwise the global one
        // is used.
        QRandomGenerator *rng = inputs.rng ? inputs.rng : QRandomGenerator::global();
        shuffle_audio_items(job.audios, *rng);
        job.audios_shuffled = true;
    }
    // Taken after the shuffle, so that the written list and the items given to the builder have
    // the same order.
    for (const AudioItem &item : job.audios)
        job.audio_list_entries << item.path;

    job.encoder = decide_join_encoder(inputs.videos, settings.mode_proses, settings.quality,
                                      settings.encoder_preference, inputs.encoder_status);
    job.log_lines << job.encoder.log_lines;
    if (job.encoder.force_normalize && !job.encoder.log_lines.isEmpty())
        job.notices << job.encoder.log_lines.first();

    // A music file ffprobe found no sound in would make the whole music join fail: it is
    // left out by name, and the rest of the music still plays.
    QList<BacksoundItem> backsounds;
    QStringList unreadable;
    // With the switch off the items are not looked at, so no notice appears about unreadable music
    // nobody asked for.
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
        // The extra line is added only when no usable file is left, since otherwise the rest of
        // the music still plays.
        if (backsounds.isEmpty())
            lines << JOIN_BACKSOUND_LEFT_OUT_LINE;
        job.log_lines << lines;
        job.notices << lines;
    }
    // Decided from the filtered list, so music with no readable file counts as off and no join is
    // prepared.
    const bool music = backsound_active(settings, backsounds);
    if (music) {
        job.backsound_output_path = temp.filePath(JOIN_BACKSOUND_NAME);
        job.backsound_prepare =
            build_backsound_concat_command(inputs.ffmpeg_path, backsounds, job.backsound_output_path);
    }

    // The options are kept in the job, not in a local, because run_join_backsound changes them and
    // builds the commands again after a failed join.
    JoinCommandOptions &o = job.builder_options;
    o.ffmpeg_path = inputs.ffmpeg_path;
    o.video_list_path = job.video_list_path;
    o.audio_list_path = job.audio_list_path;
    o.videos = inputs.videos;
    o.audios = job.audios;
    o.output_path = output_path;
    // The decided mode, not the one in the settings: a fast join of several clips may have become
    // an encode.
    o.mode_proses = job.encoder.mode;
    o.encoder = job.encoder.encoder;
    o.quality = settings.quality;
    // Follows the switch, not the outcome of the music join.
    o.mute_audio_asli = replace_audio || music;
    o.replace_audio = replace_audio;
    o.volume_baru = settings.volume_baru;
    o.target_duration = target_duration;
    // Left unset without music; run_join_backsound resets the same field to return to that state.
    if (music)
        o.backsound_path = job.backsound_output_path;
    o.backsound_volume = settings.backsound_volume;
    o.video_paths = job.video_list_entries;
    o.force_normalize = job.encoder.force_normalize;

    const FfmpegCommandResult built = build_ffmpeg_command(o);
    job.commands = split_flat_command(built.args);
    // Comes last because it reads the list paths and backsound_prepare from the job as well as the
    // builder's files.
    job.temp_files = _rebuild_temp_files(job, built.temp_files);
    return job;
}

// The entry point for planning a join. Validation comes first, so that invalid settings throw
// before a path is resolved or a command built.
PreparedJoinJob prepare_join_job(const JoinJobInputs &inputs)
{
    const JoinSettings &s = inputs.settings;
    validate_join_before_export(inputs.ffmpeg_path, inputs.ffprobe_path, inputs.videos, s);
    const ResolvedOutputPath out = resolve_output_path(s.output_name, s.output_dir);
    const double target =
        compute_join_target_duration(inputs.videos, inputs.audios, s.auto_duration, s.manual_duration_seconds);
    PreparedJoinJob job = plan_join_commands(inputs, out.path, target);
    job.output_name_update = out.output_name_update;
    // The name before any numbering is kept beside the resolved one, so that a later clash can be
    // numbered from what the user asked for.
    job.requested_output_path = out.requested_path;
    // Lines about the output name are put in front of the planning lines, because the path was
    // resolved first.
    job.log_lines = out.log_lines + job.log_lines;
    job.notices = out.log_lines + job.notices;
    return job;
}

// Writes the files the planned commands name as input, so it must run before them and while the
// temporary folder exists. The entries come from the job, not from the inputs, and so include
// repeats and shuffling.
void write_join_lists(const PreparedJoinJob &job)
{
    write_concat_list(job.video_list_entries, job.video_list_path);
    write_concat_list(job.audio_list_entries, job.audio_list_path);
}

void run_join_backsound(PreparedJoinJob &job, int timeout_ms)
{
    if (!job.backsound_prepare)
        return;
    const BacksoundJoinResult r = run_backsound_join(*job.backsound_prepare, job.backsound_output_path, timeout_ms);
    job.log_lines << r.log_lines;
    // On success the commands stand as they are, since they were planned with the music file's
    // path already in them.
    if (r.path)
        return;
    job.log_lines << JOIN_BACKSOUND_LEFT_OUT_LINE;
    job.notices << r.log_lines << JOIN_BACKSOUND_LEFT_OUT_LINE;
    // The export goes on without background music; the clips' own sound stays muted because
    // that follows the switch.
    job.builder_options.backsound_path.reset();
    const FfmpegCommandResult built = build_ffmpeg_command(job.builder_options);
    job.commands = split_flat_command(built.args);
    // The unfinished music file stays on this list even though the new commands no longer use it,
    // because backsound_prepare is still set.
    job.temp_files = _rebuild_temp_files(job, built.temp_files);
}

// Does the work planning left undone. Afterwards the job's commands may differ from the planned
// ones, so they must be read again after this call.
void execute_join_preparation(PreparedJoinJob &job, int timeout_ms)
{
    write_join_lists(job);
    run_join_backsound(job, timeout_ms);
}

// Makes the plan the export runs. The commands put in now are provisional: the prepare callback
// replaces them once it is known whether the music could be joined.
ExportPlan join_export_plan(const PreparedJoinJob &job, std::shared_ptr<JobTempFolder> temp_folder,
                            int backsound_timeout_ms)
{
    ExportPlan plan;
    plan.commands = job.commands;
    plan.temp_files = job.temp_files;
    if (job.backsound_prepare && !plan.temp_files.contains(job.backsound_output_path))
        plan.temp_files << job.backsound_output_path;
    plan.output_path = job.output_path;
    // With KeepExisting, a name taken in the meantime is numbered from this base and not from an
    // already numbered path.
    plan.output_base_path = job.requested_output_path;
    plan.target_duration = job.target_duration;
    plan.output_policy = OutputPolicy::KeepExisting;
    plan.temp_folder = std::move(temp_folder);
    // The callback owns a copy of the job, so the caller's job may change or go away. It is
    // mutable because preparing alters that copy.
    plan.prepare = [prepared = job, backsound_timeout_ms](ExportPlan &out, const ExportPrepareContext &context) mutable {
        // The counts mark where the new lines begin; lines from planning are already in the job
        // and are not reported a second time here.
        const int logged = prepared.log_lines.size();
        const int noticed = prepared.notices.size();
        execute_join_preparation(prepared, backsound_timeout_ms);
        const QStringList notices = prepared.notices.mid(noticed);
        for (const QString &line : prepared.log_lines.mid(logged)) {
            // A failed music join puts the same lines in both lists. Sending each line to one
            // place only keeps it from showing twice; the line for a successful join goes to the
            // log.
            if (notices.contains(line))
                context.notice(line);
            else
                context.log(line);
        }
        out.commands = prepared.commands;
        // Merged rather than replaced, so files already registered for removal stay registered
        // even if the rebuilt job no longer lists them.
        for (const QString &path : qAsConst(prepared.temp_files)) {
            if (!out.temp_files.contains(path))
                out.temp_files << path;
        }
    };
    return plan;
}
