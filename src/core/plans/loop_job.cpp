/*
 * Turns a loop request, its listed files and its settings, into a job ready to run, or refuses it
 * with a UserError whose message is meant for the user. prepare_loop_job drives the full path: it
 * validates, resolves the output path, computes the target length and passes both to
 * plan_loop_commands, which wraps the planner's steps, temporary files and lists with the log and
 * the expected result. Validation comes first because the planner creates the temporary folder and
 * may probe files. The functions share no state; all they need arrives in their arguments.
 */
#include "core/plans/loop_job.h"

#include <QFileInfo>

#include <algorithm>

#include "core/plans/command_builder.h"
#include "core/jobs/export_output.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/loop_export.h"
#include "core/base/user_error.h"

namespace {

bool _is_video_mode(LoopMode loop_mode)
{
    return loop_mode == LoopMode::Video;
}

// An audio-only item counts as audible even when its codec is blank; for a video, an empty codec
// or "-" means no sound.
bool _has_sound(const LoopMediaItem &item)
{
    return item.is_audio_only || (!item.audio_codec.isEmpty() && item.audio_codec != QLatin1String("-"));
}

} // namespace

// An item whose length is zero, negative or NaN adds nothing, since the comparison fails for all
// three: 12.5, -1 and 4 give 16.5. An empty list gives 0, which the count checks treat as an
// unreadable cycle.
double loop_cycle_duration_seconds(const QList<LoopMediaItem> &items)
{
    double total = 0.0;
    for (const LoopMediaItem &item : items)
        total += item.duration > 0.0 ? item.duration : 0.0;
    return total;
}

QString loop_modal_output_name(const QString &text, const QList<LoopMediaItem> &items)
{
    if (items.isEmpty())
        return text;
    const QString ext = suggested_loop_output_extension(items);
    const QString trimmed = text.trimmed();
    QString stem = output_name_stem(trimmed);
    // A blank name falls back to the default stem whatever output_name_stem makes of an empty
    // text.
    if (trimmed.isEmpty() || stem.isEmpty())
        stem = DEFAULT_OUTPUT_STEM;
    return stem + ext;
}

void validate_loop_items_not_empty(const QList<LoopMediaItem> &items, LoopMode loop_mode)
{
    if (!items.isEmpty())
        return;
    throw UserError(_is_video_mode(loop_mode) ? QStringLiteral("Loop Video: tambah minimal satu file video.")
                                              : QStringLiteral("Loop Audio: tambah minimal satu file audio."));
}

// Stops at the first item of the wrong kind. An empty list passes, so
// validate_loop_items_not_empty has to run as well.
void validate_loop_items_match_mode(const QList<LoopMediaItem> &items, LoopMode loop_mode)
{
    const bool video = _is_video_mode(loop_mode);
    for (const LoopMediaItem &item : items) {
        if (video && item.is_audio_only)
            throw UserError(QStringLiteral(
                "Mode Loop Video: daftar hanya boleh file video. Hapus file audio atau ganti mode."));
        if (!video && !item.is_audio_only)
            throw UserError(QStringLiteral(
                "Mode Loop Audio: daftar hanya boleh file audio. Hapus file video atau ganti mode."));
    }
}

// Checks custom and count targets only; a preset of 0 or less is refused later by
// compute_loop_target_duration.
void validate_loop_target_settings(const LoopSettings &settings, const QList<LoopMediaItem> &items)
{
    if (settings.target_kind == LoopTarget::Custom) {
        const QString text = settings.custom_text.trimmed();
        if (text.isEmpty())
            throw UserError(QStringLiteral("Isi durasi kustom (HH:MM:SS)."));
        // The parsed number is dropped here; compute_loop_target_duration parses the text again
        // and also refuses 0 seconds.
        parse_hhmmss(text);
    } else if (settings.target_kind == LoopTarget::Count) {
        if (settings.repeat_count < 1)
            throw UserError(QStringLiteral("Jumlah ulang siklus minimal 1."));
        if (loop_cycle_duration_seconds(items) <= LOOP_MIN_CYCLE_SECONDS) {
            QString text = QStringLiteral("Durasi siklus tidak terbaca; tidak bisa memakai mode jumlah ulang.");
            // Which file to take out of the list, in the planner's words for the same fault.
            QStringList unreadable;
            for (const LoopMediaItem &item : items) {
                // Written as a negated comparison so that a NaN length is listed along with zero
                // and negative ones.
                if (!(item.duration > 0.0))
                    unreadable << (item.name.isEmpty() || item.name == QLatin1String("-") ? item.path : item.name);
            }
            // The list can be empty although the cycle was refused: a single 0.04 s clip has a
            // readable length but stays under the minimum, so only the first sentence is shown.
            if (!unreadable.isEmpty())
                text += QStringLiteral("\nDurasi tidak terbaca untuk: %1. Hapus file itu atau ganti file yang valid.")
                            .arg(unreadable.join(QStringLiteral(", ")));
            throw UserError(text);
        }
    }
}

// The empty-list check must precede the target check: with no items the cycle is 0, and a count
// target would complain of an unreadable length instead of a missing file.
void validate_loop_can_start(const QString &ffmpeg_path, const QString &ffprobe_path,
                             const QList<LoopMediaItem> &items, const LoopSettings &settings)
{
    validate_export_tools(ffmpeg_path, ffprobe_path);
    validate_loop_items_not_empty(items, settings.loop_mode);
    validate_loop_items_match_mode(items, settings.loop_mode);
    validate_loop_target_settings(settings, items);
}

void validate_loop_before_export(const QString &ffmpeg_path, const QString &ffprobe_path,
                                 const QList<LoopMediaItem> &items, const LoopSettings &settings)
{
    validate_loop_can_start(ffmpeg_path, ffprobe_path, items, settings);
    validate_output_name_not_empty(settings.output_name);
    validate_output_folder(settings.output_dir);
    // A count of repeats is a length only once the cycle is known. A target that has no length
    // yet is refused by the planner, in its own words.
    double target = 0.0;
    try {
        target = compute_loop_target_duration(settings, items);
    } catch (const UserError &) {
        // The error is not lost: prepare_loop_job calls compute_loop_target_duration again after
        // this check, and there it reaches the caller.
        return;
    }
    // The limit itself is allowed: 10 repeats of a 36000 s cycle make 360000 and are refused,
    // while 359999 passes.
    if (target > LOOP_MAX_TARGET_SECONDS)
        throw UserError(loop_target_too_long_text());
}

QString loop_target_too_long_text()
{
    return QStringLiteral("Durasi target loop paling lama 99:59:59.");
}

// Repeats the checks on count and custom text, so it can be called without validating first. Ten
// repeats of a 12.5 s cycle give 125, and "01:30:00" gives 5400. The upper limit is not applied
// here but in validate_loop_before_export.
double compute_loop_target_duration(const LoopSettings &settings, const QList<LoopMediaItem> &items)
{
    if (settings.target_kind == LoopTarget::Count) {
        if (settings.repeat_count < 1)
            throw UserError(QStringLiteral("Jumlah ulang siklus minimal 1."));
        const double cycle = loop_cycle_duration_seconds(items);
        if (cycle <= LOOP_MIN_CYCLE_SECONDS)
            throw UserError(QStringLiteral("Durasi satu siklus tidak terbaca (0). Tambah file valid atau "
                                           "gunakan preset / durasi kustom (HH:MM:SS)."));
        return settings.repeat_count * cycle;
    }
    if (settings.target_kind == LoopTarget::Custom) {
        const QString text = settings.custom_text.trimmed();
        if (text.isEmpty())
            throw UserError(QStringLiteral("Isi durasi kustom dengan format HH:MM:SS (contoh 01:30:00)."));
        const int seconds = parse_hhmmss(text);
        if (seconds <= 0)
            throw UserError(QStringLiteral("Durasi kustom harus lebih dari 0 detik."));
        return seconds;
    }
    if (settings.preset_seconds <= 0)
        throw UserError(QStringLiteral("Pilih preset durasi yang valid."));
    return settings.preset_seconds;
}

PreparedLoopJob plan_loop_commands(const LoopJobInputs &inputs, const QString &output_path,
                                   double target_duration)
{
    PreparedLoopJob job;
    job.output_path = output_path;
    job.target_duration = target_duration;
    // The mute box only exists in video mode; a box left ticked before switching to audio counts as off.
    job.mute_audio = inputs.settings.mute_audio && _is_video_mode(inputs.settings.loop_mode);
    if (job.mute_audio)
        job.log_lines << QStringLiteral("[Loop] Mute Audio aktif — output tanpa suara.");
    // The number fills %1 first; the two-string arg then replaces %2 and %3 in one pass.
    job.log_lines << QStringLiteral("[Loop] Gabung %1 file dulu (siklus %2) lalu ulang sampai %3.")
                         .arg(inputs.items.size())
                         .arg(format_seconds(loop_cycle_duration_seconds(inputs.items)),
                              format_seconds(target_duration));

    const LoopExportPlan plan = build_loop_export_commands(inputs.ffmpeg_path, inputs.ffprobe_path, inputs.items,
                                                           target_duration, output_path, inputs.temp_dir,
                                                           job.mute_audio);
    job.steps = plan.steps;
    // Replaces the path set at the top, because the planner adds an extension to a name that has
    // none.
    job.output_path = plan.output_path;
    job.temp_files = plan.temp_files;
    job.concat_list = plan.concat_list;
    job.sound_list = plan.sound_list;
    if (job.concat_list || job.sound_list) {
        // The lambda owns copies of both lists, so it stays valid when the job is returned or
        // copied. Changing the job's lists afterwards does not change what gets written.
        job.prepare = [lists = QList<std::optional<LoopConcatList>>{job.concat_list, job.sound_list}] {
            for (const std::optional<LoopConcatList> &list : lists) {
                if (list)
                    write_loop_concat_list(*list);
            }
        };
    }
    // The log's overview is made of the steps' own texts, so it can never name a step the job
    // does not run (the sound step of a video loop, say) or miss one.
    QStringList road;
    for (const JobStep &step : qAsConst(job.steps))
        road << step.status_text;
    job.log_lines << QStringLiteral("[Loop] ") + road.join(QStringLiteral(" → ")) + QLatin1Char('.');

    const bool video = _is_video_mode(inputs.settings.loop_mode);
    // One audible item is enough to expect sound over the whole target. With one silent and one
    // audible clip, only the audible one becomes a sound source below.
    const bool sound = std::any_of(inputs.items.cbegin(), inputs.items.cend(), _has_sound) && !job.mute_audio;
    job.expected.picture = video;
    job.expected.picture_seconds = video ? target_duration : 0.0;
    job.expected.sound = sound;
    job.expected.sound_seconds = sound ? target_duration : 0.0;
    for (const LoopMediaItem &item : inputs.items) {
        job.source_paths << item.path;
        if (sound && _has_sound(item))
            job.expected.sound_sources << SoundSource{item.path, item.duration};
    }
    return job;
}

namespace {

// Shared by loop_requested_output_path and prepare_loop_job, so both arrive at the same requested
// path. An empty list passes no extension on.
ResolvedOutputPath _loop_output(const LoopJobInputs &inputs)
{
    const LoopSettings &s = inputs.settings;
    std::optional<QString> ext;
    if (!inputs.items.isEmpty())
        ext = s.keep_output_extension ? asked_loop_output_extension(inputs.items, s.output_name)
                                      : suggested_loop_output_extension(inputs.items);
    return resolve_output_path(s.output_name, s.output_dir, ext);
}

} // namespace

QString loop_requested_output_path(const LoopJobInputs &inputs)
{
    return _loop_output(inputs).requested_path;
}

PreparedLoopJob prepare_loop_job(const LoopJobInputs &inputs)
{
    const LoopSettings &s = inputs.settings;
    validate_loop_before_export(inputs.ffmpeg_path, inputs.ffprobe_path, inputs.items, s);
    const ResolvedOutputPath out = _loop_output(inputs);
    // A name typed without its format got the loop's: said, as a name changed for any reason is.
    QStringList name_lines = out.log_lines;
    if (s.keep_output_extension && !inputs.items.isEmpty() && typed_output_extension(s.output_name).isEmpty())
        name_lines.prepend(missing_extension_line(QFileInfo(out.requested_path).fileName()));
    const double target = compute_loop_target_duration(s, inputs.items);
    PreparedLoopJob job = plan_loop_commands(inputs, out.path, target);
    job.output_name_update = out.output_name_update;
    job.requested_output_path = out.requested_path;
    // Lines about the name go ahead of the plan's own log lines; each is also raised as a notice
    // below.
    job.log_lines = name_lines + job.log_lines;
    for (const QString &line : qAsConst(name_lines))
        job.notices << JobNotice{NoticeKind::SettingChanged, line};
    return job;
}

LoopMode loop_mode_for_items(const QList<LoopMediaItem> &items)
{
    // std::all_of is true for an empty range, so the explicit test is what makes an empty list
    // Loop Video.
    const bool all_audio = !items.isEmpty() && std::all_of(items.cbegin(), items.cend(),
                                                           [](const LoopMediaItem &item) { return item.is_audio_only; });
    return all_audio ? LoopMode::Audio : LoopMode::Video;
}
