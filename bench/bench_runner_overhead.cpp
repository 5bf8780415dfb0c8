// Cost of running a real encode through FFmpegRunner instead of a bare QProcess.
// The same encode (about 10 s on the machine, calibrated first) runs bare and through the runner,
// alternating which goes first, in 5 pairs. Target: median runner/bare wall-time ratio <= 1.02.
//
// Usage: bench_runner_overhead [pairs] [target_seconds] [content_seconds (skips the calibration)]
#include "core/ffmpeg/ffmpeg_runner.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QStringList encode_command(const QString &out, double content_seconds)
{
    return {test_media::ffmpeg_path(), "-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=640x360:rate=30", "-t", QString::number(content_seconds, 'f', 2),
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", out};
}

double cpu_seconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double self_cpu_seconds() { return cpu_seconds(RUSAGE_SELF); }

// CPU used by this process and its finished children: the work done, unlike wall time, hardly
// depends on what else the machine is busy with.
double total_cpu_seconds() { return cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN); }

struct Timing {
    double wall = 0;
    double cpu = 0;   // this process + the child
};

template <typename F>
Timing timed(F f)
{
    const double cpu_before = total_cpu_seconds();
    QElapsedTimer t;
    t.start();
    f();
    return {t.nsecsElapsed() / 1e9, total_cpu_seconds() - cpu_before};
}

double run_bare(const QStringList &cmd)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(cmd.first(), cmd.mid(1));
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

double run_runner(const QStringList &cmd, double target, qint64 *progress_count, double *cpu)
{
    FFmpegRunner runner;
    bool done = false;
    bool ok = false;
    QObject::connect(&runner, &FFmpegRunner::progress_signal, [&](int, const QString &) { ++*progress_count; });
    QObject::connect(&runner, &FFmpegRunner::finished_signal, [&](const JobResult &result) {
        ok = result.status == JobStatus::Done;
        done = true;
    });
    const double cpu_before = self_cpu_seconds();
    QElapsedTimer t;
    t.start();
    runner.run({cmd}, target);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double s = t.nsecsElapsed() / 1e9;
    *cpu = self_cpu_seconds() - cpu_before;
    if (!ok)
        std::fprintf(stderr, "runner job failed\n");
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const double wanted = argc > 2 ? atof(argv[2]) : 10.0;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mp4"));

    // Calibrate the content length so one bare encode takes about `wanted` seconds (the faster of
    // two probes, since a busy machine only ever slows a run down).
    const double probe_content = 10.0;
    const double probe_time = std::min(run_bare(encode_command(out, probe_content)),
                                       run_bare(encode_command(out, probe_content)));
    const double content = argc > 3 ? atof(argv[3])
                                    : std::max(1.0, std::round(probe_content * wanted / probe_time));
    const QStringList cmd = encode_command(out, content);
    std::printf("encode: %.0f s of 640x360 libx264 veryfast (calibration %.2f s for %.0f s)\n", content,
                probe_time, probe_content);

    std::vector<double> ratios, cpu_ratios, bares, runners;
    for (int i = 0; i < pairs; ++i) {
        qint64 progress = 0;
        double own_cpu = 0;
        Timing bare, through;
        const auto do_bare = [&] { bare = timed([&] { run_bare(cmd); }); };
        const auto do_runner = [&] { through = timed([&] { run_runner(cmd, content, &progress, &own_cpu); }); };
        if (i % 2 == 0) {
            do_bare();
            do_runner();
        } else {
            do_runner();
            do_bare();
        }
        bares.push_back(bare.wall);
        runners.push_back(through.wall);
        ratios.push_back(through.wall / bare.wall);
        cpu_ratios.push_back(through.cpu / bare.cpu);
        std::printf("pair %d: wall bare %.3f s, runner %.3f s, ratio %.4f | CPU bare %.3f s, runner %.3f s, ratio %.4f"
                    " | runner's own CPU %.3f s, %lld progress signals\n",
                    i + 1, bare.wall, through.wall, through.wall / bare.wall, bare.cpu, through.cpu,
                    through.cpu / bare.cpu, own_cpu, (long long)progress);
    }
    const double m = median(ratios);
    const double mc = median(cpu_ratios);
    std::printf("median wall: bare %.3f s, runner %.3f s; median wall ratio %.4f, median CPU ratio %.4f"
                " (target <= 1.02) -> wall %s, CPU %s\n",
                median(bares), median(runners), m, mc, m <= 1.02 ? "PASS" : "FAIL", mc <= 1.02 ? "PASS" : "FAIL");
    return m <= 1.02 ? 0 : 1;
}
