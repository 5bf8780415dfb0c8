// Peak memory of a process that runs FFmpegRunner over endless FFmpeg-like output.
// A fake tool (awk) writes 1 million message lines and 1 million status fragments; a second one
// writes 100 MB without any line end. Target: the peak resident size (VmHWM) grows < 16 MB.
#include "core/ffmpeg/ffmpeg_runner.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 status_kb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Lets VmHWM start again from the current resident size (Linux 4.0+), so each case is measured alone.
bool reset_peak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct Result {
    qint64 growth_kb = 0;
    qint64 logs = 0;
    qint64 progress = 0;
    double seconds = 0;
    bool success = false;
};

Result run_case(const QString &tool)
{
    FFmpegRunner runner;
    Result r;
    bool done = false;
    QObject::connect(&runner, &FFmpegRunner::log_signal, [&](const QString &) { ++r.logs; });
    QObject::connect(&runner, &FFmpegRunner::progress_signal, [&](int, const QString &) { ++r.progress; });
    QObject::connect(&runner, &FFmpegRunner::finished_signal, [&](const JobResult &result) {
        r.success = result.status == JobStatus::Done;
        done = true;
    });
    const bool fresh_peak = reset_peak();
    const qint64 before = fresh_peak ? status_kb("VmRSS:") : status_kb("VmHWM:");
    QElapsedTimer t;
    t.start();
    runner.run({{tool}}, 0);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.seconds = t.elapsed() / 1000.0;
    r.growth_kb = status_kb("VmHWM:") - before;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString lines = test_media::write_script(
        dir.path(), QStringLiteral("many_lines"),
        "exec awk 'BEGIN { for (i = 0; i < 1000000; i++) {"
        " printf \"[h264 @ 0x55d1c0] non-existing PPS %d referenced, message line number %d\\n\", i % 7, i;"
        " printf \"frame=%7d fps= 25 q=28.0 size=  %6dkB time=%02d:%02d:%02d.%02d bitrate= 800.0kbits/s speed=1.0x    \\r\","
        " i, i / 4, i / 360000, (i / 6000) % 60, (i / 100) % 60, i % 100 } }' 1>&2\n");
    // The same amounts, messages first: every one of the 1 M lines is logged and passes the tail.
    const QString phased = test_media::write_script(
        dir.path(), QStringLiteral("phased"),
        "exec awk 'BEGIN { for (i = 0; i < 1000000; i++)"
        " printf \"[h264 @ 0x55d1c0] non-existing PPS %d referenced, message line number %d\\n\", i % 7, i;"
        " for (i = 0; i < 1000000; i++)"
        " printf \"frame=%7d fps= 25 q=28.0 size=  %6dkB time=%02d:%02d:%02d.%02d bitrate= 800.0kbits/s speed=1.0x    \\r\","
        " i, i / 4, i / 360000, (i / 6000) % 60, (i / 100) % 60, i % 100 }' 1>&2\n");
    const QString endless = test_media::write_script(
        dir.path(), QStringLiteral("no_line_end"),
        "head -c 100000000 /dev/zero | tr '\\000' 'x' 1>&2\nexit 1\n");
    const QString warm = test_media::write_script(
        dir.path(), QStringLiteral("warm"), "printf 'a\\ntime=00:00:01.00\\r' 1>&2\n");

    std::printf("peak measured %s\n", reset_peak() ? "per case (clear_refs reset)" : "as growth of the process peak");
    run_case(warm);   // first-use allocations (Qt, process machinery) are not the runner's growth

    std::printf("case                           growth(KB)  logs      progress  seconds  ok\n");
    const qint64 limit_kb = 16 * 1024;
    bool pass = true;
    for (const auto &c : {qMakePair(QStringLiteral("1M lines + 1M fragments mixed"), lines),
                          qMakePair(QStringLiteral("1M lines, then 1M fragments"), phased),
                          qMakePair(QStringLiteral("100 MB without line end"), endless)}) {
        const Result r = run_case(c.second);
        std::printf("%-30s %10lld  %-8lld  %-8lld  %7.2f  %s\n", qPrintable(c.first),
                    (long long)r.growth_kb, (long long)r.logs, (long long)r.progress, r.seconds,
                    r.success ? "success" : "failure");
        pass = pass && r.growth_kb < limit_kb;
    }
    std::printf("target: growth < %lld KB -> %s\n", (long long)limit_kb, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
