// Adding a batch of clips: probing 40 files one after another on one thread, against the
// concurrent probe the window's add path uses (probe_in_order, bounded by the cores).
// Goal: at most 0.6x the one-by-one wall time on two cores.
// Usage: bench_probe_batch [files=40] [rounds=5] [threads=ideal thread count]
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "core/media/batch_probe.h"
#include "core/media/ffprobe_utils.h"
#include "test_media.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int threads = argc > 3 ? std::max(1, atoi(argv[3])) : QThread::idealThreadCount();
    const QString ffprobe = test_media::ffprobe_path();
    const QString clip = test_media::clip_with_sound();
    if (ffprobe.isEmpty() || clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg/ffprobe needed\n");
        return 1;
    }
    const QStringList paths(QVector<QString>(files, clip).toList());
    const auto probe = [&](const QString &path) { return build_video_item(ffprobe, path); };

    QList<double> serial;
    QList<double> batch;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (const QString &path : paths)
            probe(path);
        serial << t.nsecsElapsed() / 1e9;
        t.restart();
        probe_in_order<VideoItem>(paths, probe, threads);
        batch << t.nsecsElapsed() / 1e9;
    }
    std::sort(serial.begin(), serial.end());
    std::sort(batch.begin(), batch.end());
    const double s = serial.at(rounds / 2);
    const double b = batch.at(rounds / 2);
    std::printf("%d files, %d threads, median of %d rounds\n", files, threads, rounds);
    std::printf("  one by one: %.3f s\n  concurrent: %.3f s\n  ratio: %.2f (goal <= 0.6)\n", s, b, b / s);
    return 0;
}
