/*
 * Checks the constant-bit-rate FFmpeg command, first as text and then by running it.
 * expected_command() spells the argument list out independently of build_cbr_command(), and the
 * data rows compare the two for ordinary, unknown and out-of-range settings. The end-to-end tests
 * encode small sources and read the results back with ffprobe, and are skipped where the tools are
 * not installed. The class has no data members, so no test depends on another having run first.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "core/plans/cbr_engine.h"
#include "test_media.h"

namespace {

// The full command as a streaming platform expects it, for one preset.
QStringList expected_command(const QString &w, const QString &h, const QString &br, int gop, const QString &kf,
                             bool audio)
{
    // gop counts frames and kf is the same interval in seconds, as text. At the constant 30 fps, 2
    // s is 60 and "2.000". A row must keep the two in step, because the encoder's own interval and
    // the forced key frames both come from them.
    const QString g = QString::number(gop);
    // The scale filter keeps the aspect ratio and the padding centres the picture: a 640x480
    // source becomes 960x720 with 160 pixels on either side in 1280x720. The four rate values are
    // equal, and min-keyint equal to keyint with scenecut=0 keeps x264 from adding key frames at
    // scene changes.
    QStringList cmd{"/ff/ffmpeg", "-y", "-fflags", "+genpts", "-i", "/in/src.mkv", "-map", "0:v:0",
                    "-vf",
                    QString("scale=%1:%2:force_original_aspect_ratio=decrease,pad=%1:%2:(ow-iw)/2:(oh-ih)/2,fps=30,"
                            "format=yuv420p")
                        .arg(w, h),
                    "-r", "30", "-fps_mode", "cfr", "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high",
                    "-level", "4.1", "-b:v", br, "-minrate", br, "-maxrate", br, "-bufsize", br, "-x264-params",
                    QString("nal-hrd=cbr:force-cfr=1:keyint=%1:min-keyint=%1:scenecut=0").arg(g), "-g", g,
                    "-keyint_min", g, "-force_key_frames",
                    QString("expr:if(isnan(prev_forced_t),1,gte(t,prev_forced_t+%1))").arg(kf), "-pix_fmt",
                    "yuv420p"};
    // The question mark makes the sound stream optional, so a source without sound is still
    // encoded when audio is asked for. e2e_source_without_sound() depends on it.
    if (audio)
        cmd << "-map" << "0:a:0?" << "-c:a" << "aac" << "-b:a" << "160k" << "-ar" << "44100" << "-ac" << "2";
    else
        cmd << "-an";
    // FFmpeg applies options to the output that follows them, so the output path has to stay last.
    cmd << "-movflags" << "+faststart" << "/out/hasil_cbr.mp4";
    return cmd;
}

// Gives an empty object when ffprobe does not start, runs over a minute or fails. The caller then
// sees empty values, and its comparisons fail instead of this function.
QJsonObject run_ffprobe(const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(test_media::ffprobe_path(), QStringList{"-v", "error", "-of", "json"} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

class TestCbrEngine : public QObject {
    Q_OBJECT

private slots:
    // One side that is long enough is sufficient for 1080: 1920x800 has the width and 1440x1080
    // has the height, while 1919x1079 misses both by one pixel. Turning the picture does not
    // matter, as 1080x1920 shows. A size of 0x0, not known, gets the smaller preset.
    void preset_suggestion_and_availability_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("1920x1080") << 1920 << 1080 << "1080";
        QTest::newRow("portrait 1080x1920") << 1080 << 1920 << "1080";
        QTest::newRow("wide 1920x800") << 1920 << 800 << "1080";
        QTest::newRow("4:3 1440x1080") << 1440 << 1080 << "1080";
        QTest::newRow("4K") << 3840 << 2160 << "1080";
        QTest::newRow("1280x720") << 1280 << 720 << "720";
        QTest::newRow("just below") << 1919 << 1079 << "720";
        QTest::newRow("unknown") << 0 << 0 << "720";
    }
    void preset_suggestion_and_availability()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, suggested);
        QCOMPARE(suggested_preset(w, h), suggested);
        // "1080" is offered exactly when it is suggested; everything else always is.
        QCOMPARE(preset_available("1080", w, h), suggested == QLatin1String("1080"));
        QVERIFY(preset_available("720", w, h));
        // A key outside the table counts as available; build_cbr_command() turns such a key into
        // 720.
        QVERIFY(preset_available("4k-not-a-preset", w, h));
    }

    void preset_table_texts()
    {
        QCOMPARE(PRESETS.size(), 2);
        QCOMPARE(PRESETS[0].key, QStringLiteral("720"));
        QCOMPARE(PRESETS[1].key, QStringLiteral("1080"));
        QCOMPARE(PRESET_MAP.value("720").description, QStringLiteral("YouTube Live 720p \u2014 CBR 2500 kbps"));
        QCOMPARE(PRESET_MAP.value("1080").description, QStringLiteral("YouTube Live 1080p \u2014 CBR 6500 kbps"));
        QCOMPARE(DEFAULT_PRESET_KEY, QStringLiteral("720"));
        QCOMPARE(DEFAULT_KEYFRAME_SEC, 2);
        QCOMPARE(KEYFRAME_OPTIONS, QList<int>({1, 2, 3, 4}));
    }

    // Key frame seconds are clamped to 1 to 4 before they reach the command and the label. An
    // input of 9 thus gives 4 x 30 = 120 frames, "4.000" in the forced key frame expression and
    // "KF 4s" in the label.
    void command_and_label_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kf_in");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("label");
        QTest::newRow("720, 2 s, audio")
            << "720" << 2 << true << expected_command("1280", "720", "2500k", 60, "2.000", true)
            << QStringLiteral("720 \u00b7 2500 \u00b7 30fps \u00b7 KF 2s \u00b7 audio=on");
        QTest::newRow("1080, 4 s, no audio")
            << "1080" << 4 << false << expected_command("1920", "1080", "6500k", 120, "4.000", false)
            << QStringLiteral("1080 \u00b7 6500 \u00b7 30fps \u00b7 KF 4s \u00b7 audio=off");
        // The fallback replaces the preset alone: the 3 s asked for stay, as 90 frames, and the
        // label names 720 instead of the key that was given.
        QTest::newRow("unknown key falls back to 720")
            << "1440" << 3 << true << expected_command("1280", "720", "2500k", 90, "3.000", true)
            << QStringLiteral("720 \u00b7 2500 \u00b7 30fps \u00b7 KF 3s \u00b7 audio=on");
        QTest::newRow("0 s clamps to 1")
            << "720" << 0 << true << expected_command("1280", "720", "2500k", 30, "1.000", true)
            << QStringLiteral("720 \u00b7 2500 \u00b7 30fps \u00b7 KF 1s \u00b7 audio=on");
        QTest::newRow("9 s clamps to 4")
            << "1080" << 9 << true << expected_command("1920", "1080", "6500k", 120, "4.000", true)
            << QStringLiteral("1080 \u00b7 6500 \u00b7 30fps \u00b7 KF 4s \u00b7 audio=on");
    }
    void command_and_label()
    {
        QFETCH(QString, key);
        QFETCH(int, kf_in);
        QFETCH(bool, audio);
        QFETCH(QStringList, command);
        QFETCH(QString, label);
        const auto [cmd, lbl] = build_cbr_command("/ff/ffmpeg", "/in/src.mkv", "/out/hasil_cbr.mp4", key, kf_in, audio);
        QCOMPARE(cmd, command);
        // Forty arguments come before the sound and three after it. Sound adds ten, and leaving it
        // out adds the single -an.
        QCOMPARE(cmd.size(), audio ? 53 : 44);
        QCOMPARE(lbl, label);
    }

    void defaults_are_two_second_key_frames_with_audio()
    {
        const auto [cmd, lbl] = build_cbr_command("/ff/ffmpeg", "/in/src.mkv", "/out/hasil_cbr.mp4", "720");
        QCOMPARE(cmd, expected_command("1280", "720", "2500k", 60, "2.000", true));
        QVERIFY(lbl.endsWith(QStringLiteral("KF 2s \u00b7 audio=on")));
    }

    // ---- end to end with the real tools ----

    void e2e_constant_rate_and_fixed_key_frames()
    {
        if (test_media::ffmpeg_path().isEmpty() || test_media::ffprobe_path().isEmpty())
            QSKIP("ffmpeg/ffprobe not installed");
        // 24 fps source: the output must still be a constant 30 fps.
        const QString src = test_media::make(
            "cbr_src_640x360_24fps_5s.mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=24:duration=5", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=5", "-ac", "1", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest"});
        QVERIFY(!src.isEmpty());
        QTemporaryDir work;
        const QString out = work.filePath("hasil_cbr_720.mp4");
        const auto [cmd, label] = build_cbr_command(test_media::ffmpeg_path(), src, out, "720", 2, true);
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        // The command's first entry is the program, so it is split off from the arguments.
        p.start(cmd.first(), cmd.mid(1));
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError()).right(1500)));

        // ffprobe fills nb_read_frames because -count_frames makes it read the whole stream. Five
        // seconds at 30 fps must give 150 frames, although the source has 5 x 24 = 120, so the
        // difference is made up of repeated frames.
        const QJsonObject info = run_ffprobe({"-count_frames", "-show_streams", "-show_format", out});
        QJsonObject v, a;
        for (const QJsonValue &s : info.value("streams").toArray()) {
            if (s.toObject().value("codec_type").toString() == "video")
                v = s.toObject();
            else if (s.toObject().value("codec_type").toString() == "audio")
                a = s.toObject();
        }
        QCOMPARE(v.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(v.value("profile").toString(), QStringLiteral("High"));
        QCOMPARE(v.value("width").toInt(), 1280);
        QCOMPARE(v.value("height").toInt(), 720);
        QCOMPARE(v.value("r_frame_rate").toString(), QStringLiteral("30/1"));
        QCOMPARE(v.value("avg_frame_rate").toString(), QStringLiteral("30/1"));
        QCOMPARE(v.value("nb_read_frames").toString().toInt(), 150);
        // ffprobe gives the rate as text in bits per second. Twenty percent either way is
        // accepted, from 2000 to 3000 kbps.
        const double kbps = v.value("bit_rate").toString().toDouble() / 1000.0;
        QVERIFY2(kbps > 2500 * 0.8 && kbps < 2500 * 1.2, qPrintable(QString::number(kbps)));
        QCOMPARE(a.value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(a.value("sample_rate").toString(), QStringLiteral("44100"));
        QCOMPARE(a.value("channels").toInt(), 2);

        // Key frames exactly every 2 s: at 0, 2 and 4 s, and nowhere else.
        const QJsonObject keys = run_ffprobe(
            {"-select_streams", "v:0", "-skip_frame", "nokey", "-show_entries", "frame=pts_time", out});
        // Times are compared as text with three decimals, which hides differences below a
        // millisecond. The list is compared whole, so an extra key frame fails as surely as one
        // out of place.
        QStringList times;
        for (const QJsonValue &f : keys.value("frames").toArray())
            times << QString::number(f.toObject().value("pts_time").toString().toDouble(), 'f', 3);
        QCOMPARE(times, QStringList({"0.000", "2.000", "4.000"}));
    }

    void e2e_source_without_sound_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("keep_audio");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("source without sound, audio asked") << test_media::clip_silent() << "720" << true
                                                           << QStringList{"video"} << 1280 << 720;
    }
    void e2e_source_without_sound()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QString, source);
        QFETCH(QString, preset);
        QFETCH(bool, keep_audio);
        QFETCH(QStringList, types);
        QFETCH(int, w);
        QFETCH(int, h);
        QTemporaryDir work;
        const QString out = work.filePath("out.mp4");
        const auto [cmd, label] = build_cbr_command(test_media::ffmpeg_path(), source, out, preset, 1, keep_audio);
        QString err;
        // run_ffmpeg() takes the arguments without the program, and its error text becomes the
        // failure message.
        QVERIFY2(test_media::run_ffmpeg(cmd.mid(1), &err), qPrintable(err));
        QStringList got;
        for (const QJsonValue &s : test_media::probe_json(out).value("streams").toArray()) {
            got << s.toObject().value("codec_type").toString();
            if (got.last() == "video") {
                QCOMPARE(s.toObject().value("width").toInt(), w);
                QCOMPARE(s.toObject().value("height").toInt(), h);
            }
        }
        // The types are in file order and compared whole, so an empty sound track added to the
        // file would fail too.
        QCOMPARE(got, types);
    }
};

QTEST_GUILESS_MAIN(TestCbrEngine)
#include "tst_cbr_engine.moc"
