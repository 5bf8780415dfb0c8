// Throughput of the runner's standard-error reading: FFmpegStderrSplitter (line and
// carriage-return rules, UTF-8 clean-up) plus parse_progress_time, on a recorded FFmpeg stream.
// Target: at least 2 million lines (line-feed lines and carriage-return fragments) per second.
//
// Usage: bench_progress_parse [recorded_stderr_file]
// Without a file, one is recorded from a real encode with status lines every 10 ms and
// "-progress pipe:2" key lines, so the stream holds messages, status fragments and key lines.
#include "core/ffmpeg/ffmpeg_stderr.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Does what the runner does with each event, minus the signals: keep a 45-line tail, sum times.
class RunnerLikeSink : public FFmpegStderrSink {
public:
    void message_line(const QString &line) override
    {
        if (tail.size() >= 45)
            tail.removeFirst();
        tail.append(line);
        ++messages;
    }
    void progress_time(double seconds) override
    {
        peak = std::max(peak, seconds);
        ++times;
    }
    QStringList tail;
    qint64 messages = 0;
    qint64 times = 0;
    double peak = 0;
};

// A real encode's standard error; with_progress adds "-progress pipe:2" key lines.
QByteArray record_stream(bool with_progress)
{
    QStringList args{"-y", "-stats_period", "0.01"};
    if (with_progress)
        args << "-progress" << "pipe:2";
    args << "-f" << "lavfi" << "-i" << "testsrc=size=640x360:rate=25:duration=20" << "-f" << "lavfi" << "-i"
         << "sine=frequency=440:duration=20" << "-c:v" << "libx264" << "-preset" << "veryfast"
         << "-c:a" << "aac" << "-f" << "mp4" << QProcess::nullDevice();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(test_media::ffmpeg_path(), args);
    p.waitForFinished(-1);
    return p.readAllStandardError();
}

} // namespace

static double measure(const char *name, const QByteArray &recorded);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool pass = true;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        pass = measure(argv[1], f.readAll()) >= 2e6;
    } else {
        pass = measure("status lines (default stderr)", record_stream(false)) >= 2e6;
        pass = measure("status lines + -progress pipe:2", record_stream(true)) >= 2e6 && pass;
    }
    std::printf("target >= 2.00 M lines/s -> %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

static double measure(const char *name, const QByteArray &recorded)
{
    if (recorded.isEmpty()) {
        std::fprintf(stderr, "no stream recorded\n");
        return 0;
    }
    const qint64 lf = recorded.count('\n');
    const qint64 cr = recorded.count('\r');
    std::printf("%s: %d bytes, %lld line feeds, %lld carriage returns\n", name, recorded.size(),
                (long long)lf, (long long)cr);

    // Repeat the recording to about 64 MB so one pass takes a measurable time.
    const int copies = std::max(1, int((64LL << 20) / recorded.size()));
    QByteArray stream;
    stream.reserve(recorded.size() * copies);
    for (int i = 0; i < copies; ++i)
        stream.append(recorded);
    const qint64 lines = (lf + cr) * copies;

    std::vector<double> rates;
    for (int round = 0; round < 5; ++round) {
        FFmpegStderrSplitter splitter;
        RunnerLikeSink sink;
        QElapsedTimer t;
        t.start();
        // Fed in the sizes QProcess hands over (a pipe's worth at a time).
        const int chunk = 64 * 1024;
        for (int pos = 0; pos < stream.size(); pos += chunk)
            splitter.feed(stream.constData() + pos, std::min(chunk, stream.size() - pos), sink);
        splitter.finish(sink);
        const double s = t.nsecsElapsed() / 1e9;
        rates.push_back(lines / s);
        std::printf("  round %d: %.3f s, %.2f M lines/s, %.1f MB/s (%lld messages, %lld times)\n", round + 1, s,
                    lines / s / 1e6, stream.size() / s / 1e6, (long long)sink.messages, (long long)sink.times);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("  median: %.2f M lines/s\n", median / 1e6);
    return median;
}
