// vandrel-cli: the window's four jobs from a terminal, on the very same core.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "app/cli_options.h"
#include "core/ffmpeg/progress_estimate.h"
#include "core/app/app_paths.h"
#include "core/app/app_version.h"
#include "core/plans/cbr_engine.h"
#include "core/base/child_process.h"
#include "core/plans/compress_engine.h"
#include "core/plans/compress_trial.h"
#include "core/base/number_format.h"
#include "core/plans/conversion_jobs.h"
#include "core/media/encoder_detector.h"
#include "core/jobs/export_job.h"
#include "core/jobs/export_output.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/base/filename_safe.h"
#include "core/jobs/job_temp_folder.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/input_files.h"
#include "core/plans/join_job.h"
#include "core/plans/loop_job.h"
#include "core/app/tool_locator.h"
#include "core/base/user_error.h"

namespace {

enum ExitCode { EXIT_DONE = 0, EXIT_FFMPEG_FAILED = 1, EXIT_USAGE = 2, EXIT_INTERRUPTED = 130 };

void print_out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString json_line(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonArray to_json(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QJsonArray to_json(const FFmpegJob &job)
{
    QJsonArray out;
    for (const FFmpegCommand &command : job)
        out.append(to_json(command));
    return out;
}

// A step as a dry run shows it: its text, its command, and what happens when it fails.
QJsonObject to_json(const JobStep &step)
{
    QJsonObject object{{QStringLiteral("status"), step.status_text},
                       {QStringLiteral("command"), to_json(step.command)},
                       {QStringLiteral("share"), step.share},
                       {QStringLiteral("output_seconds"), step.output_seconds}};
    if (!step.side_commands.isEmpty()) {
        QJsonArray sides;
        for (const FFmpegCommand &side : step.side_commands)
            sides.append(to_json(side));
        object.insert(QStringLiteral("side_commands"), sides);
    }
    if (step.on_failure == StepFailure::SkipWithNotice) {
        object.insert(QStringLiteral("skip_notice"), step.skip_notice.text);
        if (step.replace_rest_if_skipped) {
            QJsonArray instead;
            for (const JobStep &other : step.instead_if_skipped)
                instead.append(to_json(other));
            object.insert(QStringLiteral("instead_if_skipped"), instead);
        }
    }
    return object;
}

// ---- interruption -------------------------------------------------------------------------

// Ctrl-C / SIGTERM / SIGHUP only set a flag and poke a pipe; the event loop does the stopping.
volatile std::sig_atomic_t g_interrupted = 0;
#ifndef Q_OS_WIN
int g_signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    g_interrupted = 1;
    if (g_signal_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    }
}
#else
BOOL WINAPI on_console_event(DWORD)
{
    g_interrupted = 1;
    return TRUE;
}
#endif

void install_signal_handlers()
{
#ifndef Q_OS_WIN
    if (::pipe(g_signal_pipe) == 0) {
        ::fcntl(g_signal_pipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(g_signal_pipe[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(g_signal_pipe[1], F_SETFL, O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal ends the run as Ctrl-C does: nothing half-written stays behind.
    sigaction(SIGHUP, &action, nullptr);
#else
    SetConsoleCtrlHandler(on_console_event, TRUE);
#endif
}

// ---- progress display ---------------------------------------------------------------------

QString clock_text(qint64 seconds)
{
    return format_seconds(static_cast<double>(std::max<qint64>(0, seconds)));
}

class ProgressPrinter {
public:
    ProgressPrinter(bool json, bool terminal) : m_json(json), m_terminal(terminal) { m_elapsed.start(); }

    void update(int percent, const QString &status)
    {
        if (m_json) {
            print_err(json_line({{QStringLiteral("percent"), percent}, {QStringLiteral("status"), status}}));
            return;
        }
        if (!m_terminal)
            return;
        m_estimate.update(percent, m_elapsed.elapsed());
        const QString left = m_estimate.text();
        const int width = 30;
        const int filled = std::clamp(percent, 0, 100) * width / 100;
        const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
        const QString line = QStringLiteral("\r[%1] %2% %3 | %4 | sisa ~%5\x1b[K")
                                 .arg(bar)
                                 .arg(percent, 3)
                                 .arg(status, clock_text(m_elapsed.elapsed() / 1000), left);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
        m_line_open = true;
    }

    // Ends the rewriting line before anything else is written to the terminal.
    void break_line()
    {
        if (m_line_open) {
            std::fputc('\n', stderr);
            m_line_open = false;
        }
    }

private:
    bool m_json;
    bool m_terminal;
    bool m_line_open = false;
    QElapsedTimer m_elapsed;
    TimeLeftEstimate m_estimate;
};

// ---- running a job ------------------------------------------------------------------------

// Runs one export through the core's export job: the output name is reserved, FFmpeg writes a
// partial file that becomes the final name only after success, and the job's temporary folder
// goes away whatever the outcome. An interruption cancels the job and waits for its end.
// `after_success` gets the finished output's path.
int run_job(ExportPlan plan, const CliOptions &options,
            const std::function<void(const QString &)> &after_success = {})
{
    const bool terminal = isatty(fileno(stderr)) != 0;
    ProgressPrinter progress(options.progress_json, terminal);
    ExportJob job(std::move(plan));
    int exit_code = EXIT_DONE;
    // The planner's log lines come with the job's start; without --verbose only notices show.

    QObject::connect(&job, &ExportJob::progress_signal, [&](int percent, const QString &status) {
        progress.update(percent, status);
    });
    QObject::connect(&job, &ExportJob::notice_signal, [&](const JobNotice &notice) {
        if (!options.verbose) {   // with --verbose the log line says it already
            progress.break_line();
            print_err(notice.text);
        }
    });
    if (options.verbose) {
        QObject::connect(&job, &ExportJob::log_signal, [&](const QString &text) {
            progress.break_line();
            print_err(text);
        });
    }
    QObject::connect(&job, &ExportJob::finished_signal, [&](const JobResult &result) {
        progress.break_line();
        if (result.status == JobStatus::Done) {
            exit_code = EXIT_DONE;
            if (after_success)
                after_success(result.output_path);
        } else if (result.status == JobStatus::Cancelled) {
            exit_code = EXIT_INTERRUPTED;
        } else {
            const FailureExplanation why = explain_job_failure(result);
            print_err(why.headline);
            // A reason recognised is said in one line the user can act on; for any other,
            // FFmpeg's own last lines are the only clue and follow the headline.
            if (why.general)
                print_err(why.details);
            // A job that never got to FFmpeg failed on what the user gave it (a folder that
            // cannot be written, a name the lists cannot hold): usage, as the help says.
            exit_code = result.failed_before_steps() ? EXIT_USAGE : EXIT_FFMPEG_FAILED;
        }
        QCoreApplication::exit(exit_code);
    });

    const auto interrupt = [&job]() { job.cancel(); };
#ifndef Q_OS_WIN
    QSocketNotifier notifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&]() {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(g_signal_pipe[0], buffer, sizeof buffer);
        interrupt();
    });
#else
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (g_interrupted)
            interrupt();
    });
    poll.start(100);
#endif

    if (g_interrupted)
        return EXIT_INTERRUPTED;
    job.start();
    QCoreApplication::exec();
    // A Ctrl-C in a terminal reaches FFmpeg too, which may then fail its step before the event
    // loop sees the signal: that is still an interruption (the job has removed its partial file).
    if (job.status() != JobStatus::Done && g_interrupted)
        return EXIT_INTERRUPTED;
    // In the system's own spelling, as a script on Windows hands it on ("C:\\Video\\a.mp4").
    if (exit_code == EXIT_DONE)
        print_out(QDir::toNativeSeparators(job.output_path()));
    return exit_code;
}

// The repetition lists a loop writes when it starts, so a dry run's commands can be replayed.
QJsonObject list_json(const LoopConcatList &list)
{
    QJsonArray companions;
    for (const LoopConcatList &companion : list.companions)
        companions.append(list_json(companion));
    return {{QStringLiteral("path"), list.path},
            {QStringLiteral("entries"), QJsonArray::fromStringList(list.entries)},
            {QStringLiteral("count"), list.count},
            {QStringLiteral("pass_us"), QStringLiteral("%1/%2").arg(list.pass_us_num).arg(list.pass_us_den)},
            {QStringLiteral("keep_start"), list.keep_start},
            {QStringLiteral("plain"), list.plain},
            {QStringLiteral("companions"), companions}};
}

QJsonArray lists_json(const QList<std::optional<LoopConcatList>> &lists)
{
    QJsonArray out;
    for (const std::optional<LoopConcatList> &list : lists) {
        if (list)
            out.append(list_json(*list));
    }
    return out;
}

void print_dry_run(const ExportPlan &plan, const QJsonArray &lists = QJsonArray())
{
    // The steps as they would run: FFmpeg writes the partial file, which becomes `output`
    // after success and the check.
    const QString partial = partial_output_path(plan.output_path);
    const JobSteps steps = steps_writing_partial(plan.steps, partial);
    QJsonArray steps_json;
    for (const JobStep &step : steps)
        steps_json.append(to_json(step));
    QJsonArray notices;
    for (const JobNotice &notice : plan.notices)
        notices.append(notice.text);
    const ExpectedResult &expected = plan.expected;
    print_out(json_line({{QStringLiteral("steps"), steps_json},
                         {QStringLiteral("commands"), to_json(step_commands(steps))},
                         {QStringLiteral("temp_files"), to_json(plan.temp_files)},
                         {QStringLiteral("lists"), lists},
                         {QStringLiteral("temp_dir"), plan.temp_folder ? plan.temp_folder->path() : QString()},
                         {QStringLiteral("target_duration"), plan.target_duration},
                         {QStringLiteral("notices"), notices},
                         {QStringLiteral("expected"), QJsonObject{{QStringLiteral("picture"), expected.picture},
                                                                  {QStringLiteral("picture_seconds"), expected.picture_seconds},
                                                                  {QStringLiteral("sound"), expected.sound},
                                                                  {QStringLiteral("sound_seconds"), expected.sound_seconds}}},
                         {QStringLiteral("sources"), to_json(plan.source_paths)},
                         {QStringLiteral("partial"), partial},
                         {QStringLiteral("output"), plan.output_path}}));
}

// Prints the plan, or runs it.
int dry_run_or_run(ExportPlan plan, const CliOptions &options, const QJsonArray &lists = QJsonArray(),
                   const std::function<void(const QString &)> &after_success = {})
{
    if (options.dry_run) {
        // What a run would say before its first step, said by the dry run too.
        if (options.verbose) {
            for (const QString &line : qAsConst(plan.log_lines))
                print_err(line);
        }
        for (const JobNotice &notice : qAsConst(plan.notices))
            print_err(notice.text);
        print_dry_run(plan, lists);
        return EXIT_DONE;
    }
    return run_job(std::move(plan), options, after_success);
}

// ---- commands -----------------------------------------------------------------------------

QJsonObject record_json(const VideoItem &item)
{
    return {{QStringLiteral("path"), item.path}, {QStringLiteral("name"), item.name},
            {QStringLiteral("duration"), item.duration}, {QStringLiteral("resolution"), item.resolution},
            {QStringLiteral("video_codec"), item.video_codec}, {QStringLiteral("has_audio"), item.has_audio},
            {QStringLiteral("audio_codec"), item.audio_codec},
            {QStringLiteral("duration_measured"), item.duration_measured},
            {QStringLiteral("sound_offset"), item.sound_offset},
            {QStringLiteral("sound_tracks"), QJsonArray::fromStringList(item.sound_track_names)},
            {QStringLiteral("sound_track_used"), item.sound_tracks > 0 ? item.chosen_sound_track + 1 : 0},
            {QStringLiteral("subtitle_tracks"), item.subtitle_tracks}};
}

QJsonObject record_json(const AudioItem &item)
{
    return {{QStringLiteral("path"), item.path}, {QStringLiteral("name"), item.name},
            {QStringLiteral("duration"), item.duration}, {QStringLiteral("audio_codec"), item.audio_codec},
            {QStringLiteral("duration_measured"), item.duration_measured}};
}

QJsonObject record_json(const LoopMediaItem &item)
{
    return {{QStringLiteral("path"), item.path},           {QStringLiteral("name"), item.name},
            {QStringLiteral("duration"), item.duration},   {QStringLiteral("is_audio_only"), item.is_audio_only},
            {QStringLiteral("width"), item.width},         {QStringLiteral("height"), item.height},
            {QStringLiteral("video_codec"), item.video_codec}, {QStringLiteral("audio_codec"), item.audio_codec},
            {QStringLiteral("duration_measured"), item.duration_measured},
            {QStringLiteral("sound_offset"), item.sound_offset},
            {QStringLiteral("sound_lead"), item.sound_lead},
            {QStringLiteral("sound_tail"), item.sound_tail}};
}

// The record of every file is printed; a file ffprobe could not read is named on stderr and
// makes the exit status 1, so a script can tell a real record from the defaults.
int command_probe(const CliOptions &options, const FFToolPaths &tools)
{
    int exit_code = EXIT_DONE;
    for (const QString &file : options.files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        bool readable = false;
        if (options.probe_kind == QLatin1String("video"))
            print_out(json_line(record_json(build_video_item(tools.ffprobe, path, PROBE_TIMEOUT_MS, &readable))));
        else if (options.probe_kind == QLatin1String("audio"))
            print_out(json_line(record_json(build_audio_item(tools.ffprobe, path, PROBE_TIMEOUT_MS, &readable))));
        else
            print_out(json_line(record_json(build_loop_media_item(tools.ffprobe, path, PROBE_TIMEOUT_MS, &readable))));
        if (!readable) {
            print_err(QStringLiteral("File tidak bisa dibaca: %1").arg(QDir::toNativeSeparators(path)));
            exit_code = EXIT_FFMPEG_FAILED;
        }
    }
    return exit_code;
}

int command_encoders(const CliOptions &options, const FFToolPaths &tools)
{
    const EncoderStatus status = detect_encoders(tools.ffmpeg);
    const QStringList hints = get_encoder_detection_hints();
    if (options.json) {
        QJsonObject object;
        for (auto it = status.cbegin(); it != status.cend(); ++it)
            object.insert(it.key(), it.value());
        object.insert(QStringLiteral("hints"), to_json(hints));
        print_out(json_line(object));
        return EXIT_DONE;
    }
    print_out(format_encoder_status_line(status));
    for (const QString &hint : hints)
        print_out(hint);
    return EXIT_DONE;
}

QString output_folder(const QString &output) { return QFileInfo(output).absolutePath(); }
QString output_name(const QString &output) { return QFileInfo(output).fileName(); }

QStringList absolute_paths(const QStringList &files)
{
    QStringList out;
    for (const QString &file : files)
        out << QFileInfo(file).absoluteFilePath();
    return out;
}

// The format given to a name typed without one, said first among the plan's notices with the
// name the plan asks for (already cleaned, not yet made unique), as a loop plan says it.
void tell_name_change(ExportPlan &plan, const AskedOutputName &asked)
{
    if (!asked.extension_added)
        return;
    const QString requested = plan.output_base_path.isEmpty() ? plan.output_path : plan.output_base_path;
    plan.notices.prepend(JobNotice{NoticeKind::SettingChanged, missing_extension_line(QFileInfo(requested).fileName())});
}

int command_join(const CliOptions &options, const FFToolPaths &tools)
{
    const AskedOutputName asked = asked_mp4_output_name(options.output, QStringLiteral("Hasil gabung video"));
    JoinJobInputs inputs;
    inputs.ffmpeg_path = tools.ffmpeg;
    inputs.ffprobe_path = tools.ffprobe;
    validate_input_files(absolute_paths(options.files), QStringLiteral("File video"));
    // A track or music file that cannot be used is named before anything probes it: a pipe
    // would keep ffprobe, and then FFmpeg, waiting for ever.
    for (const QString &file : options.audio_files) {
        if (const auto problem = join_track_file_problem(QFileInfo(file).absoluteFilePath(), JoinTrackRole::Replacement))
            throw UserError(*problem);
    }
    for (const QString &file : options.backsound_files) {
        if (const auto problem = join_track_file_problem(QFileInfo(file).absoluteFilePath(), JoinTrackRole::Music))
            throw UserError(*problem);
    }
    for (const QString &file : options.files)
        inputs.videos.append(build_video_item(tools.ffprobe, QFileInfo(file).absoluteFilePath()));
    for (const QString &file : options.audio_files)
        inputs.audios.append(build_audio_item(tools.ffprobe, QFileInfo(file).absoluteFilePath()));
    for (const QString &file : options.backsound_files) {
        const AudioItem probed = build_audio_item(tools.ffprobe, QFileInfo(file).absoluteFilePath());
        inputs.backsounds.append(BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec});
    }
    JoinSettings &settings = inputs.settings;
    settings.output_name = output_name(asked.name);
    settings.output_dir = output_folder(asked.name);
    settings.mode_proses = options.join_mode;
    settings.quality = options.quality;
    settings.encoder_preference = options.encoder_preference;
    settings.audio_order = options.audio_order;
    settings.volume_baru = options.volume;
    settings.backsound_enabled = !inputs.backsounds.isEmpty();
    settings.backsound_volume = options.backsound_volume;
    settings.auto_duration = !options.manual_duration_seconds.has_value();
    settings.manual_duration_seconds = options.manual_duration_seconds.value_or(0);

    validate_join_can_start(tools.ffmpeg, tools.ffprobe, inputs.videos);
    validate_join_before_export(tools.ffmpeg, tools.ffprobe, inputs.videos, settings);
    validate_join_tracks(inputs.audios, inputs.backsounds);

    // A real run detects the encoders when it will re-encode, as the window's first show does;
    // a dry run runs no FFmpeg and plans with the CPU-only status.
    if (!options.dry_run && join_reencodes(inputs.videos, settings.mode_proses))
        inputs.encoder_status = detect_encoders(tools.ffmpeg);

    std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(options.temp_dir);
    inputs.temp_dir = folder->path();
    const PreparedJoinJob job = prepare_join_job(inputs);
    ExportPlan plan = export_plan_for(job, folder, tools.ffprobe);
    folder.reset();   // the plan holds it now
    tell_name_change(plan, asked);
    return dry_run_or_run(std::move(plan), options);
}

int command_loop(const CliOptions &options, const FFToolPaths &tools)
{
    validate_output_name_line_breaks(options.output);
    LoopJobInputs inputs;
    inputs.ffmpeg_path = tools.ffmpeg;
    inputs.ffprobe_path = tools.ffprobe;
    validate_input_files(absolute_paths(options.files), QStringLiteral("File"));
    for (const QString &file : options.files)
        inputs.items.append(build_loop_media_item(tools.ffprobe, QFileInfo(file).absoluteFilePath()));
    LoopSettings &settings = inputs.settings;
    settings.loop_mode = loop_mode_for_items(inputs.items);
    settings.target_kind = options.loop_target_kind;
    settings.repeat_count = options.loop_repeat;
    settings.preset_seconds = options.loop_preset_minutes * 60;
    settings.custom_text = options.loop_duration_text;
    settings.mute_audio = options.mute && settings.loop_mode == LoopMode::Video;
    settings.output_name = output_name(options.output);
    settings.output_dir = output_folder(options.output);
    settings.keep_output_extension = true;

    validate_loop_can_start(tools.ffmpeg, tools.ffprobe, inputs.items, settings);
    validate_loop_before_export(tools.ffmpeg, tools.ffprobe, inputs.items, settings);
    std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(options.temp_dir);
    inputs.temp_dir = folder->path();
    const PreparedLoopJob job = prepare_loop_job(inputs);
    ExportPlan plan = export_plan_for(job, folder, tools.ffprobe);
    folder.reset();
    return dry_run_or_run(std::move(plan), options, lists_json({job.concat_list, job.sound_list}));
}

OutputPolicy conversion_policy(const CliOptions &options)
{
    return options.overwrite ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
}

int command_cbr(const CliOptions &options, const FFToolPaths &tools)
{
    const AskedOutputName asked = asked_mp4_output_name(options.output, QStringLiteral("Hasil CBR"));
    const QString input = QFileInfo(options.files.value(0)).absoluteFilePath();
    validate_conversion_input(input);
    const VideoItem video = build_video_item(tools.ffprobe, input);
    validate_conversion_source(video);
    const OutputPolicy policy = conversion_policy(options);
    validate_output_folder(output_folder(asked.name));
    const QString output = QFileInfo(asked.name).absoluteFilePath();
    const CbrJob job = plan_cbr_job(tools.ffmpeg, video, output, options.cbr_preset, options.keyframe_sec,
                                    !options.no_audio, policy);
    ExportPlan plan = export_plan_for(job, JobTempFolder::create(options.temp_dir), tools.ffprobe);
    tell_name_change(plan, asked);
    return dry_run_or_run(std::move(plan), options);
}

int command_compress(const CliOptions &options, const FFToolPaths &tools)
{
    const AskedOutputName asked = asked_mp4_output_name(options.output, QStringLiteral("Hasil kompres"));
    const QString input = QFileInfo(options.files.value(0)).absoluteFilePath();
    validate_conversion_input(input);
    const VideoItem video = build_video_item(tools.ffprobe, input);
    validate_conversion_source(video);
    // Same as the window: the stored detection result, here detected on the spot for a real run.
    const EncoderStatus status = options.dry_run ? default_encoder_status() : detect_encoders(tools.ffmpeg);
    const OutputPolicy policy = conversion_policy(options);
    validate_output_folder(output_folder(asked.name));
    const QString output = QFileInfo(asked.name).absoluteFilePath();
    const CompressJob job = plan_compress_job(tools.ffmpeg, video, output, options.compress_profile,
                                              !options.downscale, status, policy);
    const qint64 bytes = QFileInfo(input).size();
    if (options.verbose) {
        // The page's estimates for the same source, so a run can be held against them: the
        // one from the file's facts, then the one measured by a trial encode.
        const auto [width, height] = resolution_size(video.resolution);
        const double mb = estimate_output_size_mb(bytes, options.compress_profile, !options.downscale, width, height,
                                                  video.duration, video.has_audio);
        print_err(QStringLiteral("Estimasi hasil: %1 (%2 MB)")
                      .arg(compress_estimate_text(bytes, options.compress_profile, !options.downscale, width, height,
                                                  video.duration, video.has_audio),
                           format_fixed(mb, 3)));
        const std::optional<double> measured =
            measure_compress_size(tools.ffmpeg, video, options.compress_profile, !options.downscale, status);
        if (measured) {
            print_err(QStringLiteral("Estimasi terukur: %1 (%2 MB)")
                          .arg(estimate_bytes_text(*measured), format_fixed(*measured / 1048576.0, 3)));
            if (compress_would_grow(*measured, bytes))
                print_err(compress_growth_warning_text(*measured, bytes, options.compress_profile, std::nullopt));
        } else {
            print_err(QStringLiteral("Estimasi terukur: tidak dapat diukur"));
        }
    }
    ExportPlan plan = export_plan_for(job, JobTempFolder::create(options.temp_dir), tools.ffprobe);
    tell_name_change(plan, asked);
    // A result that outgrew its source is said, so a script does not take it for a saving.
    return dry_run_or_run(std::move(plan), options, QJsonArray(), [bytes](const QString &output) {
        const QString grew = compress_growth_text(bytes, QFileInfo(output).size());
        if (!grew.isEmpty())
            print_err(grew);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrel"));
    ChildProcess::set_work_priority_lowered(false);
#ifdef Q_OS_WIN
    // Everything is printed as UTF-8 ("…", "—", names with "ñ"); a console reads its own code
    // page unless told. Output into a pipe or file is the same bytes either way.
    SetConsoleOutputCP(CP_UTF8);
#endif

    CliOptions options;
    try {
        options = parse_cli_options(QCoreApplication::arguments().mid(1));
    } catch (const UserError &error) {
        print_err(error.text());
        print_err(cli_usage_text());
        return EXIT_USAGE;
    }
    if (options.version) {
        print_out(version_line(QStringLiteral("vandrel-cli")));
        return EXIT_DONE;
    }
    if (options.help) {
        print_out(cli_usage_text(options.command));
        return EXIT_DONE;
    }

    FFToolPaths tools = resolve_ff_tools(default_tool_search_roots());
    if (!options.ffmpeg.isEmpty())
        tools.ffmpeg = QFileInfo(options.ffmpeg).absoluteFilePath();
    if (!options.ffprobe.isEmpty())
        tools.ffprobe = QFileInfo(options.ffprobe).absoluteFilePath();
    if (options.temp_dir.isEmpty())
        options.temp_dir = app_temp_dir();
    options.temp_dir = QDir(options.temp_dir).absolutePath();

    install_signal_handlers();
    try {
        if (options.command == QLatin1String("probe"))
            return command_probe(options, tools);
        if (options.command == QLatin1String("encoders"))
            return command_encoders(options, tools);
        if (options.command == QLatin1String("join"))
            return command_join(options, tools);
        if (options.command == QLatin1String("loop"))
            return command_loop(options, tools);
        if (options.command == QLatin1String("cbr"))
            return command_cbr(options, tools);
        if (options.command == QLatin1String("compress"))
            return command_compress(options, tools);
    } catch (const UserError &error) {
        print_err(error.text());
        return EXIT_USAGE;
    } catch (const std::exception &error) {
        print_err(QString::fromLocal8Bit(error.what()));
        return EXIT_USAGE;
    }
    return EXIT_USAGE;
}
