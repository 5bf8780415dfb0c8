#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "core/ffprobe_utils.h"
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

// The repeating command: the picture copied from the list, the PCM cycle looped and encoded.
QStringList repeat(const QString &list, const QString &sound, const QString &t, const QString &out)
{
    QStringList cmd{FF, "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0", "-i", list};
    if (!sound.isEmpty())
        cmd << "-stream_loop" << "-1" << "-i" << sound;
    cmd << "-map" << "0:v:0";
    if (!sound.isEmpty())
        cmd << "-map" << "1:a:0" << "-c:v" << "copy" << "-c:a" << "aac" << "-b:a" << "192k";
    else
        cmd << "-c:v" << "copy" << "-an";
    return cmd + QStringList{"-t", t, "-movflags", "+faststart", out};
}

QStringList cycle_tail(const QString &cycle)
{
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "fast", "-crf", "18", "-bf", "0",
            "-movflags", "+faststart", cycle};
}

// The repeating command when the sound is a copied block of AAC frames.
QStringList repeat_block(const QString &list, const QString &sound_list, const QString &t, const QString &out)
{
    return {FF,   "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0", "-i", list,
            "-itsoffset", "-0.021333", "-f", "aac", "-i", "concatf:" + sound_list, "-map", "0:v:0", "-map",
            "1:a:0", "-c", "copy", "-t", t, "-movflags", "+faststart", out};
}

QStringList block_args(int frames, const QString &block)
{
    return {"-ac", "2", "-c:a", "aac", "-b:a", "192k", "-bsf:a",
            QStringLiteral("noise=drop=lt(n\\,8)+gt(n\\,%1)").arg(frames + 7), "-f", "adts", block};
}

QString picture(int input, const QString &canvas_filter, int frames, int index)
{
    return QStringLiteral("[%1:v]%2,tpad=stop_mode=clone:stop_duration=1,trim=end_frame=%3,setpts=PTS-STARTPTS[v%4]")
        .arg(input)
        .arg(canvas_filter)
        .arg(frames)
        .arg(index);
}

QString exact_sound(int input, qint64 samples, int index)
{
    return QStringLiteral("[%1:a]%2,apad=whole_len=%3,atrim=end_sample=%3,asetpts=PTS-STARTPTS[a%4]")
        .arg(input)
        .arg(A_NORM)
        .arg(samples)
        .arg(index);
}

// Writes the plan's list, then runs each command in turn; false with FFmpeg's error text on
// the first failure.
bool run_job(const LoopExportPlan &plan, QString *error)
{
    if (plan.concat_list)
        write_loop_concat_list(*plan.concat_list);
    if (plan.sound_list)
        write_loop_concat_list(*plan.sound_list);
    for (const FFmpegCommand &cmd : plan.commands) {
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
    QString cycle_a() const { return QDir(temp_dir()).filePath("loop_cycle_audio.wav"); }
    QString sound_v() const { return QDir(temp_dir()).filePath("loop_cycle_sound.wav"); }
    QString list() const { return QDir(temp_dir()).filePath("loop_list.txt"); }
    QString block() const { return QDir(temp_dir()).filePath("loop_cycle_sound.aac"); }
    QString sound_list() const { return QDir(temp_dir()).filePath("loop_sound_list.txt"); }

private slots:
    // A single clip is its own cycle: its sound is cut once into an exact PCM cycle, and the
    // picture is repeated by copy from a list whose passes last exactly that long.
    void single_video_of_known_size_is_copied_in_a_loop_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("audio_codec");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<double>("target");
        QTest::newRow("sound, long: copied block") << false << "aac" << true << 7200.0;
        QTest::newRow("sound, short: encoded once") << false << "aac" << true << 30.0;
        QTest::newRow("muted") << true << "aac" << false << 7200.0;
        QTest::newRow("clip without sound") << false << "-" << false << 7200.0;
    }
    void single_video_of_known_size_is_copied_in_a_loop()
    {
        QFETCH(bool, mute);
        QFETCH(QString, audio_codec);
        QFETCH(bool, sound);
        QFETCH(double, target);
        const QString t = QString::number(target);
        // Without ffprobe the picture's length is the listed 12.5 s: 600000 samples at 48 kHz.
        const LoopExportPlan plan = build_loop_export_commands(FF, "/nonexistent/ffprobe",
                                                               {video("/m/a.mp4", 12.5, 1920, 1080, audio_codec)},
                                                               target, "/out/hasil.mp4", temp_dir(), mute);
        const QString exact = "aresample=48000:async=1:min_hard_comp=0.001:first_pts=0,apad,atrim=end_sample=600000";
        if (sound && target > 1000) {
            // 16 cycles are 9375 whole AAC frames; the encode starts 8192 samples before a cycle.
            QCOMPARE(plan.commands.size(), 2);
            QCOMPARE(plan.commands[0],
                     QStringList({FF, "-y", "-i", "/m/a.mp4", "-map", "0:a:0", "-vn", "-af",
                                  exact + ",aloop=loop=-1:size=600000,atrim=start_sample=591808:end_sample=10204096"})
                         + block_args(9375, block()));
            QCOMPARE(plan.commands[1], repeat_block(list(), sound_list(), t, "/out/hasil.mp4"));
            QCOMPARE(plan.temp_files, QStringList({block(), list(), sound_list()}));
            QVERIFY(plan.sound_list && plan.sound_list->plain);
            QCOMPARE(plan.sound_list->entry, block());
            QCOMPARE(plan.sound_list->count, 37);
        } else if (sound) {
            QCOMPARE(plan.commands.size(), 2);
            QCOMPARE(plan.commands[0], QStringList({FF, "-y", "-i", "/m/a.mp4", "-map", "0:a:0", "-vn", "-af", exact,
                                                    "-ac", "2", "-c:a", "pcm_f32le", sound_v()}));
            QCOMPARE(plan.commands[1], repeat(list(), sound_v(), t, "/out/hasil.mp4"));
            QCOMPARE(plan.temp_files, QStringList({sound_v(), list()}));
            QVERIFY(!plan.sound_list);
        } else {
            QCOMPARE(plan.commands.size(), 1);
            QCOMPARE(plan.commands[0], repeat(list(), QString(), t, "/out/hasil.mp4"));
            QCOMPARE(plan.temp_files, QStringList{list()});
        }
        QVERIFY(plan.concat_list);
        QCOMPARE(plan.concat_list->path, list());
        QCOMPARE(plan.concat_list->entry, QStringLiteral("/m/a.mp4"));
        QCOMPARE(plan.concat_list->count, int(std::ceil(target / 12.5)));
        QCOMPARE(plan.concat_list->duration_text, QStringLiteral("12.500000"));
        QVERIFY2(QFileInfo(temp_dir()).isDir(), "the temporary folder is created");
        QVERIFY2(!QFileInfo::exists(list()), "planning writes no list");
    }

    void the_list_repeats_the_cycle_with_its_exact_length()
    {
        LoopConcatList l;
        l.path = QDir(temp_dir()).filePath("written_list.txt");
        l.entry = "/m/it's.mp4";
        l.count = 3;
        l.duration_text = "2.033333";
        QDir().mkpath(temp_dir());
        write_loop_concat_list(l);
        QFile f(l.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("file '/m/it'\\''s.mp4'\nduration 2.033333\nfile '/m/it'\\''s.mp4'\nduration 2.033333\n"
                                "file '/m/it'\\''s.mp4'\nduration 2.033333"));
    }

    void two_videos_build_one_cycle_then_copy_it()
    {
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), {video("/m/a.mp4", 10.5), video("/m/b.mov", 20, 1280, 720, "-")},
                                       3600, "/out/hasil", temp_dir(), false);
        // 315 + 600 frames at 30 fps; each segment's sound is exactly its frames long.
        const QString graph =
            QStringList{picture(0, canvas(1920, 1080), 315, 0), exact_sound(0, 463050, 0),
                        picture(1, canvas(1920, 1080), 600, 1),
                        "anullsrc=channel_layout=stereo:sample_rate=44100,atrim=end_sample=882000,asetpts=PTS-STARTPTS[a1]",
                        "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][acat]",
                        "[acat]aresample=48000,apad,atrim=end_sample=1464000,"
                        "aloop=loop=-1:size=1464000,atrim=start_sample=1455808:end_sample=24892096[aout]"}
                .join(';');
        // An hour holds several blocks of 16 cycles: the cycle's sound is encoded as one block.
        const QStringList build = QStringList{FF,   "-y",  "-fflags",       "+genpts", "-i",     "/m/a.mp4",
                                              "-i", "/m/b.mov", "-filter_complex", graph, "-map", "[vout]", "-an"}
                                  + cycle_tail(cycle_v()) + QStringList{"-map", "[aout]"} + block_args(22875, block());
        QCOMPARE(plan.commands.size(), 2);
        QCOMPARE(plan.commands[0], build);
        // The output always becomes an MP4 in the video plan.
        QCOMPARE(plan.commands[1], repeat_block(list(), sound_list(), "3600", "/out/hasil.mp4"));
        QCOMPARE(plan.temp_files, QStringList({cycle_v(), block(), list(), sound_list()}));
        QCOMPARE(plan.sound_list->count, 8);
        QCOMPARE(plan.concat_list->entry, cycle_v());
        QCOMPARE(plan.concat_list->count, 119);
        QCOMPARE(plan.concat_list->duration_text, QStringLiteral("30.500000"));
    }

    void muted_cycle_drops_every_sound()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 3), video("/m/b.mp4", 4)}, 90.5, "/out/x.MP4", temp_dir(), true);
        const QString graph = QStringList{picture(0, canvas(1920, 1080), 90, 0), picture(1, canvas(1920, 1080), 120, 1),
                                          "[v0][v1]concat=n=2:v=1:a=0[vout]"}
                                  .join(';');
        QCOMPARE(plan.commands[0], QStringList({FF, "-y", "-fflags", "+genpts", "-i", "/m/a.mp4", "-i", "/m/b.mp4",
                                                "-filter_complex", graph, "-map", "[vout]", "-an"})
                                       + cycle_tail(cycle_v()));
        QCOMPARE(plan.commands[1], repeat(list(), QString(), "90.5", "/out/x.MP4"));
        QCOMPARE(plan.temp_files, QStringList({cycle_v(), list()}));
        QCOMPARE(plan.concat_list->count, 13);
        QCOMPARE(plan.concat_list->duration_text, QStringLiteral("7.000000"));
    }

    void audio_only_item_in_a_video_cycle_gets_a_black_picture()
    {
        // The canvas comes from the first video of known size (made even), not from the first item.
        // 4.25 s is 128 frames (4.267 s) of black picture with the song's sound.
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/s.mp3", 4.25), video("/m/v.mp4", 2, 1081, 721)}, 40, "/o/r.mp4", temp_dir(),
            false);
        const QString graph =
            QStringList{picture(0, canvas(1080, 720), 128, 0), exact_sound(1, 188160, 0),
                        picture(2, canvas(1080, 720), 60, 1), exact_sound(2, 88200, 1),
                        "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][acat]",
                        "[acat]aresample=48000,apad,atrim=end_sample=300800[aout]"}
                .join(';');
        const QStringList expected = QStringList({FF, "-y", "-fflags", "+genpts", "-f", "lavfi", "-i",
                                                  "color=c=black:s=1080x720:r=30:d=4.267", "-i", "/m/s.mp3", "-i",
                                                  "/m/v.mp4", "-filter_complex", graph, "-map", "[vout]", "-an"})
                                     + cycle_tail(cycle_v())
                                     + QStringList({"-map", "[aout]", "-c:a", "pcm_f32le", sound_v()});
        QCOMPARE(plan.commands[0], expected);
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
        QVERIFY(plan.commands[0].contains(picture(0, expected_canvas, 150, 0) + ";[v0]concat=n=1:v=1:a=0[vout]"));
        QCOMPARE(plan.commands[1], repeat(list(), QString(), "100", "/o/r.mp4"));
    }

    void odd_sides_round_down_to_even_but_never_below_two()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 5, 1, 1081), video("/m/b.mp4", 5)}, 10, "/o/r.mp4", temp_dir(), true);
        QVERIFY(plan.commands[0].join(' ').contains("[0:v]" + canvas(2, 1080)));
    }

    // Every audio loop goes through an exact PCM cycle: a copied cycle would repeat its
    // encoder's delay and padding at every seam.
    void audio_plans_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("repeat_tail");  // what follows "-t" T, before the output

        const QList<LoopMediaItem> one_wav{audio("/m/one.wav", 3, "pcm_s16le")};
        const QList<LoopMediaItem> two{audio("/m/a.mp3", 3), audio("/m/b.ogg", 4, "vorbis")};
        const QStringList aac{"-c:a", "aac", "-b:a", "256k"};
        const QStringList aac_mp4 = aac + QStringList{"-movflags", "+faststart"};
        QTest::newRow("one wav to wav") << one_wav << "/o/hasil.wav" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("one wav, extension case ignored") << one_wav << "/o/hasil.WAV" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("one wav to m4a") << one_wav << "/o/hasil.m4a" << aac_mp4;
        QTest::newRow("one wav, no extension") << one_wav << "/o/hasil" << aac_mp4;
        QTest::newRow("two to aac") << two << "/o/hasil.aac" << aac;
        QTest::newRow("two to m4a") << two << "/o/hasil.m4a" << aac_mp4;
        QTest::newRow("two to mp4") << two << "/o/hasil.mp4" << aac_mp4;
        QTest::newRow("two to mp3") << two << "/o/hasil.mp3" << QStringList{"-c:a", "libmp3lame", "-q:a", "2"};
        QTest::newRow("two to wav") << two << "/o/hasil.wav" << QStringList{"-c:a", "pcm_s16le"};
        QTest::newRow("two to flac") << two << "/o/hasil.Flac" << QStringList{"-c:a", "flac"};
        QTest::newRow("two to ogg") << two << "/o/hasil.ogg" << QStringList{"-c:a", "libvorbis", "-q:a", "5"};
        QTest::newRow("two to opus") << two << "/o/hasil.opus" << QStringList{"-c:a", "libopus", "-b:a", "128k"};
        QTest::newRow("two to unknown") << two << "/o/hasil.xyz" << aac;
    }
    void audio_plans()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(QString, output);
        QFETCH(QStringList, repeat_tail);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), items, 5400.0, output, temp_dir(), /*mute ignored*/ true);
        QCOMPARE(plan.commands.size(), 2);
        QCOMPARE(plan.temp_files, QStringList{cycle_a()});
        QVERIFY(!plan.concat_list);
        if (items.size() == 1)
            QCOMPARE(plan.commands.first(), QStringList({FF, "-y", "-i", items.first().path, "-map", "0:a:0", "-vn",
                                                         "-t", "3", "-c:a", "pcm_f32le", cycle_a()}));
        QCOMPARE(plan.commands.last(),
                 QStringList({FF, "-y", "-stream_loop", "-1", "-i", cycle_a(), "-map", "0:a:0", "-t", "5400"})
                     + repeat_tail + QStringList{output});
    }

    void several_audio_files_are_joined_into_a_pcm_cycle()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/1.mp3", 61.2345), audio("/m/2.mp3", 0.2), audio("/m/3.mp3", 30)}, 3600,
            "/o/hasil.mp3", temp_dir(), false);
        const QString graph = QStringList{sound(0, 0, "61.234"), sound(1, 1, "0.200"), sound(2, 2, "30.000"),
                                          "[a0][a1][a2]concat=n=3:v=0:a=1[aout]"}
                                  .join(';');
        QCOMPARE(plan.commands[0],
                 QStringList({FF, "-y", "-fflags", "+genpts", "-i", "/m/1.mp3", "-i", "/m/2.mp3", "-i", "/m/3.mp3",
                              "-filter_complex", graph, "-map", "[aout]", "-c:a", "pcm_f32le", cycle_a()}));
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
        QVERIFY2(run_job(plan, &err), qPrintable(err));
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

    // A clip with a flash and a beep at the same instant, looped for minutes: every pass keeps
    // them together, the passes sit exactly one cycle apart, both streams end at the target,
    // and no seam leaves a gap in the sound. Covers the clip as its own cycle and a built cycle.
    void e2e_loop_stays_in_step_data()
    {
        QTest::addColumn<int>("clips");        // the marker clip listed this many times
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("late_frames");  // frames the picture may run past the target
        QTest::newRow("one clip, 2 minutes") << 1 << 120.0 << 1;
        // A copied picture can only be cut in decoding order: with the clip's B-frames the cut
        // inside a pass keeps up to two frames more. The built cycle has no B-frames.
        QTest::newRow("one clip with B-frames, cut inside a pass") << 1 << 61.3 << 2;
        QTest::newRow("built cycle of two clips, 2 minutes") << 2 << 120.0 << 1;
        QTest::newRow("built cycle, cut inside a pass") << 2 << 61.3 << 1;
        // Short targets encode the sound once instead of copying a block.
        QTest::newRow("one clip, 12 s, sound encoded once") << 1 << 12.0 << 1;
        QTest::newRow("built cycle, 12 s, sound encoded once") << 2 << 12.0 << 1;
    }
    void e2e_loop_stays_in_step()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(int, clips);
        QFETCH(double, target);
        QFETCH(int, late_frames);
        const QString marker = test_media::marker_clip(2.0);
        QVERIFY(!marker.isEmpty());
        QList<LoopMediaItem> items;
        for (int i = 0; i < clips; ++i)
            items << build_loop_media_item(test_media::ffprobe_path(), marker);
        QTemporaryDir work;
        const QString out = work.filePath("loop.mp4");
        const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                               items, target, out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan, &err), qPrintable(err));

        const test_media::Markers m = test_media::read_markers(out);
        const int passes = int(std::ceil((target - 0.5) / 2.0));
        QCOMPARE(m.flashes.size(), passes);
        QCOMPARE(m.beeps.size(), passes);
        // Sound and picture together at the start, the middle and the end (within a frame).
        for (const int i : {0, passes / 2, passes - 1}) {
            const double offset = m.beeps[i] - m.flashes[i];
            QVERIFY2(std::abs(offset) < 0.040, qPrintable(QStringLiteral("pass %1: %2 s").arg(i).arg(offset)));
        }
        const double drift = (m.beeps.last() - m.flashes.last()) - (m.beeps.first() - m.flashes.first());
        QVERIFY2(std::abs(drift) < 0.005, qPrintable(QString::number(drift)));
        // Exactly one cycle apart.
        for (int i = 1; i < passes; ++i) {
            QVERIFY2(std::abs(m.beeps[i] - m.beeps[i - 1] - 2.0) < 0.002, qPrintable(QString::number(m.beeps[i])));
            QVERIFY2(std::abs(m.flashes[i] - m.flashes[i - 1] - 2.0) < 0.002, qPrintable(QString::number(m.flashes[i])));
        }
        // Both streams end at the target (a frame; AAC's end padding is a few milliseconds).
        const int frames = int(std::lround(target * 30));
        QVERIFY2(m.frames >= frames - 1 && m.frames <= frames + late_frames, qPrintable(QString::number(m.frames)));
        QVERIFY2(std::abs(m.sound_seconds - target) < 1.0 / 30, qPrintable(QString::number(m.sound_seconds)));
        QVERIFY2(m.longest_silence < 0.002, qPrintable(QString::number(m.longest_silence)));
        // The picture was copied, not encoded again: same codec, no re-encode of the clip itself.
        QCOMPARE(first_stream(test_media::probe_json(out), "video").value("codec_name").toString(), QStringLiteral("h264"));
    }

    // An audio loop is seamless: the beeps sit exactly one cycle apart, with no gap between
    // passes, and the sound lasts the target.
    void e2e_audio_loop_is_seamless_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("mp3 to mp3") << ".mp3";
        QTest::newRow("mp3 to m4a") << ".m4a";
        QTest::newRow("mp3 to wav") << ".wav";
    }
    void e2e_audio_loop_is_seamless()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QString, extension);
        const QString song = test_media::marker_song(2.5);
        QVERIFY(!song.isEmpty());
        QTemporaryDir work;
        const QString out = work.filePath("loop" + extension);
        const LoopExportPlan plan = build_loop_export_commands(
            test_media::ffmpeg_path(), test_media::ffprobe_path(),
            {build_loop_media_item(test_media::ffprobe_path(), song)}, 60, out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan, &err), qPrintable(err));
        const test_media::Markers m = test_media::read_markers(out);
        QCOMPARE(m.beeps.size(), 24);
        for (int i = 1; i < m.beeps.size(); ++i)
            QVERIFY2(std::abs(m.beeps[i] - m.beeps[i - 1] - 2.5) < 0.001, qPrintable(QString::number(m.beeps[i])));
        QVERIFY2(std::abs(m.sound_seconds - 60.0) < 0.020, qPrintable(QString::number(m.sound_seconds)));
        QVERIFY2(m.longest_silence < 0.002, qPrintable(QString::number(m.longest_silence)));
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
        QVERIFY2(run_job(plan, &err), qPrintable(err));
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
        QVERIFY2(run_job(plan, &err), qPrintable(err));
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
        QVERIFY2(run_job(plan, &err), qPrintable(err));
        const QJsonObject r = test_media::probe_json(out);
        QCOMPARE(stream_types(r), QStringList{"audio"});
        QVERIFY(std::abs(test_media::probe_duration(out) - 7.0) < 0.3);
    }
};

QTEST_GUILESS_MAIN(TestLoopExport)
#include "tst_loop_export.moc"
