// A re-encoded join of two short clips to a long target, through the core's own plan and
// export job: the size of the plan (FFmpeg inputs, longest argument, whole command line, list
// entries), then the wall time of the real export and its speed (output seconds per wall
// second; floor 60x on two cores), and the sync of picture and sound at the end of the result
// (every flash of the marker clips with its beep within one frame).
// Usage: bench_join_export [target_seconds=3600] [plan-only]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

#include "core/export_job.h"
#include "core/ffprobe_utils.h"
#include "core/join_job.h"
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const double target = argc > 1 ? std::max(1.0, atof(argv[1])) : 3600.0;
    const bool plan_only = argc > 2 && QByteArray(argv[2]) == "plan-only";
    QTemporaryDir dir;
    const QString ffprobe = test_media::ffprobe_path();

    JoinJobInputs inputs;
    inputs.ffmpeg_path = test_media::ffmpeg_path();
    inputs.ffprobe_path = ffprobe;
    inputs.temp_dir = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(inputs.temp_dir);
    for (const QString &clip : {test_media::marker_clip(2.0), test_media::marker_clip(3.0)})
        inputs.videos << build_video_item(ffprobe, clip);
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

    ExportJob export_job(join_export_plan(job, JobTempFolder::create(inputs.temp_dir), ffprobe));
    QString message;
    JobStatus status = JobStatus::Pending;
    QEventLoop loop;
    QObject::connect(&export_job, &ExportJob::finished_signal, [&](JobStatus s, const QString &text) {
        status = s;
        message = text;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    export_job.start();
    loop.exec();
    const double wall = timer.nsecsElapsed() / 1e9;
    if (status != JobStatus::Done) {
        std::printf("export failed after %.1f s: %s\n", wall, qPrintable(message.right(400)));
        return 1;
    }
    // The CPU time of every FFmpeg the job ran: on a shared machine the wall time also holds
    // the time other processes had the cores.
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    const double cpu = children.ru_utime.tv_sec + children.ru_stime.tv_sec
                       + (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    const QString out = export_job.output_path();
    const double length = test_media::probe_duration(out);
    std::printf("export: %.1f s wall, output %.1f s, %.1fx real time (floor 60x), %.1f MiB; FFmpeg CPU %.1f s\n",
                wall, length, length / wall, QFileInfo(out).size() / 1048576.0, cpu);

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
