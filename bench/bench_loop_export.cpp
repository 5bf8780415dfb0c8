// Loop export speed and memory.
//
// Speed: clips of several cycle lengths and frame rates (1280x720 at about 2 Mbit/s, 48 kHz
// stereo AAC of tones over noise, as music is) are looped in step to ten minutes or an hour;
// each case prints its steps' wall and FFmpeg CPU times and output length / wall time. Goal: 150x real time
// for an hour of any cycle up to 60 s. For comparison, the old out-of-sync loop (everything
// stream-copied with -stream_loop) of the 10 s clip.
// Memory: the plan of a 99:59:59 loop of a 0.5 s clip, made and its lists written in a child
// process: peak resident memory (VmHWM), wall time and the lists' size on disk (goal < 100 MB).
//
// Usage: bench_loop_export [CASE...]   (default: every case; "list" names them)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "core/media/ffprobe_utils.h"
#include "core/plans/loop_export.h"
#include "test_media.h"

namespace {

struct ClipKind {
    QString rate;      // frame rate as FFmpeg reads it
    int frames;        // picture length in frames
    QString label;
};

// A 1280x720 clip of `frames` frames at `rate`, its sound as long as the picture.
QString make_clip(const ClipKind &k)
{
    const QString name = QStringLiteral("bench_loop_%1f_%2fps.mp4").arg(k.frames).arg(QString(k.rate).replace('/', '_'));
    const QString frames = QString::number(k.frames);
    return test_media::make(
        name, {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1280x720:rate=%1").arg(k.rate), "-f", "lavfi", "-i",
               "aevalsrc='0.2*sin(2*PI*440*t)+0.1*sin(2*PI*660*t)+0.03*(2*random(0)-1)':s=48000:c=stereo",
               "-frames:v", frames, "-c:v", "libx264", "-preset", "veryfast", "-b:v", "2M", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-b:a", "160k", "-shortest"});
}

// CPU seconds of the finished child processes so far (a busy machine stretches wall time, not this).
double children_cpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs the job step by step, a step's side commands beside its own command as the runner does;
// returns the wall time and the FFmpeg CPU time of each step in seconds (a step that keeps
// both cores busy has about twice as much CPU as wall time), or an empty list on failure.
QList<QPair<double, double>> run_job(const JobSteps &job)
{
    QList<QPair<double, double>> times;
    QTemporaryDir logs;
    for (const JobStep &step : job) {
        QElapsedTimer t;
        t.start();
        const double cpu_before = children_cpu();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const FFmpegCommand &cmd : QList<FFmpegCommand>{step.command} + step.side_commands) {
            processes.push_back(std::make_unique<QProcess>());
            QProcess &p = *processes.back();
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            // To a file: a pipe nobody reads while the other process is awaited could fill up.
            p.setStandardErrorFile(logs.filePath(QString::number(processes.size())));
            p.start(cmd.first(), cmd.mid(1));
        }
        for (size_t i = 0; i < processes.size(); ++i) {
            QProcess &p = *processes[i];
            if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                QFile err(logs.filePath(QString::number(i + 1)));
                err.open(QIODevice::ReadOnly);
                std::fprintf(stderr, "ffmpeg failed:\n%s\n", err.readAll().right(2000).constData());
                return {};
            }
        }
        times << qMakePair(t.nsecsElapsed() / 1e9, children_cpu() - cpu_before);
    }
    return times;
}

void write_lists(const LoopExportPlan &plan)
{
    if (plan.concat_list)
        write_loop_concat_list(*plan.concat_list);
    if (plan.sound_list)
        write_loop_concat_list(*plan.sound_list);
}

bool report(const QString &title, const LoopExportPlan &plan, const QString &out, double target)
{
    const double cpu_before = children_cpu();
    QElapsedTimer t;
    t.start();
    write_lists(plan);
    const double lists = t.nsecsElapsed() / 1e9;
    const QList<QPair<double, double>> steps = run_job(plan.steps);
    if (steps.isEmpty())
        return false;
    double total = lists;
    QString detail;
    for (const QPair<double, double> &s : steps) {
        total += s.first;
        detail += QStringLiteral(" %1/%2").arg(s.first, 0, 'f', 2).arg(s.second, 0, 'f', 1);
    }
    const double cpu = children_cpu() - cpu_before;
    const double length = test_media::probe_duration(out);
    std::printf("%-44s target %5.0f s  out %7.1f s  %6.1f MiB  wall %6.2f s (steps wall/cpu%s)  %5.0fx  cpu %6.2f s\n",
                qPrintable(title), target, length, QFileInfo(out).size() / 1048576.0, total, qPrintable(detail),
                length / total, cpu);
    std::fflush(stdout);
    return true;
}

// In the child process: plan and write the lists of a 99:59:59 loop, print what it cost.
int plan_memory_child(const QString &clip, const QString &temp)
{
    QElapsedTimer t;
    t.start();
    const LoopMediaItem item = build_loop_media_item(test_media::ffprobe_path(), clip);
    const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                           {item}, 359999, QDir(temp).filePath("out.mp4"), temp,
                                                           false);
    const double planned = t.nsecsElapsed() / 1e9;
    write_lists(plan);
    const double written = t.nsecsElapsed() / 1e9;
    qint64 on_disk = 0;
    for (const QFileInfo &f : QDir(temp).entryInfoList(QDir::Files))
        on_disk += f.size();
    QFile status(QStringLiteral("/proc/self/status"));
    QByteArray hwm = "?";
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed();
    std::printf("99:59:59 of a 0.5 s clip: plan %.3f s (one ffprobe included), lists written %.3f s, "
                "lists on disk %.1f KiB, peak resident %s\n",
                planned, written - planned, on_disk / 1024.0, hwm.constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--plan-memory-child"))
        return plan_memory_child(args.value(1), args.value(2));
    if (test_media::ffmpeg_path().isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    QTemporaryDir work;
    const QString temp = work.filePath(QStringLiteral("temp"));
    const QString ffmpeg = test_media::ffmpeg_path();
    const QString ffprobe = test_media::ffprobe_path();

    struct Case {
        QString name;
        std::function<bool()> run;
    };
    QList<Case> cases;

    auto loop_case = [&](const QString &name, const QList<ClipKind> &kinds, double target) {
        cases << Case{name, [&, name, kinds, target] {
                          QList<LoopMediaItem> items;
                          for (const ClipKind &k : kinds) {
                              const QString clip = make_clip(k);
                              if (clip.isEmpty()) {
                                  std::fprintf(stderr, "could not make the clip of %s\n", qPrintable(k.label));
                                  return false;
                              }
                              items << build_loop_media_item(ffprobe, clip);
                          }
                          const QString out = work.filePath(name + QStringLiteral(".mp4"));
                          const LoopExportPlan plan =
                              build_loop_export_commands(ffmpeg, ffprobe, items, target, out, temp, false);
                          QString title;
                          for (const ClipKind &k : kinds)
                              title += (title.isEmpty() ? QString() : QStringLiteral(" + ")) + k.label;
                          const bool ok = report(name + ": " + title, plan, out, target);
                          QFile::remove(out);
                          QDir(temp).removeRecursively();
                          return ok;
                      }};
    };

    const ClipKind ten{"30", 300, "10 s @30"};
    cases << Case{"old", [&] {
                      const QString clip = make_clip(ten);
                      const QString out = work.filePath(QStringLiteral("old.mp4"));
                      LoopExportPlan before;
                      before.steps = steps_for_commands({FFmpegCommand{ffmpeg, "-y", "-fflags", "+genpts", "-stream_loop",
                                                                       "-1", "-i", clip, "-t", "3600", "-c", "copy",
                                                                       "-avoid_negative_ts", "make_zero", out}});
                      const bool ok = report("old: 10 s @30, all stream-copied (drifts)", before, out, 3600);
                      QFile::remove(out);
                      return ok;
                  }};
    loop_case("c10_1h", {ten}, 3600);
    loop_case("c2.002_1h", {{"30000/1001", 60, "2.002 s @29.97"}}, 3600);
    loop_case("c2.035_1h", {{"30000/1001", 61, "2.035 s @29.97"}}, 3600);
    loop_case("c20_1h", {{"25", 500, "20 s @25"}}, 3600);
    loop_case("c37_10m", {{"30", 1110, "37 s @30"}}, 600);
    loop_case("c37_1h", {{"30", 1110, "37 s @30"}}, 3600);
    loop_case("c37.004_1h", {{"30000/1001", 1109, "37.004 s @29.97"}}, 3600);
    loop_case("c45.045_1h", {{"24000/1001", 1080, "45.045 s @23.976"}}, 3600);
    loop_case("c60_1h", {{"30", 1800, "60 s @30"}}, 3600);
    loop_case("c112.5_10m", {{"30", 3375, "112.5 s @30"}}, 600);
    loop_case("c112.5_1h", {{"30", 3375, "112.5 s @30"}}, 3600);
    loop_case("two_1h", {ten, {"30", 301, "10.033 s @30"}}, 3600);
    cases << Case{"memory", [&] {
                      const QString clip = make_clip({"30", 15, "0.5 s @30"});
                      QProcess child;
                      child.setProcessChannelMode(QProcess::ForwardedChannels);
                      child.start(QCoreApplication::applicationFilePath(),
                                  {"--plan-memory-child", clip, work.filePath(QStringLiteral("memory"))});
                      return child.waitForFinished(-1) && child.exitCode() == 0;
                  }};

    if (args.value(0) == QLatin1String("list")) {
        for (const Case &c : cases)
            std::printf("%s\n", qPrintable(c.name));
        return 0;
    }
    int failed = 0;
    for (const Case &c : cases) {
        if (!args.isEmpty() && !args.contains(c.name))
            continue;
        if (!c.run()) {
            std::fprintf(stderr, "%s failed\n", qPrintable(c.name));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
