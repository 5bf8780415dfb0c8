#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "core/loop_export.h"
#include "core/user_error.h"
#include "test_media.h"

using namespace loop_export_detail;

Q_DECLARE_METATYPE(LoopMediaItem)

namespace {

const QString FF = QStringLiteral("/opt/ff/ffmpeg");
const QString A_NORM = QStringLiteral(
    "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100");

LoopMediaItem video(const QString &path, double duration, int w = 1920, int h = 1080,
                    const QString &audio_codec = QStringLiteral("aac"))
{
    LoopMediaItem it;
    it.path = path;
    it.name = QFileInfo(path).fileName();
    it.duration = duration;
    it.width = w;
    it.height = h;
    it.video_codec = QStringLiteral("h264");
    it.audio_codec = audio_codec;
    return it;
}

LoopMediaItem audio(const QString &path, double duration, const QString &codec = QStringLiteral("mp3"))
{
    LoopMediaItem it;
    it.path = path;
    it.name = QFileInfo(path).fileName();
    it.duration = duration;
    it.is_audio_only = true;
    it.audio_codec = codec;
    return it;
}

QString canvas(int w, int h)
{
    return QStringLiteral("fps=30,scale=%1:%2:force_original_aspect_ratio=decrease,pad=%1:%2:(ow-iw)/2:(oh-ih)/2,"
                          "setsar=1,format=yuv420p")
        .arg(w)
        .arg(h);
}

QString sound(int input, int index, const QString &d)
{
    return QStringLiteral("[%1:a]%2,apad=whole_dur=%3,atrim=0:%3,asetpts=PTS-STARTPTS[a%4]")
        .arg(input)
        .arg(A_NORM, d)
        .arg(index);
}

QStringList loop_copy(const QString &src, const QString &t, const QString &out)
{
    return {FF, "-y", "-fflags", "+genpts", "-stream_loop", "-1", "-i", src, "-t", t,
            "-c", "copy", "-avoid_negative_ts", "make_zero", out};
}

QStringList cycle_tail(const QString &cycle)
{
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "fast", "-crf", "18",
            "-movflags", "+faststart", cycle};
}

// Runs each command of a job in turn; false with FFmpeg's error text on the first failure.
bool run_job(const FFmpegJob &job, QString *error)
{
    for (const FFmpegCommand &cmd : job) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(cmd.first(), cmd.mid(1));
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError()).right(2000);
            return false;
        }
    }
    return true;
}

QStringList stream_types(const QJsonObject &report)
{
    QStringList types;
    for (const QJsonValue &s : report.value("streams").toArray())
        types << s.toObject().value("codec_type").toString();
    return types;
}

QJsonObject first_stream(const QJsonObject &report, const QString &type)
{
    for (const QJsonValue &s : report.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return QJsonObject();
}

} // namespace

class TestLoopExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString temp_dir() const { return tmp.filePath("temp"); }
    QString cycle_v() const { return QDir(temp_dir()).filePath("loop_cycle_norm.mp4"); }
    QString cycle_a() const { return QDir(temp_dir()).filePath("loop_cycle_audio.m4a"); }

private slots:
    void single_video_of_known_size_is_copied_in_a_loop_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sound") << false << loop_copy("/m/a.mp4", "7200", "/out/hasil.mp4");
        QTest::newRow("muted") << true
                               << QStringList{FF,         "-y",  "-fflags", "+genpts", "-stream_loop",
                                              "-1",       "-i",  "/m/a.mp4", "-t",     "7200",
                                              "-map",     "0:v:0", "-c:v",  "copy",    "-an",
                                              "-avoid_negative_ts", "make_zero", "/out/hasil.mp4"};
    }
    void single_video_of_known_size_is_copied_in_a_loop()
    {
        QFETCH(bool, mute);
        QFETCH(QStringList, expected);
        const LoopExportPlan plan = build_loop_export_commands(
            FF, "/nonexistent/ffprobe", {video("/m/a.mp4", 12.5)}, 7200, "/out/hasil.mp4", temp_dir(), mute);
        QCOMPARE(plan.commands.size(), 1);
        QCOMPARE(plan.commands.first(), expected);
        QVERIFY(plan.temp_files.isEmpty());
        QVERIFY2(QFileInfo(temp_dir()).isDir(), "the temporary folder is created");
    }

    void two_videos_build_one_cycle_then_copy_it()
    {
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), {video("/m/a.mp4", 10.5), video("/m/b.mov", 20, 1280, 720, "-")},
                                       3600, "/out/hasil", temp_dir(), false);
        const QString graph =
            QStringList{"[0:v]" + canvas(1920, 1080) + ",setpts=PTS-STARTPTS[v0]", sound(0, 0, "10.500"),
                        "[1:v]" + canvas(1920, 1080) + ",setpts=PTS-STARTPTS[v1]",
                        "anullsrc=channel_layout=stereo:sample_rate=44100,atrim=0:20.000,asetpts=PTS-STARTPTS[a1]",
                        "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]"}
                .join(';');
        const QStringList build = QStringList{FF,   "-y",  "-fflags",       "+genpts", "-i",     "/m/a.mp4",
                                              "-i", "/m/b.mov", "-filter_complex", graph, "-map", "[vout]",
                                              "-map", "[aout]", "-c:a", "aac", "-b:a", "256k"}
                                  + cycle_tail(cycle_v());
        QCOMPARE(plan.commands.size(), 2);
        QCOMPARE(plan.commands[0], build);
        // The output always becomes an MP4 in the video plan.
        QCOMPARE(plan.commands[1], loop_copy(cycle_v(), "3600", "/out/hasil.mp4"));
        QCOMPARE(plan.temp_files, QStringList{cycle_v()});
    }

    void muted_cycle_drops_every_sound_and_the_copy_keeps_default_streams()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 3), video("/m/b.mp4", 4)}, 90.5, "/out/x.MP4", temp_dir(), true);
        const QString graph = QStringList{"[0:v]" + canvas(1920, 1080) + ",setpts=PTS-STARTPTS[v0]",
                                          "[1:v]" + canvas(1920, 1080) + ",setpts=PTS-STARTPTS[v1]",
                                          "[v0][v1]concat=n=2:v=1:a=0[vout]"}
                                  .join(';');
        QCOMPARE(plan.commands[0], QStringList({FF, "-y", "-fflags", "+genpts", "-i", "/m/a.mp4", "-i", "/m/b.mp4",
                                                "-filter_complex", graph, "-map", "[vout]", "-an"})
                                       + cycle_tail(cycle_v()));
        QCOMPARE(plan.commands[1], loop_copy(cycle_v(), "90.5", "/out/x.MP4"));
    }

    void audio_only_item_in_a_video_cycle_gets_a_black_picture()
    {
        // The canvas comes from the first video of known size (made even), not from the first item.
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/s.mp3", 4.25), video("/m/v.mp4", 2, 1081, 721)}, 60, "/o/r.mp4", temp_dir(),
            false);
        const QString graph =
            QStringList{"[0:v]" + canvas(1080, 720) + ",trim=duration=4.250,setpts=PTS-STARTPTS[v0]",
                        sound(1, 0, "4.250"), "[2:v]" + canvas(1080, 720) + ",setpts=PTS-STARTPTS[v1]",
                        sound(2, 1, "2.000"), "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]"}
                .join(';');
        QCOMPARE(plan.commands[0],
                 QStringList({FF, "-y", "-fflags", "+genpts", "-f", "lavfi", "-i",
                              "color=c=black:s=1080x720:r=30:d=4.250", "-i", "/m/s.mp3", "-i", "/m/v.mp4",
                              "-filter_complex", graph, "-map", "[vout]", "-map", "[aout]", "-c:a", "aac", "-b:a",
                              "256k"})
                     + cycle_tail(cycle_v()));
    }

    void single_video_needs_a_cycle_when_its_size_is_unknown_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("expected_canvas");
        QTest::newRow("width 0") << 0 << 1080 << canvas(1280, 720);
        QTest::newRow("height 0") << 640 << 0 << canvas(1280, 720);
    }
    void single_video_needs_a_cycle_when_its_size_is_unknown()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, expected_canvas);
        const LoopExportPlan plan = build_loop_export_commands(FF, QString(), {video("/m/a.mp4", 5, w, h)}, 100,
                                                               "/o/r.mp4", temp_dir(), true);
        QCOMPARE(plan.commands.size(), 2);
        QVERIFY(plan.commands[0].contains("[0:v]" + expected_canvas + ",setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]"));
        // The muted cycle has no sound, so the copy step needs no mute arguments.
        QCOMPARE(plan.commands[1], loop_copy(cycle_v(), "100", "/o/r.mp4"));
    }

    void odd_sides_round_down_to_even_but_never_below_two()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 5, 1, 1081), video("/m/b.mp4", 5)}, 10, "/o/r.mp4", temp_dir(), true);
        QVERIFY(plan.commands[0].join(' ').contains("[0:v]" + canvas(2, 1080)));
    }

    void audio_plans_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("repeat_tail");  // what follows "-t" T, before the output

        const QList<LoopMediaItem> one_wav{audio("/m/one.wav", 3, "pcm_s16le")};
        const QList<LoopMediaItem> two{audio("/m/a.mp3", 3), audio("/m/b.ogg", 4, "vorbis")};
        const QStringList copy{"-c", "copy", "-avoid_negative_ts", "make_zero"};
        QTest::newRow("one wav kept as wav") << one_wav << "/o/hasil.wav" << copy;
        QTest::newRow("one wav, extension case ignored") << one_wav << "/o/hasil.WAV" << copy;
        QTest::newRow("one wav to m4a") << one_wav << "/o/hasil.m4a"
                                        << QStringList{"-vn", "-c:a", "aac", "-b:a", "256k"};
        QTest::newRow("one wav, no extension") << one_wav << "/o/hasil"
                                               << QStringList{"-vn", "-c:a", "aac", "-b:a", "256k"};
        // No extension on either side: the extensions are equal (both empty), so the file is copied.
        QTest::newRow("no extension on either side")
            << QList<LoopMediaItem>{audio("/m/track", 3)} << "/o/hasil" << copy;
        QTest::newRow("two to aac: copy") << two << "/o/hasil.aac" << copy;
        QTest::newRow("two to m4a: copy") << two << "/o/hasil.m4a" << copy;
        QTest::newRow("two to mp4: copy") << two << "/o/hasil.mp4" << copy;
        QTest::newRow("two to mp3") << two << "/o/hasil.mp3"
                                    << QStringList{"-vn", "-c:a", "libmp3lame", "-q:a", "2"};
        QTest::newRow("two to wav") << two << "/o/hasil.wav" << QStringList{"-vn", "-c:a", "pcm_s16le"};
        QTest::newRow("two to flac") << two << "/o/hasil.Flac" << QStringList{"-vn", "-c:a", "flac"};
        QTest::newRow("two to ogg") << two << "/o/hasil.ogg"
                                    << QStringList{"-vn", "-c:a", "libvorbis", "-q:a", "5"};
        QTest::newRow("two to opus") << two << "/o/hasil.opus"
                                     << QStringList{"-vn", "-c:a", "libopus", "-b:a", "128k"};
        QTest::newRow("two to unknown") << two << "/o/hasil.xyz"
                                        << QStringList{"-vn", "-c:a", "aac", "-b:a", "256k"};
    }
    void audio_plans()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(QString, output);
        QFETCH(QStringList, repeat_tail);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), items, 5400.0, output, temp_dir(), /*mute ignored*/ true);
        const QString source = items.size() == 1 ? items.first().path : cycle_a();
        QCOMPARE(plan.commands.size(), items.size() == 1 ? 1 : 2);
        QCOMPARE(plan.temp_files, items.size() == 1 ? QStringList() : QStringList{cycle_a()});
        QCOMPARE(plan.commands.last(),
                 QStringList({FF, "-y", "-fflags", "+genpts", "-stream_loop", "-1", "-i", source, "-t", "5400"})
                     + repeat_tail + QStringList{output});
    }

    void several_audio_files_are_joined_into_an_aac_cycle()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/1.mp3", 61.2345), audio("/m/2.mp3", 0.2), audio("/m/3.mp3", 30)}, 3600,
            "/o/hasil.mp3", temp_dir(), false);
        const QString graph = QStringList{sound(0, 0, "61.234"), sound(1, 1, "0.200"), sound(2, 2, "30.000"),
                                          "[a0][a1][a2]concat=n=3:v=0:a=1[aout]"}
                                  .join(';');
        QCOMPARE(plan.commands[0],
                 QStringList({FF, "-y", "-fflags", "+genpts", "-i", "/m/1.mp3", "-i", "/m/2.mp3", "-i", "/m/3.mp3",
                              "-filter_complex", graph, "-map", "[aout]", "-c:a", "aac", "-b:a", "256k", cycle_a()}));
    }

    void refuses_before_building_anything_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QList<LoopMediaItem>() << 60.0 << "Loop: belum ada file.";
        QTest::newRow("zero target") << QList<LoopMediaItem>{video("/m/a.mp4", 5)} << 0.0
                                     << "Durasi target tidak valid.";
        QTest::newRow("negative target") << QList<LoopMediaItem>{video("/m/a.mp4", 5)} << -3.0
                                         << "Durasi target tidak valid.";
        QTest::newRow("NaN target") << QList<LoopMediaItem>{video("/m/a.mp4", 5)} << std::nan("")
                                    << "Durasi target tidak valid.";
    }
    void refuses_before_building_anything()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(double, target);
        QFETCH(QString, message);
        QTemporaryDir local;
        const QString td = local.filePath("never");
        try {
            build_loop_export_commands(FF, QString(), items, target, "/o/r.mp4", td, false);
            QFAIL("no error");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), message);
        }
        QVERIFY(!QFileInfo::exists(td));
    }

    void zero_length_items_are_probed_again()
    {
        const QString ffprobe = test_media::ffprobe_path();
        if (ffprobe.isEmpty())
            QSKIP("ffprobe not installed");
        const QString wav = test_media::wav();
        const QString mp3 = test_media::mp3_with_cover();
        // Negative counts as unknown too; a length just at 0.05 is still unreadable.
        const LoopExportPlan plan = build_loop_export_commands(
            FF, ffprobe, {audio(wav, 0.0), audio(mp3, -1.0), audio(wav, 0.05)}, 30, "/o/r.m4a", temp_dir(), false);
        const QString graph = plan.commands[0][plan.commands[0].indexOf("-filter_complex") + 1];
        QVERIFY2(graph.contains(sound(0, 0, "2.000")), qPrintable(graph));
        // The MP3's own length (about 3 s; MP3 framing adds a few milliseconds).
        QVERIFY2(graph.contains("[1:a]" + A_NORM + ",apad=whole_dur=3.0"), qPrintable(graph));
        QVERIFY2(graph.contains(sound(2, 2, "2.000")), qPrintable(graph));
    }

    void unreadable_items_are_named_in_the_error()
    {
        const QString ffprobe = test_media::ffprobe_path();
        if (ffprobe.isEmpty())
            QSKIP("ffprobe not installed");
        LoopMediaItem bad1 = audio(test_media::not_media(), 0.0, "-");
        bad1.name = "a.mp3";
        LoopMediaItem bad2 = audio(test_media::zero_byte(), 0.0, "-");
        bad2.name = "b.mp3";
        try {
            build_loop_export_commands(FF, ffprobe, {bad1, audio(test_media::wav(), 2), bad2}, 30, "/o/r.m4a",
                                       temp_dir(), false);
            QFAIL("no error");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), QStringLiteral("Durasi tidak terbaca untuk: a.mp3, b.mp3. Hapus file itu atau ganti "
                                              "file yang valid."));
        }
        // Without a usable ffprobe the length stays unknown: refused the same way.
        try {
            build_loop_export_commands(FF, "/nonexistent/ffprobe", {video("/m/x.mp4", 0)}, 30, "/o/r.mp4",
                                       temp_dir(), false);
            QFAIL("no error");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), QStringLiteral("Durasi tidak terbaca untuk: x.mp4. Hapus file itu atau ganti file "
                                              "yang valid."));
        }
    }

    // ffprobe's report shapes that a real file cannot easily be made to show.
    void reprobe_reads_stream_lengths_and_rejects_a_non_numeric_format_length_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("expected");  // -1: conversion error
        QTest::newRow("format first") << R"({"format":{"duration":"7.5"},"streams":[{"codec_type":"audio","duration":"9"}]})"
                                      << 7.5;
        QTest::newRow("cover skipped, audio used")
            << R"({"format":{},"streams":[{"codec_type":"video","duration":"5","disposition":{"attached_pic":1}},{"codec_type":"audio","duration":"6.25"}]})"
            << 6.25;
        QTest::newRow("video before audio")
            << R"({"format":{"duration":"0.000000"},"streams":[{"codec_type":"audio","duration":"9"},{"codec_type":"video","duration":"4"}]})"
            << 4.0;
        QTest::newRow("non-numeric stream length ignored")
            << R"({"format":{},"streams":[{"codec_type":"video","duration":"N/A"},{"codec_type":"audio","duration":"3"}]})"
            << 3.0;
        QTest::newRow("nothing") << R"({"format":{},"streams":[]})" << 0.0;
        QTest::newRow("format length not a number") << R"({"format":{"duration":"abc"},"streams":[]})" << -1.0;
    }
    void reprobe_reads_stream_lengths_and_rejects_a_non_numeric_format_length()
    {
        QFETCH(QString, json);
        QFETCH(double, expected);
        QTemporaryDir dir;
        QFile report(dir.filePath("report.json"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.write(json.toUtf8());
        report.close();
        const QString fake = test_media::write_script(dir.path(), "ffprobe", "cat '" + report.fileName() + "'\n");
        if (expected < 0) {
            QVERIFY_EXCEPTION_THROWN(_media_duration(fake, "/m/x.mp4"), UserError);
            return;
        }
        QCOMPARE(_media_duration(fake, "/m/x.mp4"), expected);
    }

    void format_float_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3600.0 << "3600";
        QTest::newRow("whole float") << 5400.0 << "5400";
        QTest::newRow("half") << 90.5 << "90.5";
        QTest::newRow("rounded") << 0.1234567 << "0.123457";
        QTest::newRow("ten") << 10.0 << "10";
        QTest::newRow("tiny") << 0.0000001 << "0";
        // An exact binary tie at the sixth decimal goes to the even digit, as everywhere else.
        QTest::newRow("tie to even") << 90.0078125 << "90.007812";
    }
    void format_float()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(_format_float(value), text);
    }

    // A loop cycle segment and a join clip of the same length must get the same text.
    void segment_lengths_match_the_join_builder_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 10.5 << "10.500";
        QTest::newRow("tie to even (483000 samples at 48 kHz)") << 10.0625 << "10.062";
        QTest::newRow("tie to even, odd side") << 10.1875 << "10.188";
    }
    void segment_lengths_match_the_join_builder()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(_fmt_dur(seconds), text);
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/1.mp3", 30), audio("/m/2.mp3", seconds)}, 60, "/o/hasil.m4a", temp_dir(), false);
        QVERIFY2(plan.commands[0].join(' ').contains(sound(1, 1, text)), qPrintable(plan.commands[0].join(' ')));
    }

    void suggested_extension_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<QString>("ext");
        QTest::newRow("empty") << QList<LoopMediaItem>() << ".mp4";
        QTest::newRow("first audio's own, lower case")
            << QList<LoopMediaItem>{audio("/m/a.OGG", 1), audio("/m/b.mp3", 1)} << ".ogg";
        QTest::newRow("not kept") << QList<LoopMediaItem>{audio("/m/a.wma", 1)} << ".m4a";
        QTest::newRow("no extension") << QList<LoopMediaItem>{audio("/m/a", 1)} << ".m4a";
        QTest::newRow("any video") << QList<LoopMediaItem>{audio("/m/a.mp3", 1), video("/m/v.mkv", 1)} << ".mp4";
    }
    void suggested_extension()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(QString, ext);
        QCOMPARE(suggested_loop_output_extension(items), ext);
    }

    // ---- end to end with the real tools ----

    void e2e_loop_video_of_two_clips()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QTemporaryDir work;
        const QString out = work.filePath("hasil.mp4");
        const QList<LoopMediaItem> items{video(test_media::clip_with_sound(), 2.0, 320, 240),
                                         video(test_media::clip_silent(), 2.0, 320, 240, "-")};
        const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                               items, 30, out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan.commands, &err), qPrintable(err));
        const QJsonObject r = test_media::probe_json(out);
        QCOMPARE(stream_types(r), QStringList({"video", "audio"}));
        const QJsonObject v = first_stream(r, "video");
        QCOMPARE(v.value("width").toInt(), 320);
        QCOMPARE(v.value("height").toInt(), 240);
        QCOMPARE(v.value("r_frame_rate").toString(), QStringLiteral("30/1"));
        const double d = test_media::probe_duration(out);
        QVERIFY2(std::abs(d - 30.0) < 0.3, qPrintable(QString::number(d)));
        // The cycle is 4 s: picture and sound must stay the same length over all repeats.
        const double vd = v.value("duration").toString().toDouble();
        const double ad = first_stream(r, "audio").value("duration").toString().toDouble();
        QVERIFY2(std::abs(vd - ad) < 0.3, qPrintable(QString("%1 vs %2").arg(vd).arg(ad)));
        QVERIFY(QFileInfo::exists(plan.temp_files.value(0)));
    }

    void e2e_muted_single_clip_has_no_sound()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QTemporaryDir work;
        const QString out = work.filePath("muted.mp4");
        const LoopExportPlan plan = build_loop_export_commands(
            test_media::ffmpeg_path(), test_media::ffprobe_path(), {video(test_media::clip_with_sound(), 2.0, 320, 240)},
            9, out, work.filePath("temp"), true);
        QCOMPARE(plan.commands.size(), 1);
        QString err;
        QVERIFY2(run_job(plan.commands, &err), qPrintable(err));
        QCOMPARE(stream_types(test_media::probe_json(out)), QStringList{"video"});
        QVERIFY(std::abs(test_media::probe_duration(out) - 9.0) < 0.3);
    }

    void e2e_loop_audio_of_three_files_to_mp3()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        // Different formats, rates and channel counts: the cycle must still join cleanly.
        const QString mono = test_media::make("mono_22k.flac", {"-f", "lavfi", "-i",
                                                                "sine=frequency=220:sample_rate=22050:duration=1.5",
                                                                "-ac", "1", "-c:a", "flac"});
        QVERIFY(!mono.isEmpty());
        QTemporaryDir work;
        const QString out = work.filePath("hasil.mp3");
        const QList<LoopMediaItem> items{audio(test_media::wav(), 2.0, "pcm_s16le"),
                                         audio(test_media::mp3_with_cover(), 0.0), audio(mono, 1.5, "flac")};
        const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                               items, 20, out, work.filePath("temp"), false);
        QCOMPARE(plan.commands.size(), 2);
        QString err;
        QVERIFY2(run_job(plan.commands, &err), qPrintable(err));
        const QJsonObject r = test_media::probe_json(out);
        QCOMPARE(stream_types(r), QStringList{"audio"});
        QCOMPARE(first_stream(r, "audio").value("codec_name").toString(), QStringLiteral("mp3"));
        const double d = test_media::probe_duration(out);
        QVERIFY2(std::abs(d - 20.0) < 0.3, qPrintable(QString::number(d)));
        // The cycle has exactly the listed lengths: 2 + ~3 + 1.5 s.
        const double cycle = test_media::probe_duration(plan.temp_files.first());
        QVERIFY2(std::abs(cycle - 6.5) < 0.15, qPrintable(QString::number(cycle)));
    }

    void e2e_single_song_with_cover_into_another_audio_format()
    {
        // FFmpeg would otherwise try to encode the cover picture as video into the audio container.
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QTemporaryDir work;
        const QString out = work.filePath("hasil.m4a");
        const LoopExportPlan plan = build_loop_export_commands(
            test_media::ffmpeg_path(), test_media::ffprobe_path(), {audio(test_media::mp3_with_cover(), 3.0)}, 7,
            out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan.commands, &err), qPrintable(err));
        const QJsonObject r = test_media::probe_json(out);
        QCOMPARE(stream_types(r), QStringList{"audio"});
        QVERIFY(std::abs(test_media::probe_duration(out) - 7.0) < 0.3);
    }
};

QTEST_GUILESS_MAIN(TestLoopExport)
#include "tst_loop_export.moc"
