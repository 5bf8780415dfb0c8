// Measures how long one record build takes with the real ffprobe (one child process per file),
// which is what a user waits for per file when adding a batch to a list.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include "core/media/ffprobe_utils.h"
#include "test_media.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString ffprobe = test_media::ffprobe_path();
    if (ffprobe.isEmpty()) {
        out << "ffprobe not found\n";
        return 1;
    }
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const QStringList files = {test_media::clip_with_sound(), test_media::portrait_clip(),
                               test_media::mp3_with_cover(), test_media::wav(), test_media::not_media()};
    for (const QString &file : files) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            build_loop_media_item(ffprobe, file);
        out << QStringLiteral("%1: %2 ms per record (%3 rounds)\n")
                   .arg(QFileInfo(file).fileName())
                   .arg(double(clock.elapsed()) / rounds, 0, 'f', 1)
                   .arg(rounds);
    }
    return 0;
}
