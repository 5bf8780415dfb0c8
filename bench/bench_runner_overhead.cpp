// Cost of running a real encode through FFmpegRunner instead of a bare QProcess.
// The same encode (about 10 s on the machine, calibrated first) runs bare and through the runner,
// alternating which goes first, in 5 pairs. Target: median runner/bare wall-time ratio <= 1.02.
//
// Usage: bench_runner_overhead [pairs] [target_seconds]
#include "core/ffmpeg_runner.h"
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

double self_cpu_seconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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
    QObject::connect(&runner, &FFmpegRunner::finished_signal, [&](bool success, const QString &) {
        ok = success;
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

    // Calibrate the content length so one bare encode takes about `wanted` seconds.
    const double probe_content = 4.0;
    const double probe_time = run_bare(encode_command(out, probe_content));
    const double content = std::max(1.0, std::round(probe_content * wanted / probe_time));
    const QStringList cmd = encode_command(out, content);
    std::printf("encode: %.0f s of 640x360 libx264 veryfast (calibration %.2f s for %.0f s)\n", content,
                probe_time, probe_content);

    std::vector<double> ratios, bares, runners;
    for (int i = 0; i < pairs; ++i) {
        qint64 progress = 0;
        double cpu = 0;
        double bare = 0, through = 0;
        if (i % 2 == 0) {
            bare = run_bare(cmd);
            through = run_runner(cmd, content, &progress, &cpu);
        } else {
            through = run_runner(cmd, content, &progress, &cpu);
            bare = run_bare(cmd);
        }
        bares.push_back(bare);
        runners.push_back(through);
        ratios.push_back(through / bare);
        std::printf("pair %d: bare %.3f s, runner %.3f s, ratio %.4f (runner process CPU %.3f s, %lld progress signals)\n",
                    i + 1, bare, through, through / bare, cpu, (long long)progress);
    }
    const double m = median(ratios);
    std::printf("median bare %.3f s, median runner %.3f s, median ratio %.4f (target <= 1.02) -> %s\n",
                median(bares), median(runners), m, m <= 1.02 ? "PASS" : "FAIL");
    return m <= 1.02 ? 0 : 1;
}
