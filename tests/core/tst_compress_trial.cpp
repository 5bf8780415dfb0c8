/*
 * Checks the size estimate that is measured by encoding short stretches of a video with the job's
 * own settings. The path is followed step by step: choose the stretches, turn the job's command
 * into a trial command, count the packets it lists, and scale the counts up to the full length.
 * Each step is tested alone with figures worked out by hand, then the whole measurement is
 * compared with a real compression of test clips. The last slots cover the texts that warn when
 * the result would be larger than the source.
 */
#include <QtTest>

#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

#include "core/plans/compress_engine.h"
#include "core/plans/compress_trial.h"
#include "core/media/ffprobe_utils.h"
#include "test_media.h"

// Both types are used as table columns, which are stored as QVariant and need a registered type.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(TrialPackets)

class TestCompressTrial : public QObject {
    Q_OBJECT

private:
    // The real result of the job's own command.
    static qint64 compressed_size(const VideoItem &source, const QString &profile, const QString &out)
    {
        // The size is kept, so the fixed 320x240 does not affect the command; the clips used with
        // it have that size anyway.
        const auto [cmd, encoder] = build_compress_command(test_media::ffmpeg_path(), source.path, out, profile, true,
                                                           320, 240, default_encoder_status());
        QString error;
        if (!test_media::run_ffmpeg(cmd.mid(1), &error)) {
            qWarning("%s", qPrintable(error));
            // QVERIFY cannot be used here, because it leaves with a plain return and this function
            // has a value to give back. -1 makes the callers' size checks fail, and the warning
            // carries FFmpeg's own message.
            return -1;
        }
        return QFileInfo(out).size();
    }

private slots:
    // Up to 9 s the whole video is one stretch; beyond that there are four of 1.5 s, however long
    // the video is. For 30 s a quarter is 7.5 s, its middle 3.75, and half a stretch less gives
    // the start at 3.0; the next follow 7.5 s apart. An unknown length gives no stretches at all.
    void spans_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<double>>("lengths");
        QTest::newRow("unknown length") << 0.0 << QList<double>{} << QList<double>{};
        QTest::newRow("short: whole") << 5.0 << QList<double>{0.0} << QList<double>{5.0};
        QTest::newRow("up to 9 s: whole") << 9.0 << QList<double>{0.0} << QList<double>{9.0};
        // Centred on the middle of each quarter.
        QTest::newRow("30 s") << 30.0 << QList<double>{3.0, 10.5, 18.0, 25.5} << QList<double>{1.5, 1.5, 1.5, 1.5};
        QTest::newRow("10 s") << 10.0 << QList<double>{0.5, 3.0, 5.5, 8.0} << QList<double>{1.5, 1.5, 1.5, 1.5};
        QTest::newRow("an hour") << 3600.0 << QList<double>{449.25, 1349.25, 2249.25, 3149.25}
                                 << QList<double>{1.5, 1.5, 1.5, 1.5};
    }
    void spans()
    {
        QFETCH(double, duration);
        QFETCH(QList<double>, starts);
        QFETCH(QList<double>, lengths);
        const QList<TrialSpan> spans = compress_trial_spans(duration);
        QList<double> got_starts;
        QList<double> got_lengths;
        for (const TrialSpan &span : spans) {
            got_starts << span.start;
            got_lengths << span.length;
        }
        // The starts and lengths in the table are exact in binary (449.25, 1.5), so the lists can
        // be compared without a tolerance.
        QCOMPARE(got_starts, starts);
        QCOMPARE(got_lengths, lengths);
    }

    // The job's command, seeking to the stretch, listing packets instead of writing the file.
    void trial_command_keeps_the_job_settings()
    {
        // The picture and sound settings must come through unchanged, or the trial would measure
        // another encode. What goes is the overwrite flag, the progress report, +faststart and the
        // output path, so the job's file is not touched. -ss and -t stand before -i, which makes
        // them input options: FFmpeg seeks in the source and reads only that stretch. The framecrc
        // format prints one line per packet, with its size, to stdout.
        const FFmpegCommand job{"/ff/ffmpeg", "-y", "-i", "/in/a.mov", "-progress", "pipe:2", "-nostats", "-map",
                                "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-preset", "slow", "-crf", "18",
                                "-pix_fmt", "yuv420p", "-vf", "scale=1280:-2", "-c:a", "aac", "-b:a", "192k",
                                "-movflags", "+faststart", "/out/a.mp4"};
        QCOMPARE(build_compress_trial_command(job, TrialSpan{10.5, 1.5}),
                 QStringList({"/ff/ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-ss", "10.500", "-t", "1.500",
                              "-i", "/in/a.mov", "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-preset",
                              "slow", "-crf", "18", "-pix_fmt", "yuv420p", "-vf", "scale=1280:-2", "-c:a", "aac",
                              "-b:a", "192k", "-f", "framecrc", "-"}));
        // Without a job there is nothing to take over; the answer is an empty command, not a trial
        // with parts missing.
        QCOMPARE(build_compress_trial_command({}, TrialSpan{0, 1}), FFmpegCommand());
    }

    void listing_is_counted()
    {
        // As FFmpeg 5.1 writes it: a header, the picture (stream 0) and the sound (stream 1).
        const QByteArray listing = "#tb 0: 1/25\n"
                                   "#media_type 1: audio\n"
                                   "0,         -2,          0,        1,    18695, 0x9d62ee7d, S=1,        8\n"
                                   "0,         -1,          4,        1,    11418, 0xcf8871ec, F=0x0, S=1,        8\n"
                                   "1,      -1024,      -1024,     1024,      453, 0xcf23fc06\n"
                                   "0,          0,          2,        1,     7438, 0xdf837db3, F=0x0\n"
                                   "1,          0,          0,     1024,      393, 0x76cbbd29\n"
                                   "garbage line\n";
        TrialPackets packets;
        QVERIFY(add_trial_listing(packets, listing, 1.5));
        // A second listing adds to the same totals. Its opening picture joins the first one's in
        // first_key_bytes, 18695 + 100 = 18795, and is left out of video_bytes and video_packets,
        // so key frames and ordinary pictures can be averaged apart.
        QVERIFY(add_trial_listing(packets, "0, 0, 0, 1, 100, 0x0\n0, 1, 1, 1, 50, 0x0, F=0x0\n", 1.5));
        QCOMPARE(packets.spans, 2);
        QCOMPARE(packets.seconds, 3.0);
        QCOMPARE(packets.first_key_bytes, qint64(18795));
        QCOMPARE(packets.video_bytes, qint64(11418 + 7438 + 50));
        QCOMPARE(packets.video_packets, qint64(3));
        QCOMPARE(packets.audio_bytes, qint64(846));
        QCOMPARE(packets.audio_packets, qint64(2));
        // A stretch without a picture (a seek past the end) counts for nothing.
        QVERIFY(!add_trial_listing(packets, "#tb 0: 1/25\n1, 0, 0, 1024, 400, 0x0\n", 1.5));
        QCOMPARE(packets.spans, 2);
        QCOMPARE(packets.audio_bytes, qint64(846));
    }

    void estimate_from_packets_data()
    {
        QTest::addColumn<TrialPackets>("packets");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("sound");
        QTest::addColumn<double>("bytes");
        TrialPackets two;  // 2 stretches, 3 s, 60 pictures a stretch's opening key frame each
        two.spans = 2;
        two.seconds = 3.0;
        two.first_key_bytes = 20000;
        two.video_bytes = 58000;
        two.video_packets = 58;
        two.audio_bytes = 6000;
        two.audio_packets = 60;
        // 600 pictures: 3 key frames of 10000, 597 of 1000; sound 2000 B/s; index 1024 + 12 x 1200.
        QTest::newRow("30 s with sound") << two << 30.0 << 30.0 << 702424.0;
        // The sound is counted for its own length: 600 pictures, 300 sound packets.
        QTest::newRow("sound shorter") << two << 30.0 << 15.0 << (627000.0 + 30000.0 + 1024.0 + 12.0 * 900.0);
        // Measured whole: one key frame, as in the trial.
        QTest::newRow("whole video") << two << 3.0 << 3.0 << (10000.0 + 59 * 1000.0 + 6000.0 + 1024.0 + 12.0 * 120.0);
        TrialPackets keys_only;
        keys_only.spans = 1;
        keys_only.seconds = 0.04;
        keys_only.first_key_bytes = 5000;
        // No ordinary picture was seen, so there is no average to divide out: only the key frame,
        // the fixed part and one index entry remain.
        QTest::newRow("a single picture") << keys_only << 0.04 << 0.0 << (5000.0 + 1024.0 + 12.0);
        QTest::newRow("nothing measured") << TrialPackets() << 30.0 << 30.0 << 0.0;
        QTest::newRow("unknown length") << two << 0.0 << 0.0 << 0.0;
    }
    void estimate_from_packets()
    {
        QFETCH(TrialPackets, packets);
        QFETCH(double, duration);
        QFETCH(double, sound);
        QFETCH(double, bytes);
        QVERIFY2(qAbs(trial_estimate_bytes(packets, duration, sound) - bytes) < 1e-6,
                 qPrintable(QString::number(trial_estimate_bytes(packets, duration, sound), 'f', 3)));
    }

    // ---- with the real tools ----

    // The measured estimate lands within 30 % of the real result, on grainy content that
    // outgrows its source as well as on a clean picture that shrinks.
    void measured_estimate_is_close_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        // Three profiles times three clips; the profile is part of the row's name so that a
        // failure shows which setting missed.
        for (const char *profile : {"high", "recommended", "small"}) {
            QTest::newRow(qPrintable(QStringLiteral("noisy mandelbrot, %1").arg(profile)))
                << test_media::noisy_clip() << profile;
            QTest::newRow(qPrintable(QStringLiteral("noisy life, %1").arg(profile)))
                << test_media::noisy_life_clip() << profile;
            QTest::newRow(qPrintable(QStringLiteral("clean testsrc2, %1").arg(profile)))
                << test_media::clean_clip() << profile;
        }
    }
    void measured_estimate_is_close()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QVERIFY(!source.isEmpty());
        const VideoItem item = build_video_item(test_media::ffprobe_path(), source);
        // compressed_size passes 320x240 on, so a clip of another size would make the two sides
        // describe different jobs.
        QCOMPARE(item.resolution, QStringLiteral("320x240"));
        const std::optional<double> estimate =
            measure_compress_size(test_media::ffmpeg_path(), item, profile, true, default_encoder_status());
        QVERIFY(estimate);
        QTemporaryDir work;
        const qint64 real = compressed_size(item, profile, work.filePath("out.mp4"));
        QVERIFY(real > 0);
        // The error is relative to the real size and keeps its sign for the message: positive
        // means the estimate was too high.
        const double error = (*estimate - real) / real;
        QVERIFY2(qAbs(error) <= 0.30, qPrintable(QStringLiteral("estimate %1, result %2 (%3 %)")
                                                     .arg(*estimate, 0, 'f', 0)
                                                     .arg(real)
                                                     .arg(error * 100, 0, 'f', 1)));
    }

    // A lean grainy source grows under "High Quality", and the trial sees it coming.
    void growth_is_detected()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        const VideoItem item = build_video_item(test_media::ffprobe_path(), test_media::noisy_clip());
        const qint64 source_bytes = QFileInfo(item.path).size();
        const std::optional<double> high =
            measure_compress_size(test_media::ffmpeg_path(), item, "high", true, default_encoder_status());
        const std::optional<double> small =
            measure_compress_size(test_media::ffmpeg_path(), item, "small", true, default_encoder_status());
        QVERIFY(high && small);
        // The same source on both sides of the line: "high" is expected to outgrow it and "small"
        // is not. The real compression below confirms the first.
        QVERIFY(compress_would_grow(*high, source_bytes));
        QVERIFY(!compress_would_grow(*small, source_bytes));
        QTemporaryDir work;
        QVERIFY(compressed_size(item, "high", work.filePath("high.mp4")) > source_bytes);
    }

    void trial_that_cannot_run()
    {
        const VideoItem item = build_video_item(test_media::ffprobe_path(), test_media::clean_clip());
        // No tool, no length, a file that is not a video, a stop asked for.
        QCOMPARE(measure_compress_size(QString(), item, "high", true, {}), std::optional<double>());
        QCOMPARE(measure_compress_size("/nonexistent/ffmpeg", item, "high", true, {}), std::optional<double>());
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        VideoItem no_length = item;
        // Both lengths are cleared, so neither can stand in for the other.
        no_length.duration = 0.0;
        no_length.picture_duration = 0.0;
        QCOMPARE(measure_compress_size(test_media::ffmpeg_path(), no_length, "high", true, {}), std::optional<double>());
        VideoItem not_video = item;
        not_video.path = test_media::not_media();
        QCOMPARE(measure_compress_size(test_media::ffmpeg_path(), not_video, "high", true, {}), std::optional<double>());
        std::atomic_int asked{0};
        // The callback says no three times and yes from the fourth call on, so the stop comes
        // after the measurement has begun asking. The check on the counter shows that it went on
        // asking until then and did not fail earlier for another reason. The counter is atomic, so
        // it holds even if it is called from another thread.
        QCOMPARE(measure_compress_size(test_media::ffmpeg_path(), item, "high", true, {},
                                       [&asked] { return ++asked > 3; }),
                 std::optional<double>());
        QVERIFY(asked > 3);
    }

    void growth_texts_data()
    {
        QTest::addColumn<qint64>("source");
        QTest::addColumn<qint64>("output");
        QTest::addColumn<QString>("text");
        const qint64 MiB = 1048576;
        // 56 - 23 = 33.00, with two decimals. Equal sizes do not count as growth, and without a
        // known source size nothing is claimed.
        QTest::newRow("grew") << 23 * MiB << 56 * MiB
                              << QStringLiteral("\u26A0\uFE0F Hasil lebih besar 33.00 MB dari file asli. File asli "
                                                "tetap utuh; pakai \"Small Size\" atau simpan file asli saja.");
        QTest::newRow("same size") << 5 * MiB << 5 * MiB << QString();
        QTest::newRow("smaller") << 5 * MiB << 4 * MiB << QString();
        QTest::newRow("source size unknown") << qint64(0) << 4 * MiB << QString();
    }
    void growth_texts()
    {
        QFETCH(qint64, source);
        QFETCH(qint64, output);
        QFETCH(QString, text);
        QCOMPARE(compress_growth_text(source, output), text);
    }

    void growth_warning_data()
    {
        // small holds the trial result for "Small Size", or nothing if that was not measured; it
        // decides how the second sentence goes. Below the source's 23.5 MB it is offered with its
        // figure, above it the advice is to keep the original. When "small" is itself the chosen
        // profile, it is not recommended again.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<std::optional<double>>("small");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("Perkiraan hasil \"%1\" (~38.9 MB) lebih besar dari file asli (23.50 MB): "
                                            "video ini sudah padat, dan profil ini justru memperbesar file.\n");
        QTest::newRow("small not measured")
            << "high" << std::optional<double>()
            << head.arg("High Quality") + "Pakai \"Small Size\" untuk file yang lebih kecil, atau simpan file asli.";
        QTest::newRow("small shrinks it") << "recommended" << std::optional<double>(4.8 * 1048576)
                                          << head.arg("Recommended") + "\"Small Size\" diperkirakan ~4.8 MB.";
        QTest::newRow("small grows too")
            << "high" << std::optional<double>(25.0 * 1048576)
            << head.arg("High Quality") + "Bahkan \"Small Size\" (~25.0 MB) tidak memperkecil file ini; sebaiknya "
                                          "simpan file asli.";
        QTest::newRow("small itself") << "small" << std::optional<double>(38.9 * 1048576)
                                      << head.arg("Small Size") + "Sebaiknya simpan file asli.";
    }
    void growth_warning()
    {
        QFETCH(QString, profile);
        QFETCH(std::optional<double>, small);
        QFETCH(QString, text);
        QCOMPARE(compress_growth_warning_text(38.9 * 1048576, qint64(23.5 * 1048576), profile, small), text);
        // Growth means strictly larger: one byte over the source counts, the same size does not. A
        // source size of 0 means unknown and gives no warning.
        QVERIFY(compress_would_grow(23.5 * 1048576 + 1, qint64(23.5 * 1048576)));
        QVERIFY(!compress_would_grow(23.5 * 1048576, qint64(23.5 * 1048576)));
        QVERIFY(!compress_would_grow(1.0, 0));
    }
};

QTEST_GUILESS_MAIN(TestCompressTrial)
#include "tst_compress_trial.moc"
