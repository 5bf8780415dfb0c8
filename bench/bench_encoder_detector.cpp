// Times a first encoder detection (listing + test encodes) against later ones that answer the
// test encodes from the cache. Usage: bench_encoder_detector [ffmpeg path] [repeats]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <cstdio>

#include "core/media/encoder_detector.h"

// Each round empties the probe cache, times one detection that has to run the test encodes, then a
// second that finds their answers cached; the sums become means at the end.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A path given as argument is taken unchecked; findExecutable returns an empty string when
    // PATH has no ffmpeg.
    const QString ffmpeg = args.size() > 1 ? args.at(1) : QStandardPaths::findExecutable("ffmpeg");
    const int repeats = args.size() > 2 ? args.at(2).toInt() : 10;
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }

    double first_total = 0, cached_total = 0;
    for (int i = 0; i < repeats; ++i) {
        // Without this, every round after the first would time two cached detections.
        clear_encoder_probe_cache();
        QElapsedTimer t;
        t.start();
        detect_encoders(ffmpeg);
        // Nanoseconds to milliseconds: 2,500,000 ns adds 2.5.
        first_total += t.nsecsElapsed() / 1e6;
        t.restart();
        const EncoderStatus status = detect_encoders(ffmpeg);
        cached_total += t.nsecsElapsed() / 1e6;
        // Printed after both timings are taken, so console output is not measured.
        if (i == 0)
            std::printf("%s\nhints: %d\n", qPrintable(format_encoder_status_line(status)),
                        int(get_encoder_detection_hints().size()));
    }
    std::printf("first detection : %.1f ms (mean of %d)\n", first_total / repeats, repeats);
    std::printf("cached detection: %.1f ms (mean of %d)\n", cached_total / repeats, repeats);
    return 0;
}
