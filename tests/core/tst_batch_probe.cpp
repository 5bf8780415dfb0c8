#include <QtTest>

#include "core/media/batch_probe.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/user_error.h"
#include "test_media.h"

#include <atomic>
#include <chrono>
#include <thread>

class TestBatchProbe : public QObject {
    Q_OBJECT

private slots:
    // Results come back in the order the files were picked, however the threads finish.
    void results_keep_the_picked_order()
    {
        QStringList paths;
        for (int i = 0; i < 25; ++i)
            paths << QStringLiteral("/m/%1.mp4").arg(i);
        std::atomic<int> running{0};
        std::atomic<int> peak{0};
        const QList<QString> names = probe_in_order<QString>(
            paths,
            [&](const QString &path) {
                const int now = ++running;
                int seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                // The first two probes wait for each other (bounded), so a busy machine that
                // starts the second thread late cannot make the batch look sequential.
                const int index = path.section('/', -1).section('.', 0, 0).toInt();
                for (int waited = 0; index < 2 && peak.load() < 2 && waited < 5000; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Later files finish first: without the ordering the list would come back reversed.
                std::this_thread::sleep_for(std::chrono::milliseconds(30 - path.section('/', -1).section('.', 0, 0).toInt()));
                --running;
                return QFileInfo(path).fileName();
            },
            2);
        QCOMPARE(names.size(), 25);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(names.at(i), QStringLiteral("%1.mp4").arg(i));
        QCOMPARE(peak.load(), 2);   // bounded by the thread count, and really concurrent
    }

    void empty_and_single_batches()
    {
        QCOMPARE(probe_in_order<int>({}, [](const QString &) { return 1; }).size(), 0);
        QCOMPARE(probe_in_order<int>({"a"}, [](const QString &) { return 7; }, 8), QList<int>{7});
        QCOMPARE(probe_in_order<int>({"a", "b"}, [](const QString &p) { return int(p.at(0).unicode()); }, 0),
                 QList<int>({'a', 'b'}));
    }

    // A failing probe drops the batch with the error of the earliest failing file.
    void the_earliest_error_wins()
    {
        QStringList paths{"ok1", "bad2", "ok3", "bad4"};
        try {
            probe_in_order<int>(paths, [](const QString &p) -> int {
                if (p.startsWith("bad"))
                    throw UserError("gagal: " + p);
                return 1;
            });
            QFAIL("no error");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), QStringLiteral("gagal: bad2"));
        }
    }

    // With the real ffprobe: the records equal those probed one by one.
    void real_records_equal_one_by_one()
    {
        if (test_media::ffprobe_path().isEmpty())
            QSKIP("ffprobe not installed");
        const QStringList paths{test_media::clip_with_sound(), test_media::wav(), test_media::clip_silent(),
                                test_media::not_media(), test_media::portrait_clip()};
        const QString ffprobe = test_media::ffprobe_path();
        const QList<VideoItem> batch = probe_in_order<VideoItem>(
            paths, [&](const QString &path) { return build_video_item(ffprobe, path); });
        QCOMPARE(batch.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            const VideoItem one = build_video_item(ffprobe, paths.at(i));
            QCOMPARE(batch.at(i).path, one.path);
            QCOMPARE(batch.at(i).duration, one.duration);
            QCOMPARE(batch.at(i).resolution, one.resolution);
            QCOMPARE(batch.at(i).has_audio, one.has_audio);
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchProbe)
#include "tst_batch_probe.moc"
