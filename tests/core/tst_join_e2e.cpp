#include <QtTest>

#include "media_records.h"

#include "core/command_builder.h"
#include "test_media.h"

namespace {

bool run_job(const FFmpegJob &commands, QString *error)
{
    for (const QStringList &command : commands) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = command.join(' ') + "\n" + QString::fromUtf8(p.readAll()).right(1500);
            return false;
        }
    }
    return true;
}

QList<QJsonObject> streams_of(const QJsonObject &probe, const QString &type)
{
    QList<QJsonObject> out;
    for (const QJsonValue &s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            out << s.toObject();
    return out;
}

double number(const QJsonObject &o, const char *key)
{
    return o.value(key).toString().toDouble();
}

} // namespace

class TestJoinE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty() || test_media::ffprobe_path().isEmpty())
            QSKIP("ffmpeg/ffprobe not installed");
    }

    // Two clips of different sizes and frame rates, replacement tracks and background music:
    // re-encoded onto the tier's canvas and cut to the target.
    void two_clips_with_tracks_and_music()
    {
        const QString clip_a = test_media::clip_with_sound();  // 2 s, 320x240, 25 fps
        const QString clip_b = test_media::make(
            "join_clip_240x320_30fps.mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=240x320:rate=30:duration=1.5", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p"});
        const QString track_1 = test_media::make(
            "join_track_1s.wav", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=1", "-ac", "2",
                                  "-c:a", "pcm_s16le"});
        const QString track_2 = test_media::make(
            "join_track_1_5s.wav", {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=1.5", "-ac",
                                    "2", "-c:a", "pcm_s16le"});
        // Mono at another rate, so the mix has to bring it to the common format.
        const QString music = test_media::make(
            "join_music_mono_22k.m4a", {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=22050:duration=0.7",
                                        "-c:a", "aac", "-b:a", "48k"});
        QVERIFY(!clip_a.isEmpty() && !clip_b.isEmpty() && !track_1.isEmpty() && !track_2.isEmpty()
                && !music.isEmpty());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const double target = 5.0;
        // Clip sequence repeated to cover the target, as the join job does (3.5 s twice).
        const QStringList paths{clip_a, clip_b, clip_a, clip_b};
        JoinCommandOptions o;
        o.ffmpeg_path = test_media::ffmpeg_path();
        o.video_list_path = dir.filePath("video_list.txt");
        o.audio_list_path = dir.filePath("audio_list.txt");
        write_concat_list(paths, o.video_list_path);
        write_concat_list({track_1, track_2}, o.audio_list_path);
        o.videos = {test_records::video(clip_a, 2.0, "320x240", true), test_records::video(clip_b, 1.5, "240x320", false)};
        o.audios = {test_records::audio(track_1, 1.0), test_records::audio(track_2, 1.5)};
        o.output_path = dir.filePath("hasil gabung");
        o.mode_proses = MODE_ENCODE;
        o.encoder = "libx264";
        o.quality = QUALITY_SMALL;
        o.mute_audio_asli = true;
        o.replace_audio = true;
        o.volume_baru = 120;
        o.target_duration = target;
        o.backsound_path = music;
        o.backsound_volume = 40;
        o.video_paths = paths;
        o.force_normalize = true;

        const FfmpegCommandResult r = build_ffmpeg_command(o);
        QVERIFY(r.audio_join);
        QCOMPARE(r.commands().size(), 2);
        QString error;
        QVERIFY2(run_job(r.commands(), &error), qPrintable(error));
        QCOMPARE(r.temp_files, QStringList{dir.filePath("combined_audio.m4a")});
        QVERIFY(QFileInfo(r.temp_files.first()).size() > 0);

        const QString output = dir.filePath("hasil gabung.mp4");
        const QJsonObject probe = test_media::probe_json(output);
        QVERIFY2(!probe.isEmpty(), qPrintable(output));
        QVERIFY(qAbs(number(probe.value("format").toObject(), "duration") - target) <= 0.1);
        const auto v = streams_of(probe, "video");
        const auto a = streams_of(probe, "audio");
        QCOMPARE(v.size(), 1);
        QCOMPARE(a.size(), 1);
        QCOMPARE(v[0].value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(v[0].value("width").toInt(), 854);
        QCOMPARE(v[0].value("height").toInt(), 480);
        QCOMPARE(v[0].value("avg_frame_rate").toString(), QStringLiteral("24/1"));
        QVERIFY(qAbs(number(v[0], "duration") - target) <= 0.1);
        QCOMPARE(a[0].value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(a[0].value("channels").toInt(), 2);
        QVERIFY(qAbs(number(a[0], "duration") - target) <= 0.1);
    }

    // One clip in fast mode, listed three times to reach the target: stream copy of the
    // picture through a list whose entry needs quoting.
    void one_clip_fast_mode_repeated_data()
    {
        QTest::addColumn<bool>("with_track");
        QTest::newRow("clip's own sound") << false;
        QTest::newRow("replacement track") << true;
    }
    void one_clip_fast_mode_repeated()
    {
        QFETCH(bool, with_track);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString clip = dir.filePath("Klip It's ü.mp4");
        QVERIFY(QFile::copy(test_media::clip_with_sound(), clip));  // 2 s, 320x240, AAC stereo
        const QString track = test_media::make(
            "join_track_1_5s.wav", {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=1.5", "-ac",
                                    "2", "-c:a", "pcm_s16le"});
        QVERIFY(!track.isEmpty());

        const double target = 5.0;
        JoinCommandOptions o;
        o.ffmpeg_path = test_media::ffmpeg_path();
        o.video_list_path = dir.filePath("video_list.txt");
        o.audio_list_path = dir.filePath("audio_list.txt");
        const QStringList paths{clip, clip, clip};
        write_concat_list(paths, o.video_list_path);
        write_concat_list(with_track ? QStringList{track} : QStringList{}, o.audio_list_path);
        o.videos = {test_records::video(clip, 2.0, "320x240", true)};
        if (with_track)
            o.audios = {test_records::audio(track, 1.5)};
        o.output_path = dir.filePath("hasil.mp4");
        o.mode_proses = MODE_FAST;
        o.encoder = "libx264";
        o.quality = QUALITY_HIGH;
        o.mute_audio_asli = with_track;
        o.replace_audio = with_track;
        o.target_duration = target;
        o.video_paths = paths;

        const FfmpegCommandResult r = build_ffmpeg_command(o);
        QCOMPARE(r.audio_join.has_value(), with_track);
        QVERIFY(!r.main.contains("-filter_complex") || with_track);
        QVERIFY(!r.main.contains("libx264"));
        QString error;
        QVERIFY2(run_job(r.commands(), &error), qPrintable(error));

        const QJsonObject probe = test_media::probe_json(o.output_path);
        QVERIFY(!probe.isEmpty());
        QVERIFY(qAbs(number(probe.value("format").toObject(), "duration") - target) <= 0.1);
        const auto v = streams_of(probe, "video");
        const auto a = streams_of(probe, "audio");
        QCOMPARE(v.size(), 1);
        QCOMPARE(a.size(), 1);
        // Stream copy: the clip's own picture size, not the tier's canvas.
        QCOMPARE(v[0].value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(v[0].value("width").toInt(), 320);
        QCOMPARE(v[0].value("height").toInt(), 240);
        QCOMPARE(a[0].value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(a[0].value("channels").toInt(), 2);
        // The picture runs to the target, not stopping after the first copy of the clip.
        QVERIFY2(qAbs(number(v[0], "duration") - target) <= 0.1, qPrintable(v[0].value("duration").toString()));
    }
};

QTEST_GUILESS_MAIN(TestJoinE2e)
#include "tst_join_e2e.moc"
