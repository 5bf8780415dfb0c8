#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/media/ffprobe_utils.h"
#include "core/base/user_error.h"
#include "test_media.h"

namespace {

const double DURATION_TOLERANCE = 0.15;
// A codec's own delay between sound and picture stays under this (Opus 7-14 ms, AAC 21-23 ms).
const double SOUND_OFFSET_LIMIT = 0.05;

QJsonObject parse_object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestFfprobeUtils : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ffprobe;
    int m_script_counter = 0;

    // A fake ffprobe that ignores its arguments and prints `report` as its JSON answer,
    // for report shapes the real tool cannot be made to print on demand.
    QString fake_printing(const QJsonObject &report)
    {
        const QString base = QStringLiteral("fake%1").arg(++m_script_counter);
        QFile json(m_dir.filePath(base + ".json"));
        if (!json.open(QIODevice::WriteOnly))
            return QString();
        json.write(QJsonDocument(report).toJson());
        json.close();
        return test_media::write_script(m_dir.path(), base + ".sh",
                                        QStringLiteral("cat '%1'\n").arg(json.fileName()));
    }

    QString fake_script(const QString &body)
    {
        return test_media::write_script(m_dir.path(), QStringLiteral("script%1.sh").arg(++m_script_counter), body);
    }

    // The real report of `path` with some keys taken out, as a fake ffprobe would print it.
    static QJsonObject without_format_duration(const QJsonObject &report)
    {
        QJsonObject copy = report;
        QJsonObject format = copy.value("format").toObject();
        format.remove("duration");
        copy["format"] = format;
        return copy;
    }

    static QJsonObject with_stream_durations(const QJsonObject &report, const QString &type, const QString &value)
    {
        QJsonObject copy = report;
        QJsonArray streams = copy.value("streams").toArray();
        for (int i = 0; i < streams.size(); ++i) {
            QJsonObject s = streams.at(i).toObject();
            if (s.value("codec_type").toString() == type) {
                s["duration"] = value;
                streams[i] = s;
            }
        }
        copy["streams"] = streams;
        return copy;
    }

    static void verify_default_records(const QString &ffprobe, const QString &path)
    {
        const VideoItem v = build_video_item(ffprobe, path);
        QCOMPARE(v.path, path);
        QCOMPARE(v.name, QFileInfo(path).fileName());
        QCOMPARE(v.duration, 0.0);
        QCOMPARE(v.resolution, QStringLiteral("-"));
        QCOMPARE(v.video_codec, QStringLiteral("-"));
        QCOMPARE(v.has_audio, false);

        const AudioItem a = build_audio_item(ffprobe, path);
        QCOMPARE(a.name, QFileInfo(path).fileName());
        QCOMPARE(a.duration, 0.0);
        QCOMPARE(a.audio_codec, QStringLiteral("-"));

        const LoopMediaItem l = build_loop_media_item(ffprobe, path);
        QCOMPARE(l.name, QFileInfo(path).fileName());
        QCOMPARE(l.duration, 0.0);
        QCOMPARE(l.is_audio_only, true);
        QCOMPARE(l.width, 0);
        QCOMPARE(l.height, 0);
        QCOMPARE(l.video_codec, QStringLiteral("-"));
        QCOMPARE(l.audio_codec, QStringLiteral("-"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ffprobe = test_media::ffprobe_path();
        if (m_ffprobe.isEmpty() || test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg/ffprobe not installed");
    }

    void format_seconds_table_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "00:00:00";
        QTest::newRow("negative") << -5.0 << "00:00:00";
        QTest::newRow("fraction dropped") << 59.99 << "00:00:59";
        QTest::newRow("one minute") << 60.0 << "00:01:00";
        QTest::newRow("mixed") << 3725.9 << "01:02:05";
        QTest::newRow("just under a day") << 86399.0 << "23:59:59";
        QTest::newRow("hundred hours") << 360000.0 << "100:00:00";
        QTest::newRow("not a number") << qQNaN() << "00:00:00";
        QTest::newRow("negative infinity") << -qInf() << "00:00:00";
    }

    void format_seconds_table()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(format_seconds(seconds), expected);
    }

    void format_seconds_huge_values_stay_well_formed()
    {
        // A broken report must not turn into undefined conversions.
        for (double v : {1e18, qInf()}) {
            const QString text = format_seconds(v);
            QVERIFY2(QRegularExpression("^\\d{2,}:\\d\\d:\\d\\d$").match(text).hasMatch(), qPrintable(text));
        }
    }

    void records_of_real_media_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("video_codec");
        QTest::addColumn<bool>("has_audio");
        QTest::addColumn<QString>("audio_codec");
        QTest::addColumn<bool>("loop_audio_only");
        QTest::addColumn<int>("loop_width");
        QTest::addColumn<int>("loop_height");
        QTest::addColumn<QString>("loop_video_codec");
        QTest::addColumn<double>("picture_duration");   // the streams' own lengths (a cover is no picture)
        QTest::addColumn<double>("sound_duration");

        QTest::newRow("clip with sound") << test_media::clip_with_sound() << 2.0 << "320x240" << "h264" << true
                                         << "aac" << false << 320 << 240 << "h264" << 2.0 << 2.0;
        QTest::newRow("silent clip") << test_media::clip_silent() << 2.0 << "320x240" << "h264" << false
                                     << "-" << false << 320 << 240 << "h264" << 2.0 << 0.0;
        QTest::newRow("portrait clip") << test_media::portrait_clip() << 2.0 << "1080x1920" << "h264" << true
                                       << "aac" << false << 1080 << 1920 << "h264" << 2.0 << 2.0;
        // Stored landscape with a quarter turn: records give the size as the picture is shown.
        QTest::newRow("upright phone clip") << test_media::upright_clip() << 2.0 << "240x320" << "h264" << true
                                            << "aac" << false << 240 << 320 << "h264" << 2.0 << 2.0;
        // The join list shows the cover picture; the loop list treats the file as audio.
        QTest::newRow("mp3 with cover") << test_media::mp3_with_cover() << 3.0 << "64x64" << "png" << true
                                        << "mp3" << true << 0 << 0 << "-" << 0.0 << 3.0;
        QTest::newRow("wav") << test_media::wav() << 2.0 << "-" << "-" << true
                             << "pcm_s16le" << true << 0 << 0 << "-" << 0.0 << 2.0;
        QTest::newRow("not media") << test_media::not_media() << 0.0 << "-" << "-" << false
                                   << "-" << true << 0 << 0 << "-" << 0.0 << 0.0;
        QTest::newRow("zero bytes") << test_media::zero_byte() << 0.0 << "-" << "-" << false
                                    << "-" << true << 0 << 0 << "-" << 0.0 << 0.0;
    }

    void records_of_real_media()
    {
        QFETCH(QString, path);
        QFETCH(double, duration);
        QFETCH(QString, resolution);
        QFETCH(QString, video_codec);
        QFETCH(bool, has_audio);
        QFETCH(QString, audio_codec);
        QFETCH(bool, loop_audio_only);
        QFETCH(int, loop_width);
        QFETCH(int, loop_height);
        QFETCH(QString, loop_video_codec);
        QFETCH(double, picture_duration);
        QFETCH(double, sound_duration);
        QVERIFY2(!path.isEmpty() && QFileInfo::exists(path), "test media could not be made");
        const QString name = QFileInfo(path).fileName();

        const VideoItem v = build_video_item(m_ffprobe, path);
        QCOMPARE(v.path, path);
        QCOMPARE(v.name, name);
        QVERIFY2(qAbs(v.duration - duration) <= DURATION_TOLERANCE, qPrintable(QString::number(v.duration)));
        QCOMPARE(v.resolution, resolution);
        QCOMPARE(v.video_codec, video_codec);
        QCOMPARE(v.has_audio, has_audio);
        QVERIFY2(qAbs(v.picture_duration - picture_duration) <= DURATION_TOLERANCE,
                 qPrintable(QString::number(v.picture_duration)));
        QVERIFY2(qAbs(v.sound_duration - sound_duration) <= DURATION_TOLERANCE,
                 qPrintable(QString::number(v.sound_duration)));

        const AudioItem a = build_audio_item(m_ffprobe, path);
        QCOMPARE(a.path, path);
        QCOMPARE(a.name, name);
        QVERIFY(qAbs(a.duration - duration) <= DURATION_TOLERANCE);
        QCOMPARE(a.audio_codec, audio_codec);

        const LoopMediaItem l = build_loop_media_item(m_ffprobe, path);
        QCOMPARE(l.path, path);
        QCOMPARE(l.name, name);
        QVERIFY(qAbs(l.duration - duration) <= DURATION_TOLERANCE);
        QCOMPARE(l.is_audio_only, loop_audio_only);
        QCOMPARE(l.width, loop_width);
        QCOMPARE(l.height, loop_height);
        QCOMPARE(l.video_codec, loop_video_codec);
        QCOMPARE(l.audio_codec, audio_codec);

        // Files ffprobe rejects give no report at all.
        if (duration == 0.0)
            QVERIFY(!probe_media(m_ffprobe, path).has_value());
    }

    void cover_art_rule_on_real_picture_streams_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("audio_only");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("video_codec");
        QTest::addColumn<QString>("audio_codec");
        QTest::addColumn<QString>("join_resolution");

        // Motion JPEG of many frames is a camera's video, whatever its size; only a marked
        // attached picture or a single still frame is cover art.
        QTest::newRow("small mjpeg with sound")
            << "probe_mjpeg_320_sound.mkv"
            << QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=2:duration=1",
                           "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mjpeg", "-c:a", "pcm_s16le"}
            << false << 320 << "mjpeg" << "pcm_s16le" << "320x240";
        QTest::newRow("small png video, no sound")
            << "probe_png_64.mkv"
            << QStringList{"-f", "lavfi", "-i", "testsrc=size=64x64:rate=2:duration=1", "-c:v", "png"}
            << false << 64 << "png" << "-" << "64x64";
        QTest::newRow("mjpeg avi with pcm, as old cameras write")
            << QString() << QStringList() << false << 320 << "mjpeg" << "pcm_s16le" << "320x240";
        QTest::newRow("mjpeg mov without sound")
            << QString() << QStringList() << false << 320 << "mjpeg" << "-" << "320x240";
        QTest::newRow("one still png frame with sound")
            << "probe_still_png_sound.mkv"
            << QStringList{"-f", "lavfi", "-i", "color=c=blue:size=64x64", "-f", "lavfi", "-i", "sine=duration=1",
                           "-frames:v", "1", "-c:v", "png", "-c:a", "pcm_s16le"}
            << true << 0 << "-" << "pcm_s16le" << "64x64";
    }

    void cover_art_rule_on_real_picture_streams()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, args);
        QFETCH(bool, audio_only);
        QFETCH(int, width);
        QFETCH(QString, video_codec);
        QFETCH(QString, audio_codec);
        QFETCH(QString, join_resolution);

        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString path = tag.startsWith("mjpeg avi") ? test_media::mjpeg_avi_with_pcm()
                             : tag.startsWith("mjpeg mov") ? test_media::mjpeg_mov_silent()
                                                           : test_media::make(file, args);
        QVERIFY2(!path.isEmpty(), "ffmpeg could not make the picture-stream file");

        const LoopMediaItem l = build_loop_media_item(m_ffprobe, path);
        QCOMPARE(l.is_audio_only, audio_only);
        QCOMPARE(l.width, width);
        QCOMPARE(l.video_codec, video_codec);
        QCOMPARE(l.audio_codec, audio_codec);
        if (!audio_only)
            QVERIFY2(qAbs(l.duration - (args.isEmpty() ? 2.0 : 1.0)) <= DURATION_TOLERANCE, qPrintable(QString::number(l.duration)));

        // The join list does not exclude picture streams.
        QCOMPARE(build_video_item(m_ffprobe, path).resolution, join_resolution);
    }

    // Lengths a container only guesses (from the bit rate) are read from the file itself, and
    // a sound-only loop file lasts what its decoder gives: a guess of 29 s for 8 s of raw AAC
    // made loops and joins minutes too long, an MP3's end padding a gap at every seam.
    void true_lengths_of_files_people_bring_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("loop_seconds");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<double>("track_seconds");   // the join's replacement track
        QTest::addColumn<bool>("track_measured");
        QTest::addColumn<double>("track_lead");      // its priming, cut where it starts

        // ADTS AAC keeps its 1024 priming samples and end padding: 8 s + 21 ms as it plays. A
        // join's track is what sounds: 8 s, after 21 ms of priming.
        QTest::newRow("raw aac with a quiet start") << "aac" << 8.021 << 0.003 << 8.0 << true << 0.021;
        QTest::newRow("vbr mp3 without a header") << "mp3 no header" << 6.034 << 0.003 << 6.0 << true << 0.025;
        // The LAME header's padding is dropped by the decoder: exactly 5 s for the loop; a join's
        // track keeps the container's exact length.
        QTest::newRow("mp3 with its header") << "mp3" << 5.0 << 0.0005 << 5.042 << false << 0.0;
    }

    void true_lengths_of_files_people_bring()
    {
        QFETCH(QString, kind);
        QFETCH(double, loop_seconds);
        QFETCH(double, tolerance);
        QFETCH(double, track_seconds);
        QFETCH(bool, track_measured);
        QFETCH(double, track_lead);
        const QString path = kind == "aac" ? test_media::raw_aac_quiet_start()
                             : kind == "mp3" ? test_media::mp3_tone()
                                             : test_media::mp3_without_header();
        QVERIFY2(!path.isEmpty(), "test media could not be made");

        const LoopMediaItem l = build_loop_media_item(m_ffprobe, path);
        QVERIFY(l.is_audio_only);
        QVERIFY(l.duration_measured);
        QVERIFY2(qAbs(l.duration - loop_seconds) <= tolerance, qPrintable(QString::number(l.duration, 'f', 6)));

        const AudioItem a = build_audio_item(m_ffprobe, path);
        QCOMPARE(a.duration_measured, track_measured);
        QVERIFY2(qAbs(a.duration - track_seconds) <= 0.003, qPrintable(QString::number(a.duration, 'f', 6)));
        QVERIFY2(qAbs(a.sound_lead - track_lead) <= 0.0015, qPrintable(QString::number(a.sound_lead, 'f', 6)));

        const std::optional<qint64> samples = measure_sound_samples(m_ffprobe, path);
        QVERIFY(samples.has_value());
        QVERIFY(*samples > 0);
    }

    // The near-silence an encoder left at a sound's edges, which a loop cuts at every seam; a
    // quiet opening or ending that is the sound's own is kept.
    void encoder_edges_of_files_people_bring_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("lead_ms");   // ±2 ms
        QTest::addColumn<double>("tail_ms");
        // 1024 priming samples at 48 kHz, and the 512 that fill the last frame.
        QTest::newRow("raw aac: both edges") << "aac" << 21.0 << 10.0;
        // LAME's 576 + the decoder's 529 samples at 44.1 kHz.
        QTest::newRow("vbr mp3 without a header: both edges") << "mp3 no header" << 25.0 << 9.0;
        QTest::newRow("mp3 with its header: declared, none left") << "mp3" << 0.0 << 0.0;
        // Quiet on its own (-60 dB): only the priming's digital silence goes.
        QTest::newRow("raw aac whose first 3 s are quiet") << "quiet aac" << 21.3 << 0.0;
        QTest::newRow("300 ms of its own silence at each end") << "own silence" << 0.0 << 0.0;
        // 256 samples; a video's sound end is cut to its picture anyway.
        QTest::newRow("ac-3 in mkv: priming, no tail read") << "ac3" << 5.0 << 0.0;
    }

    void encoder_edges_of_files_people_bring()
    {
        QFETCH(QString, kind);
        QFETCH(double, lead_ms);
        QFETCH(double, tail_ms);
        const QString path =
            kind == "aac"             ? test_media::raw_aac_tone()
            : kind == "mp3 no header" ? test_media::mp3_without_header()
            : kind == "mp3"           ? test_media::mp3_tone()
            : kind == "quiet aac"     ? test_media::raw_aac_quiet_start()
            : kind == "ac3"           ? test_media::mkv_ac3()
                                      : test_media::make("own_silence.m4a",
                                                         {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-af",
                                                          "adelay=300,apad=pad_dur=0.3", "-c:a", "aac"});
        QVERIFY2(!path.isEmpty(), "test media could not be made");
        const LoopMediaItem item = build_loop_media_item(m_ffprobe, path);
        QVERIFY2(qAbs(item.sound_lead * 1000 - lead_ms) <= 2.0, qPrintable(QString::number(item.sound_lead * 1000)));
        QVERIFY2(qAbs(item.sound_tail * 1000 - tail_ms) <= 2.0, qPrintable(QString::number(item.sound_tail * 1000)));
        // Nothing at all when ffmpeg is not beside ffprobe: the edges stay as the file has them.
        const SoundEdges none = measure_sound_edges(QStringLiteral("/nonexistent/ffmpeg"), path, true);
        QCOMPARE(none.lead, 0.0);
        QCOMPARE(none.tail, 0.0);
    }

    void sound_timing_and_tracks_of_files_people_bring()
    {
        // A camera's sound that starts half a second after its picture.
        const VideoItem late = build_video_item(m_ffprobe, test_media::late_sound_clip());
        QVERIFY2(qAbs(late.sound_offset - 0.479) <= 0.01, qPrintable(QString::number(late.sound_offset)));
        QVERIFY2(qAbs(build_loop_media_item(m_ffprobe, test_media::late_sound_clip()).sound_offset - 0.479) <= 0.01,
                 "the loop record tells the same offset");
        // Opus's pre-skip puts its first packet 7 ms before the picture: a codec's delay.
        const VideoItem webm = build_video_item(m_ffprobe, test_media::webm_opus());
        QVERIFY2(qAbs(webm.sound_offset) < SOUND_OFFSET_LIMIT, qPrintable(QString::number(webm.sound_offset)));

        // Two languages and subtitles: the track marked default is the one used.
        const VideoItem two = build_video_item(m_ffprobe, test_media::mkv_two_languages());
        QCOMPARE(two.sound_tracks, 2);
        QCOMPARE(two.chosen_sound_track, 1);
        QCOMPARE(two.subtitle_tracks, 1);
        QCOMPARE(two.sound_track_names, (QStringList{"1: eng (aac)", "2: ind (aac)"}));
        const VideoItem one = build_video_item(m_ffprobe, test_media::clip_with_sound());
        QCOMPARE(one.sound_tracks, 1);
        QCOMPARE(one.chosen_sound_track, 0);
        QCOMPARE(one.subtitle_tracks, 0);
    }

    void default_sound_track_rule_data()
    {
        QTest::addColumn<QByteArray>("streams");
        QTest::addColumn<int>("chosen");
        QTest::newRow("none marked: the first") << QByteArray(R"([{"codec_type":"video"},{"codec_type":"audio"},{"codec_type":"audio"}])") << 0;
        QTest::newRow("second marked") << QByteArray(R"([{"codec_type":"audio","disposition":{"default":0}},{"codec_type":"subtitle","disposition":{"default":1}},{"codec_type":"audio","disposition":{"default":1}}])") << 1;
        QTest::newRow("both marked: the first of them") << QByteArray(R"([{"codec_type":"audio","disposition":{"default":1}},{"codec_type":"audio","disposition":{"default":1}}])") << 0;
        QTest::newRow("no sound") << QByteArray(R"([{"codec_type":"video","disposition":{"default":1}}])") << 0;
    }

    void default_sound_track_rule()
    {
        QFETCH(QByteArray, streams);
        QFETCH(int, chosen);
        QCOMPARE(default_sound_track(QJsonDocument::fromJson(streams).array()), chosen);
    }

    void stream_duration_fallback()
    {
        // Containers such as raw streams carry no format length; ffprobe then reports only
        // stream lengths. Replay real reports with the format duration taken out.
        const QJsonObject clip = test_media::probe_json(test_media::clip_with_sound());
        QVERIFY(!clip.isEmpty());
        const QJsonObject clip_report =
            with_stream_durations(without_format_duration(clip), "audio", "9.000000");
        const QString clip_fake = fake_printing(
            with_stream_durations(clip_report, "video", "4.500000"));

        const VideoItem v = build_video_item(clip_fake, "/media/klip.mp4");
        QCOMPARE(v.duration, 4.5);  // the video stream, never the audio stream
        QCOMPARE(v.picture_duration, 4.5);
        QCOMPARE(v.sound_duration, 9.0);  // each stream's own length, for the check of a result
        QCOMPARE(v.resolution, QStringLiteral("320x240"));
        QCOMPARE(build_audio_item(clip_fake, "/media/klip.mp4").duration, 0.0);
        QCOMPARE(build_loop_media_item(clip_fake, "/media/klip.mp4").duration, 4.5);

        // A video without any stream length: the audio stream is not consulted for the join.
        // An empty stream length counts as missing.
        const QString clip_no_video_length = fake_printing(with_stream_durations(clip_report, "video", ""));
        QCOMPARE(build_video_item(clip_no_video_length, "/m/k.mp4").duration, 0.0);
        QCOMPARE(build_loop_media_item(clip_no_video_length, "/m/k.mp4").duration, 9.0);

        // An audio file: AudioItem stays at 0, the loop record takes the stream length.
        const QJsonObject wav = test_media::probe_json(test_media::wav());
        QVERIFY(!wav.isEmpty());
        const QString wav_fake = fake_printing(
            with_stream_durations(without_format_duration(wav), "audio", "2.250000"));
        QCOMPARE(build_audio_item(wav_fake, "/m/t.wav").duration, 0.0);
        QCOMPARE(build_video_item(wav_fake, "/m/t.wav").duration, 0.0);
        const LoopMediaItem l = build_loop_media_item(wav_fake, "/m/t.wav");
        QCOMPARE(l.duration, 2.25);
        QVERIFY(l.is_audio_only);

        // "0" and "" count as missing; a stream length replaces them.
        for (const QString &format_value : {QStringLiteral("0"), QStringLiteral("0.000000"), QString()}) {
            QJsonObject report = with_stream_durations(without_format_duration(clip), "video", "1.5");
            QJsonObject format = report.value("format").toObject();
            format["duration"] = format_value;
            report["format"] = format;
            const QString fake = fake_printing(report);
            QCOMPARE(build_video_item(fake, "/m/x.mp4").duration, 1.5);
            QCOMPARE(build_audio_item(fake, "/m/x.mp4").duration, 0.0);
            QCOMPARE(build_loop_media_item(fake, "/m/x.mp4").duration, 1.5);
        }
    }

    // Where the turn is written: the display matrix (newer FFmpeg) first, else the "rotate" tag.
    // A loop repeats the picture's own length: the stream's where the container keeps one, else
    // the end of the last packet (listed by the loop's probe), else Matroska's DURATION tag,
    // each less the stream's start.
    void picture_length_of_a_loop_file_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<int>("base");          // time base 1/base; 0: unknown
        QTest::addColumn<double>("duration");
        const QString webm_streams =
            R"("streams":[{"index":0,"codec_type":"video","codec_name":"vp9","time_base":"1/1000","start_pts":7,)"
            R"("avg_frame_rate":"30/1","tags":{"DURATION":"00:00:02.007000000"}},)"
            R"({"index":1,"codec_type":"audio","codec_name":"opus","time_base":"1/1000","start_pts":-7}])";
        QTest::newRow("MP4: the stream's length")
            << R"({"format":{"duration":"2.05"},"streams":[{"index":0,"codec_type":"video","time_base":"1/30000","start_pts":0,"duration_ts":60060,"duration":"2.002000"}]})"
            << qint64(60060) << 30000 << 2.05;
        QTest::newRow("WebM: the last packets, B-frames out of order")
            << R"({"format":{"duration":"2.008"},)" + webm_streams
                   + R"(,"packets":[{"stream_index":0,"pts":1974,"duration":33},{"stream_index":0,"pts":1940,"duration":33},)"
                     R"({"stream_index":1,"pts":1994,"duration":20}]})"
            << qint64(2000) << 1000 << 2.008;
        QTest::newRow("WebM: a packet without duration lasts one frame")
            << R"({"format":{"duration":"2.008"},)" + webm_streams
                   + R"(,"packets":[{"stream_index":0,"pts":1974}]})"
            << qint64(2000) << 1000 << 2.008;
        QTest::newRow("Matroska: the DURATION tag when no packet is listed")
            << R"({"format":{"duration":"2.008"},)" + webm_streams + "}" << qint64(2000) << 1000 << 2.008;
        QTest::newRow("a live recording that states no length at all")
            << R"({"format":{},"streams":[{"index":0,"codec_type":"video","time_base":"1/1000","start_pts":0}],)"
               R"("packets":[{"stream_index":0,"pts":4967,"duration":33}]})"
            << qint64(5000) << 1000 << 5.0;
        QTest::newRow("nothing known") << R"({"format":{"duration":"3"},"streams":[{"index":0,"codec_type":"video","time_base":"1/1000"}]})"
                                       << qint64(0) << 0 << 3.0;
        QTest::newRow("broken time base") << R"({"format":{"duration":"3"},"streams":[{"index":0,"codec_type":"video","time_base":"0/0","duration_ts":90}]})"
                                          << qint64(0) << 0 << 3.0;
    }
    void picture_length_of_a_loop_file()
    {
        QFETCH(QString, json);
        QFETCH(qint64, ticks);
        QFETCH(int, base);
        QFETCH(double, duration);
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
        QVERIFY2(doc.isObject(), qPrintable(json));
        const LoopMediaItem item = loop_media_item_from_probe("/m/a.webm", doc.object());
        QCOMPARE(item.picture_ticks, ticks);
        QCOMPARE(item.picture_time_base_den, base);
        QCOMPARE(item.picture_time_base_num, base ? 1 : 0);
        QCOMPARE(item.duration, duration);
    }

    void rotation_swaps_the_displayed_size_data()
    {
        QTest::addColumn<QJsonObject>("extra");   // merged into the video stream
        QTest::addColumn<QString>("resolution");
        const auto matrix = [](const QJsonValue &rotation) {
            return QJsonObject{{"side_data_list", QJsonArray{QJsonObject{{"side_data_type", "Display Matrix"},
                                                                         {"rotation", rotation}}}}};
        };
        QTest::newRow("no rotation") << QJsonObject{} << "640x360";
        QTest::newRow("matrix 90") << matrix(90) << "360x640";
        QTest::newRow("matrix -90") << matrix(-90) << "360x640";
        QTest::newRow("matrix 270") << matrix(270) << "360x640";
        QTest::newRow("matrix 180") << matrix(180) << "640x360";
        QTest::newRow("matrix -90.0 as text") << matrix("-90.00") << "360x640";
        QTest::newRow("tag 90") << QJsonObject{{"tags", QJsonObject{{"rotate", "90"}}}} << "360x640";
        QTest::newRow("tag 180") << QJsonObject{{"tags", QJsonObject{{"rotate", "180"}}}} << "640x360";
        QTest::newRow("matrix wins over tag")
            << QJsonObject{{"tags", QJsonObject{{"rotate", "90"}}}, {"side_data_list", matrix(0).value("side_data_list")}}
            << "640x360";
    }

    void rotation_swaps_the_displayed_size()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, resolution);
        QJsonObject stream{{"codec_type", "video"}, {"codec_name", "h264"}, {"width", 640}, {"height", 360}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            stream.insert(it.key(), it.value());
        const QString fake = fake_printing(
            QJsonObject{{"streams", QJsonArray{stream}}, {"format", QJsonObject{{"duration", "5.000000"}}}});
        QCOMPARE(build_video_item(fake, "/m/r.mp4").resolution, resolution);
        const LoopMediaItem l = build_loop_media_item(fake, "/m/r.mp4");
        QCOMPARE(QStringLiteral("%1x%2").arg(l.width).arg(l.height), resolution);
    }

    void report_reading_rules()
    {
        // Shapes of report fields that real files rarely show.
        auto report = [](const QJsonArray &streams) {
            return QJsonObject{{"streams", streams}, {"format", QJsonObject{{"duration", "5.000000"}}}};
        };

        // Width present, height 0: no resolution; the loop record still copies both.
        {
            const QString fake = fake_printing(report(
                {QJsonObject{{"codec_type", "video"}, {"codec_name", "h264"}, {"width", 640}, {"height", 0}}}));
            QCOMPARE(build_video_item(fake, "/m/a.mp4").resolution, QStringLiteral("-"));
            const LoopMediaItem l = build_loop_media_item(fake, "/m/a.mp4");
            QCOMPARE(l.width, 640);
            QCOMPARE(l.height, 0);
        }
        // Missing codec names become "-"; other stream kinds are ignored.
        {
            const QString fake = fake_printing(report(
                {QJsonObject{{"codec_type", "data"}, {"codec_name", "bin_data"}},
                 QJsonObject{{"codec_type", "subtitle"}, {"codec_name", "mov_text"}},
                 QJsonObject{{"codec_type", "video"}, {"width", 100}, {"height", 50}},
                 QJsonObject{{"codec_type", "audio"}}}));
            const VideoItem v = build_video_item(fake, "/m/b.mp4");
            QCOMPARE(v.video_codec, QStringLiteral("-"));
            QCOMPARE(v.resolution, QStringLiteral("100x50"));
            QVERIFY(v.has_audio);
            QCOMPARE(build_audio_item(fake, "/m/b.mp4").audio_codec, QStringLiteral("-"));
            const LoopMediaItem l = build_loop_media_item(fake, "/m/b.mp4");
            QVERIFY(!l.is_audio_only);
            QCOMPARE(l.video_codec, QStringLiteral("-"));
            QCOMPARE(l.audio_codec, QStringLiteral("-"));
        }
        // Cover art: attached_pic on any codec, a still picture codec (any case, any size)
        // that states no frame count or a single frame or no real length; a picture stream of
        // many frames is a video. The first usable video stream wins; the first audio stream wins.
        {
            const QString fake = fake_printing(report(
                {QJsonObject{{"codec_type", "video"}, {"codec_name", "h264"}, {"width", 4000}, {"height", 3000},
                             {"disposition", QJsonObject{{"attached_pic", 1}}}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "MJPEG"}},
                 QJsonObject{{"codec_type", "audio"}, {"codec_name", "opus"}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "webp"}, {"width", 2049}, {"height", 10},
                             {"disposition", QJsonObject{{"attached_pic", 0}}}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "png"}, {"width", 64}, {"height", 64}, {"nb_frames", "1"}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "mjpeg"}, {"width", 33}, {"height", 10},
                             {"tags", QJsonObject{{"DURATION", "00:00:00.040000000"}}}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "mjpeg"}, {"width", 640}, {"height", 480}, {"nb_frames", "50"}},
                 QJsonObject{{"codec_type", "video"}, {"codec_name", "vp9"}, {"width", 1280}, {"height", 720}},
                 QJsonObject{{"codec_type", "audio"}, {"codec_name", "aac"}}}));
            const LoopMediaItem l = build_loop_media_item(fake, "/m/c.mkv");
            QVERIFY(!l.is_audio_only);
            QCOMPARE(l.video_codec, QStringLiteral("mjpeg"));
            QCOMPARE(l.width, 640);
            QCOMPARE(l.height, 480);
            QCOMPARE(l.audio_codec, QStringLiteral("opus"));
            // The join record takes the first video stream as it is.
            const VideoItem v = build_video_item(fake, "/m/c.mkv");
            QCOMPARE(v.resolution, QStringLiteral("4000x3000"));
            QCOMPARE(v.video_codec, QStringLiteral("h264"));
            QCOMPARE(build_audio_item(fake, "/m/c.mkv").audio_codec, QStringLiteral("opus"));
        }
        // A report without "streams" or "format" is read as empty.
        {
            const QString fake = fake_printing(QJsonObject{{"programs", QJsonArray{}}});
            QVERIFY(probe_media(fake, "/m/d.mp4").has_value());
            verify_default_records(fake, "/m/d.mp4");
        }
    }

    void duration_that_is_not_a_number()
    {
        const QJsonObject clip = test_media::probe_json(test_media::clip_with_sound());
        QVERIFY(!clip.isEmpty());

        // In the format: every builder fails with a message for the user.
        for (const QString &bad : {QStringLiteral("N/A"), QStringLiteral("abc"), QStringLiteral("nan")}) {
            QJsonObject report = clip;
            QJsonObject format = report.value("format").toObject();
            format["duration"] = bad;
            report["format"] = format;
            const QString fake = fake_printing(report);
            for (int builder = 0; builder < 3; ++builder) {
                try {
                    if (builder == 0)
                        build_video_item(fake, "/m/rusak.mp4");
                    else if (builder == 1)
                        build_audio_item(fake, "/m/rusak.mp4");
                    else
                        build_loop_media_item(fake, "/m/rusak.mp4");
                    QFAIL(qPrintable(QStringLiteral("no error for \"%1\" in builder %2").arg(bad).arg(builder)));
                } catch (const UserError &e) {
                    QVERIFY(e.text().contains(QStringLiteral("/m/rusak.mp4")));
                    QVERIFY(e.text().contains(bad));
                }
            }
        }

        // In the video stream, consulted only by the join builder: it fails there,
        // the loop builder skips it and falls back to the audio stream.
        const QJsonObject bad_stream = with_stream_durations(
            with_stream_durations(without_format_duration(clip), "audio", "1.750000"), "video", "abc");
        const QString fake = fake_printing(bad_stream);
        QVERIFY_EXCEPTION_THROWN(build_video_item(fake, "/m/v.mp4"), UserError);
        QCOMPARE(build_audio_item(fake, "/m/v.mp4").duration, 0.0);
        QCOMPARE(build_loop_media_item(fake, "/m/v.mp4").duration, 1.75);

        // A bad audio-stream length is never an error.
        const QString fake_audio = fake_printing(
            with_stream_durations(without_format_duration(test_media::probe_json(test_media::wav())), "audio", "x"));
        QCOMPARE(build_audio_item(fake_audio, "/m/a.wav").duration, 0.0);
        QCOMPARE(build_loop_media_item(fake_audio, "/m/a.wav").duration, 0.0);
    }

    void path_with_blanks_quote_and_accents()
    {
        const QString odd = m_dir.filePath(QString::fromUtf8("klip ku 'Ñandú' — ĳ 日本.mp4"));
        QVERIFY(QFile::copy(test_media::clip_with_sound(), odd));

        const VideoItem v = build_video_item(m_ffprobe, odd);
        QCOMPARE(v.path, odd);
        QCOMPARE(v.name, QString::fromUtf8("klip ku 'Ñandú' — ĳ 日本.mp4"));
        QVERIFY(qAbs(v.duration - 2.0) <= DURATION_TOLERANCE);
        QCOMPARE(v.resolution, QStringLiteral("320x240"));
        QVERIFY(v.has_audio);
        QCOMPARE(build_loop_media_item(m_ffprobe, odd).audio_codec, QStringLiteral("aac"));

        // Windows paths name the file after the last backslash as well.
        const VideoItem w = build_video_item(QString(), QStringLiteral("C:\\Video\\klip satu.mp4"));
        QCOMPARE(w.name, QStringLiteral("klip satu.mp4"));
    }

    void exact_arguments_and_closed_input()
    {
        // The fake records its arguments one per line, reads standard input to its end
        // (an input left open would hang it) and answers with a real report.
        const QString args_file = m_dir.filePath("args.txt");
        const QString real_report = m_dir.filePath("real.json");
        QFile f(real_report);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(test_media::probe_json(test_media::wav())).toJson());
        f.close();
        const QString fake = fake_script(QStringLiteral(
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
            "cat > /dev/null\n"
            "cat '%2'\n").arg(args_file, real_report));

        const QString media = QString::fromUtf8("/tmp/a b/it's ü.wav");
        const std::optional<QJsonObject> report = probe_media(fake, media);
        QVERIFY(report.has_value());
        QCOMPARE(report->value("format").toObject().value("format_name").toString(), QStringLiteral("wav"));

        QFile args(args_file);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"-v", "warning", "-print_format", "json", "-show_data_hash", "MD5", "-show_format",
                                     "-show_streams", media}));
    }

    void missing_or_unusable_ffprobe()
    {
        const QString media = test_media::clip_with_sound();
        const QString not_executable = m_dir.filePath("ffprobe-not-executable");
        QFile f(not_executable);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho '{}'\n");
        f.close();

        for (const QString &tool : {QString(), m_dir.filePath("no-such-ffprobe"), m_dir.path(), not_executable}) {
            QVERIFY2(!probe_media(tool, media).has_value(), qPrintable(tool));
            verify_default_records(tool, media);
        }
    }

    void failing_ffprobe_gives_no_report_data()
    {
        QTest::addColumn<QString>("body");
        const QString valid = QStringLiteral("echo '{\"streams\": [], \"format\": {\"duration\": \"3.0\"}}'\n");
        QTest::newRow("non-zero exit with valid JSON") << valid + "exit 1\n";
        QTest::newRow("broken JSON") << QStringLiteral("echo '{\"streams\": [ {\"codec_type\": '\n");
        QTest::newRow("no output") << QStringLiteral("exit 0\n");
        QTest::newRow("JSON array") << QStringLiteral("echo '[1, 2]'\n");
        QTest::newRow("killed by a signal") << valid + "kill -9 $$\n";
    }

    void failing_ffprobe_gives_no_report()
    {
        QFETCH(QString, body);
        const QString fake = fake_script(body);
        QVERIFY(!probe_media(fake, "/m/x.mp4").has_value());
        verify_default_records(fake, "/m/x.mp4");
    }

    void standard_error_is_ignored()
    {
        // Plenty of warnings on standard error must neither block the child nor spoil the answer.
        const QString fake = fake_script(QStringLiteral(
            "i=0; while [ $i -lt 4000 ]; do echo 'peringatan: sesuatu yang panjang sekali di stderr' >&2; i=$((i+1)); done\n"
            "echo '{\"streams\": [{\"codec_type\": \"audio\", \"codec_name\": \"flac\"}], "
            "\"format\": {\"duration\": \"7.5\"}}'\n"));
        const AudioItem a = build_audio_item(fake, "/m/lagu.flac");
        QCOMPARE(a.duration, 7.5);
        QCOMPARE(a.audio_codec, QStringLiteral("flac"));
    }

    void hanging_ffprobe_is_killed_after_the_limit()
    {
        const QString pid_file = m_dir.filePath("hang.pid");
        const QString fake = fake_script(QStringLiteral("echo $$ > '%1'\nexec sleep 60\n").arg(pid_file));

        QElapsedTimer clock;
        clock.start();
        // The limit is a parameter (12 s in the application), so the test waits half a second.
        const VideoItem v = build_video_item(fake, "/m/macet.mp4", 500);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(v.name, QStringLiteral("macet.mp4"));
        QCOMPARE(v.duration, 0.0);
        QCOMPARE(v.resolution, QStringLiteral("-"));
        QCOMPARE(v.video_codec, QStringLiteral("-"));
        QVERIFY(!v.has_audio);
        // Waited for the limit, not for the tool.
        QVERIFY2(elapsed >= 450 && elapsed < 10000, qPrintable(QString::number(elapsed)));

        QFile pid(pid_file);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString proc = QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid.readAll().trimmed()));
        QVERIFY2(!QFileInfo::exists(proc), "the hanging tool was left running");
    }
};

QTEST_GUILESS_MAIN(TestFfprobeUtils)
#include "tst_ffprobe_utils.moc"
