// A re-encoded join of two short clips to a long target, through the core's own plan and
// export job: the size of the plan (FFmpeg inputs, longest argument, whole command line, list
// entries), then the wall time of the real export and its speed (output seconds per wall
// second; floor 60x on two cores), and the sync of picture and sound at the end of the result
// (every flash of the marker clips with its beep within one frame).
// With a sound kind (`music`: background music under the clips' sound, `tracks`: two replacement
// tracks, `both`: tracks and music), the export's sound is mixed and encoded: the job runs as
// planned (two FFmpeg encoding the sound side by side) alternated `rounds` times with the same
// job whose sound one FFmpeg encodes, each with its sound step's wall and CPU time.
// Usage: bench_join_export [target_seconds=3600] [plan-only | music | tracks | both] [rounds=1]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/join_job.h"
#include "test_media.h"

namespace {

// Windows takes at most 32,767 characters on one command line; Linux refuses a single
// argument over 128 KiB.
constexpr int WINDOWS_COMMAND_LINE_MAX = 32767;
constexpr int LINUX_ARGUMENT_MAX = 128 * 1024;

struct CommandSize {
    int inputs = 0;
    int longest_argument = 0;
    int characters = 0;   // the arguments joined with one blank, as a command line
};

CommandSize command_size(const FFmpegCommand &command)
{
    CommandSize size;
    for (const QString &argument : command) {
        size.inputs += argument == QLatin1String("-i") ? 1 : 0;
        size.longest_argument = std::max(size.longest_argument, int(argument.toUtf8().size()));
        size.characters += int(argument.size()) + 1;
    }
    return size;
}

// The last seconds of the result as a small file, so their markers can be read whole.
QString tail_of(const QString &path, const QString &dir, double seconds)
{
    const QString tail = QDir(dir).filePath(QStringLiteral("tail.mkv"));
    QString error;
    if (!test_media::run_ffmpeg({"-sseof", QString::number(-seconds), "-i", path, "-c:v", "libx264", "-preset",
                                 "ultrafast", "-c:a", "pcm_s16le", tail},
                                &error)) {
        std::fprintf(stderr, "tail failed: %s\n", qPrintable(error));
        return QString();
    }
    return tail;
}

struct Run {
    bool ok = false;
    double wall = 0.0;
    double cpu = 0.0;          // every FFmpeg the job ran
    double sound_wall = 0.0;   // the step that mixes and encodes the sound
    QString output;
};

double children_cpu()
{
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    return children.ru_utime.tv_sec + children.ru_stime.tv_sec
           + (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
}

Run run_export(const PreparedJoinJob &job, const QString &temp_dir, const QString &ffprobe)
{
    ExportJob export_job(export_plan_for(job, JobTempFolder::create(temp_dir), ffprobe));
    Run run;
    QString message;
    JobStatus status = JobStatus::Pending;
    QEventLoop loop;
    QObject::connect(&export_job, &ExportJob::finished_signal, [&](const JobResult &result) {
        status = result.status;
        message = result.message;
        loop.quit();
    });
    // The sound step runs from its status until the next one.
    QElapsedTimer step_timer;
    QString current;
    QObject::connect(&export_job, &ExportJob::progress_signal, [&](int, const QString &text) {
        if (text == current)
            return;
        if (current.contains(JOIN_STEP_SOUND_TEXT) && !current.contains(JOIN_STEP_CLIP_SOUND_TEXT))
            run.sound_wall += step_timer.nsecsElapsed() / 1e9;
        current = text;
        step_timer.start();
    });
    const double cpu_before = children_cpu();
    QElapsedTimer timer;
    timer.start();
    export_job.start();
    loop.exec();
    run.wall = timer.nsecsElapsed() / 1e9;
    run.cpu = children_cpu() - cpu_before;
    if (status != JobStatus::Done) {
        std::printf("export failed after %.1f s: %s\n", run.wall, qPrintable(message.right(400)));
        return run;
    }
    run.ok = true;
    run.output = export_job.output_path();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const double target = argc > 1 ? std::max(1.0, atof(argv[1])) : 3600.0;
    const QByteArray kind = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool plan_only = kind == "plan-only";
    const bool music = kind == "music" || kind == "both";
    const bool tracks = kind == "tracks" || kind == "both";
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 1;
    QTemporaryDir dir;
    const QString ffprobe = test_media::ffprobe_path();

    JoinJobInputs inputs;
    inputs.ffmpeg_path = test_media::ffmpeg_path();
    inputs.ffprobe_path = ffprobe;
    inputs.temp_dir = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(inputs.temp_dir);
    for (const QString &clip : {test_media::marker_clip(2.0), test_media::marker_clip(3.0)})
        inputs.videos << build_video_item(ffprobe, clip);
    // Songs as people bring them: MP3 at 44.1 kHz and AAC at 48 kHz, a few minutes each, music
    // of its own length looped under the whole join.
    const auto song = [&](const QString &name, const QString &source, const QStringList &codec) {
        return test_media::make(name, QStringList{"-f", "lavfi", "-i", source} + codec);
    };
    if (tracks) {
        inputs.audios << build_audio_item(ffprobe, song("lagu1.mp3", "anoisesrc=c=pink:r=44100:a=0.2:d=200",
                                                       {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}));
        inputs.audios << build_audio_item(ffprobe, song("lagu2.m4a", "sine=f=330:r=48000:d=170",
                                                       {"-ac", "2", "-c:a", "aac", "-b:a", "160k"}));
    }
    if (music) {
        const AudioItem a = build_audio_item(ffprobe, song("musik.mp3", "anoisesrc=c=brown:r=44100:a=0.3:d=240",
                                                           {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}));
        inputs.backsounds << BacksoundItem{a.path, a.name, a.duration, a.audio_codec};
        inputs.settings.backsound_enabled = true;
    }
    inputs.settings.output_dir = dir.path();
    inputs.settings.output_name = QStringLiteral("gabung.mp4");
    inputs.settings.mode_proses = ProcessMode::Fast;   // two clips: re-encoded all the same
    inputs.settings.auto_duration = false;
    inputs.settings.manual_duration_seconds = int(target);

    const PreparedJoinJob job = prepare_join_job(inputs);
    CommandSize biggest;
    for (const JobStep &step : job.steps) {
        const CommandSize size = command_size(step.command);
        if (size.characters > biggest.characters)
            biggest = size;
    }
    std::printf("target %.0f s, %d steps, largest command: %d inputs, longest argument %d bytes (Linux limit %d), "
                "command line %d characters (Windows limit %d)\n",
                target, int(job.steps.size()), biggest.inputs, biggest.longest_argument, LINUX_ARGUMENT_MAX,
                biggest.characters, WINDOWS_COMMAND_LINE_MAX);
    if (plan_only)
        return 0;

    Run run;
    if (music || tracks) {
        JoinJobInputs single = inputs;
        single.sound_processes = 1;
        const PreparedJoinJob one = prepare_join_job(single);
        for (int r = 0; r < rounds; ++r) {
            for (const auto &[name, planned] : {std::pair{"one FFmpeg for the sound", &one},
                                                 std::pair{"sound in parts side by side", &job}}) {
                run = run_export(*planned, inputs.temp_dir, ffprobe);
                if (!run.ok)
                    return 1;
                const double length = test_media::probe_duration(run.output);
                std::printf("round %d, %s: %.1f s wall, %.1fx real time (floor 60x); sound step %.1f s wall, "
                            "%.1fx; FFmpeg CPU %.1f s\n",
                            r + 1, name, run.wall, length / run.wall, run.sound_wall, length / run.sound_wall,
                            run.cpu);
                std::fflush(stdout);
                QFile::remove(run.output);
            }
        }
        return 0;
    }
    run = run_export(job, inputs.temp_dir, ffprobe);
    if (!run.ok)
        return 1;
    const QString out = run.output;
    const double length = test_media::probe_duration(out);
    std::printf("export: %.1f s wall, output %.1f s, %.1fx real time (floor 60x), %.1f MiB; FFmpeg CPU %.1f s\n",
                run.wall, length, length / run.wall, QFileInfo(out).size() / 1048576.0, run.cpu);

    const QString tail = tail_of(out, dir.path(), 8.0);
    if (tail.isEmpty())
        return 1;
    const test_media::Markers m = test_media::read_markers(tail);
    double worst = 0.0;
    int paired = 0;
    for (double flash : m.flashes) {
        double nearest = 1e9;
        for (double beep : m.beeps)
            nearest = std::min(nearest, std::fabs(beep - flash));
        worst = std::max(worst, nearest);
        paired += nearest < 1e8 ? 1 : 0;
    }
    std::printf("last 8 s: %d flashes, %d beeps, largest flash-to-beep distance %.3f s (one frame: 0.033)\n",
                int(m.flashes.size()), int(m.beeps.size()), paired ? worst : -1.0);
    return 0;
}
