// Loop export speed: a 10-second 1280x720 clip with 48 kHz stereo AAC sound repeated to one
// hour, in step: the picture copied, the sound cut into an exact PCM cycle and encoded once.
// For comparison, in the same run, the old out-of-sync loop (everything stream-copied with
// -stream_loop). Floor: 40x real time on two cores; aim 150x.
// Usage: bench_loop_export [target_seconds]   (default 3600)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "core/ffprobe_utils.h"
#include "core/loop_export.h"
#include "test_media.h"

namespace {

LoopMediaItem clip_item(const QString &path)
{
    return build_loop_media_item(test_media::ffprobe_path(), path);
}

// Runs the job step by step; returns the wall time of each step in seconds, or an empty list on failure.
QList<double> run_job(const FFmpegJob &job)
{
    QList<double> times;
    for (const FFmpegCommand &cmd : job) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(cmd.first(), cmd.mid(1));
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed:\n%s\n", p.readAllStandardError().right(2000).constData());
            return {};
        }
        times << t.nsecsElapsed() / 1e9;
    }
    return times;
}

bool report(const char *title, const LoopExportPlan &plan, const QString &out, double target)
{
    if (plan.concat_list)
        write_loop_concat_list(*plan.concat_list);
    if (plan.sound_list)
        write_loop_concat_list(*plan.sound_list);
    const QList<double> steps = run_job(plan.commands);
    if (steps.isEmpty())
        return false;
    double total = 0;
    for (double s : steps)
        total += s;
    const double length = test_media::probe_duration(out);
    std::printf("%s\n", title);
    for (int i = 0; i < steps.size(); ++i)
        std::printf("  step %d/%d: %.2f s\n", i + 1, int(steps.size()), steps[i]);
    std::printf("  output length %.1f s (target %.0f), size %.1f MiB\n", length, target,
                QFileInfo(out).size() / 1048576.0);
    std::printf("  wall time %.2f s, output length / wall time = %.0fx real time\n", total, length / total);
    if (steps.size() > 1)
        std::printf("  repeat step alone: %.0fx real time\n", length / steps.last());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double target = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 3600.0;
    if (test_media::ffmpeg_path().isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    // About 2 Mbit/s, a typical upload; the hour-long output is then near 900 MB.
    const QString clip = test_media::make(
        QStringLiteral("bench_clip_1280x720_10s.mp4"),
        {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:v", "libx264", "-preset", "veryfast",
         "-b:v", "2M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-shortest"});
    const QString clip2 = test_media::make(
        QStringLiteral("bench_clip2_1280x720_10s.mp4"),
        {"-f", "lavfi", "-i", "mandelbrot=size=1280x720:rate=30", "-f", "lavfi", "-i",
         "sine=frequency=660:sample_rate=48000", "-t", "10", "-ac", "2", "-c:v", "libx264", "-preset", "veryfast",
         "-b:v", "2M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k"});
    if (clip.isEmpty() || clip2.isEmpty()) {
        std::fprintf(stderr, "could not make the source clips\n");
        return 1;
    }
    QTemporaryDir work;
    const QString temp = work.filePath(QStringLiteral("temp"));

    const QString old = work.filePath(QStringLiteral("loop_old_stream_copy.mp4"));
    LoopExportPlan before;
    before.commands << FFmpegCommand{test_media::ffmpeg_path(), "-y", "-fflags", "+genpts", "-stream_loop", "-1",
                                     "-i", clip, "-t", QString::number(target), "-c", "copy",
                                     "-avoid_negative_ts", "make_zero", old};
    if (!report("Before: one clip, everything stream-copied (sound drifts):", before, old, target))
        return 1;
    QFile::remove(old);

    const QString out1 = work.filePath(QStringLiteral("loop_one_clip.mp4"));
    const LoopExportPlan one = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                          {clip_item(clip)}, target, out1, temp, false);
    if (!report("One 10 s 1280x720 clip, in step (picture copied, sound cut exactly, one block encoded and copied):", one, out1, target))
        return 1;
    QFile::remove(out1);

    const QString out2 = work.filePath(QStringLiteral("loop_two_clips.mp4"));
    const LoopExportPlan two = build_loop_export_commands(
        test_media::ffmpeg_path(), test_media::ffprobe_path(), {clip_item(clip), clip_item(clip2)},
        target, out2, temp, false);
    if (!report("Two 10 s 1280x720 clips, cycle encoded once, then repeated in step:", two, out2, target))
        return 1;
    return 0;
}
