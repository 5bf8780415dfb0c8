#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/loop_export.h"
#include "core/base/user_error.h"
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

// A clip whose picture lasts `ticks` of 1/`base` s; its container says `duration`.
LoopMediaItem clip(const QString &path, double duration, qint64 ticks, int base)
{
    LoopMediaItem it = video(path, duration, 640, 360);
    it.picture_ticks = ticks;
    it.picture_time_base_num = 1;
    it.picture_time_base_den = base;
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
    return QStringLiteral("[%1:a:0]%2,asetpts=PTS-STARTPTS,apad=whole_dur=%3,atrim=0:%3,asetpts=PTS-STARTPTS[a%4]")
        .arg(input)
        .arg(A_NORM, d)
        .arg(index);
}

QStringList pcm(const QString &path)
{
    return {"-ac", "2", "-c:a", "pcm_f32le", "-f", "f32le", path};
}

QStringList looped(const QString &source)
{
    return {"-f", "f32le", "-ar", "48000", "-ac", "2", "-stream_loop", "-1", "-i", source};
}

// One part of the encoded sound: input `input`, the repeated cycle from sample `start`.
QStringList part(int input, qint64 start, qint64 frames, const QString &path)
{
    return {"-map", QStringLiteral("%1:a:0").arg(input), "-af",
            QStringLiteral("atrim=start_sample=%1:end_sample=%2").arg(start).arg(start + (frames + 132) * 1024),
            "-c:a", "aac", "-b:a", "192k", "-bsf:a", QStringLiteral("noise=drop=lt(n\\,128)+gt(n\\,%1)").arg(frames + 127),
            "-f", "adts", path};
}

QStringList list_input(const QString &list)
{
    return {FF, "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0", "-i", list};
}

// The repetition: the picture copied from its list, the encoded sound copied from its list.
QStringList repeat(const QString &list, const QString &sound_list, const QString &t, const QString &out)
{
    QStringList cmd = list_input(list);
    if (!sound_list.isEmpty())
        cmd << "-itsoffset" << "-0.021333" << "-f" << "aac" << "-i" << "concatf:" + sound_list << "-map" << "0:v:0"
            << "-map" << "1:a:0" << "-c" << "copy";
    else
        cmd << "-map" << "0:v:0" << "-c:v" << "copy" << "-an";
    return cmd + QStringList{"-t", t, "-movflags", "+faststart", out};
}

QStringList cycle_tail(const QString &cycle)
{
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "fast", "-crf", "18", "-bf", "0",
            "-movflags", "+faststart", cycle};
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
    return QStringLiteral("[%1:a:0]%2,asetpts=PTS-STARTPTS,aresample=44100:async=1:min_hard_comp=0.001:first_pts=0,"
                          "apad=whole_len=%3,atrim=end_sample=%3,asetpts=PTS-STARTPTS[a%4]")
        .arg(input)
        .arg(A_NORM)
        .arg(samples)
        .arg(index);
}

QString exact_clip_sound(qint64 samples)
{
    return QStringLiteral("[0:a:0]asetpts=PTS-STARTPTS,aresample=48000:async=1:min_hard_comp=0.001:first_pts=0,apad,"
                          "atrim=end_sample=%1")
        .arg(samples);
}

QString read_text(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Writes the plan's lists, then runs its steps through the runner, as an export does (side
// commands beside their step's command); false with the runner's message on failure.
bool run_job(const LoopExportPlan &plan, QString *error)
{
    if (plan.concat_list)
        write_loop_concat_list(*plan.concat_list);
    if (plan.sound_list)
        write_loop_concat_list(*plan.sound_list);
    FFmpegRunner runner;
    QEventLoop loop;
    JobStatus status = JobStatus::Pending;
    QObject::connect(&runner, &FFmpegRunner::finished_signal, &loop, [&](const JobResult &result) {
        status = result.status;
        *error = result.ffmpeg_tail.right(2000);
        loop.quit();
    });
    runner.run_steps(plan.steps, 0);
    if (status == JobStatus::Pending)
        loop.exec();
    return status == JobStatus::Done;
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

qint64 files_size(const QString &dir)
{
    qint64 size = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files))
        size += f.size();
    return size;
}

// The marker clip at 30000/1001 frames a second, `frames` long: one white frame (15) and a
// 20 ms beep starting at the same instant over low noise; H.264 with B-frames + AAC.
QString ntsc_marker_clip(int frames)
{
    const QString start = QStringLiteral("(15*1001/30000)");
    return test_media::make(
        QStringLiteral("marker_%1f_ntsc_v2.mp4").arg(frames),
        {"-f", "lavfi", "-i",
         QStringLiteral("color=c=black:s=160x120:r=30000/1001,trim=end_frame=%1,drawbox=c=white:t=fill:"
                        "enable='eq(n,15)',format=yuv420p")
             .arg(frames),
         "-f",
         "lavfi", "-i",
         QStringLiteral("aevalsrc='0.03*(2*random(0)-1)+0.5*sin(2*PI*1000*(t-%1))*gte(t,%1)*lt(t,%1+0.02)'"
                        ":s=48000:c=stereo:d=%2")
             .arg(start, QString::number(frames * 1001.0 / 30000, 'f', 6)),
         "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-b:a", "160k"});
}

// Presentation times of the white frames of `path`.
QList<double> flash_times(const QString &path)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    QString escaped = path;
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    p.start(test_media::ffprobe_path(),
            {"-v", "error", "-f", "lavfi", "-i", QStringLiteral("movie='%1',scale=8:8,signalstats").arg(escaped),
             "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"});
    p.waitForFinished(300000);
    QList<double> times;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2 && fields[1].toDouble() > 128)
            times << fields[0].toDouble();
    }
    return times;
}

} // namespace

class TestLoopExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString temp_dir() const { return tmp.filePath("temp"); }
    QString at(const QString &name) const { return QDir(temp_dir()).filePath(name); }
    QString cycle_v() const { return at("loop_cycle_norm.mp4"); }
    QString cycle_a() const { return at("loop_cycle_audio.wav"); }
    QString pcm_long() const { return at("loop_cycle_sound.pcm"); }
    QString pcm_short() const { return at("loop_cycle_sound_short.pcm"); }
    QString pattern_list() const { return at("loop_sound_cycle.txt"); }
    QString part1() const { return at("loop_sound_part1.aac"); }
    QString part2() const { return at("loop_sound_part2.aac"); }
    QString list() const { return at("loop_list.txt"); }
    QString block() const { return at("loop_picture_block.mp4"); }
    QString block_list() const { return at("loop_block_list.txt"); }
    QString sound_list() const { return at("loop_sound_list.txt"); }

private slots:
    // A single clip is its own cycle: its sound is decoded once into an exact PCM cycle and
    // encoded once, and its picture is repeated by copy from a list whose passes last exactly
    // the picture's own length.
    void single_clip_is_copied_in_a_loop()
    {
        // 12.5 s of picture (192000 ticks of 1/15360 s) in a 12.6 s container: 600000 samples.
        const LoopExportPlan plan = build_loop_export_commands(
            FF, "/nonexistent/ffprobe", {clip("/m/a.mp4", 12.6, 192000, 15360)}, 60, "/out/hasil.mp4", temp_dir(), false);
        QCOMPARE(plan.commands().size(), 3);
        QCOMPARE(plan.commands()[0], QStringList({FF, "-y", "-i", "/m/a.mp4", "-filter_complex",
                                                exact_clip_sound(600000) + "[lng]", "-map", "[lng]"})
                                       + pcm(pcm_long()));
        // One minute is shorter than a block of whole cycles and whole AAC frames (200 s): the
        // whole minute is encoded, from 128 frames before the start.
        QCOMPARE(plan.commands()[1], QStringList({FF, "-y"}) + looped(pcm_long()) + part(0, 468928, 2814, part1()));
        QCOMPARE(plan.commands()[2], repeat(list(), sound_list(), "60", "/out/hasil.mp4"));
        QCOMPARE(plan.temp_files, QStringList({pcm_long(), part1(), sound_list(), list()}));
        QCOMPARE(plan.concat_list->entries, QStringList{"/m/a.mp4"});
        QCOMPARE(plan.concat_list->count, 5);
        QCOMPARE(plan.concat_list->pass_us_num, 12500000);
        QCOMPARE(plan.concat_list->pass_us_den, 1);
        QVERIFY(!plan.concat_list->keep_start && !plan.concat_list->plain);
        QCOMPARE(plan.sound_list->entries, QStringList{part1()});
        QCOMPARE(plan.sound_list->count, 1);
        QVERIFY(plan.sound_list->plain);
        QVERIFY2(QFileInfo(temp_dir()).isDir(), "the temporary folder is created");
        QVERIFY2(!QFileInfo::exists(list()), "planning writes no list");
    }

    void single_clip_without_sound_data()
    {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("audio_codec");
        QTest::newRow("muted") << true << "aac";
        QTest::newRow("clip without sound") << false << "-";
    }
    void single_clip_without_sound()
    {
        QFETCH(bool, mute);
        QFETCH(QString, audio_codec);
        LoopMediaItem it = clip("/m/a.mp4", 12.5, 192000, 15360);
        it.audio_codec = audio_codec;
        const LoopExportPlan plan = build_loop_export_commands(FF, QString(), {it}, 60, "/out/hasil.mp4", temp_dir(), mute);
        QCOMPARE(plan.commands(), FFmpegJob{repeat(list(), QString(), "60", "/out/hasil.mp4")});
        QCOMPARE(plan.temp_files, QStringList{list()});
        QVERIFY(!plan.sound_list);
    }

    // The sound of one pass is exactly as long as the picture of one pass. Where that is a
    // fraction of a sample, passes of the two nearest lengths alternate so that pass k starts
    // on sample round(k x length): a repeating pattern of long and short passes.
    void sound_pass_is_exactly_the_picture_pass_data()
    {
        QTest::addColumn<LoopMediaItem>("item");
        QTest::addColumn<qint64>("long_samples");
        QTest::addColumn<QStringList>("pattern");     // L or S per pass; empty: one length
        QTest::addColumn<qint64>("pass_us_num");
        QTest::addColumn<qint64>("pass_us_den");
        QTest::newRow("60 frames at 30000/1001") << clip("/m/a.mp4", 2.002, 60060, 30000) << qint64(96096)
                                                 << QStringList() << qint64(2002000) << qint64(1);
        QTest::newRow("61 frames at 30000/1001: 97697.6 samples")
            << clip("/m/a.mp4", 2.04, 61061, 30000) << qint64(97698) << QStringList{"L", "S", "L", "S", "L"}
            << qint64(6106100) << qint64(3);
        QTest::newRow("WebM picture of 2 s in a 2.008 s container")
            << clip("/m/a.webm", 2.008, 2000, 1000) << qint64(96000) << QStringList() << qint64(2000000) << qint64(1);
        QTest::newRow("1080 frames at 24000/1001") << clip("/m/a.mp4", 45.1, 1081080, 24000) << qint64(2162160)
                                                   << QStringList() << qint64(45045000) << qint64(1);
        // Nothing known of the picture: the listed length, to the microsecond.
        QTest::newRow("picture length unknown") << clip("/m/a.mkv", 2.008, 0, 0) << qint64(96384) << QStringList()
                                                << qint64(2008000) << qint64(1);
        // 5000/29999 s would need a pattern of thousands of passes: taken to the microsecond,
        // 166672 us are 8000.256 samples, a pattern of 125 passes.
        QTest::newRow("odd time base") << clip("/m/a.mp4", 0.17, 5000, 29999) << qint64(8001)
                                       << QStringList{"125 passes"} << qint64(166672) << qint64(1);
    }
    void sound_pass_is_exactly_the_picture_pass()
    {
        QFETCH(LoopMediaItem, item);
        QFETCH(qint64, long_samples);
        QFETCH(QStringList, pattern);
        QFETCH(qint64, pass_us_num);
        QFETCH(qint64, pass_us_den);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), {item}, 30, "/out/hasil.mp4", temp_dir(), false);
        const QStringList first = plan.commands()[0];
        const LoopConcatList &passes =
            plan.concat_list->companions.isEmpty() ? *plan.concat_list : plan.concat_list->companions.first();
        QCOMPARE(passes.pass_us_num, pass_us_num);
        QCOMPARE(passes.pass_us_den, pass_us_den);
        if (pattern.isEmpty()) {
            QCOMPARE(first, QStringList({FF, "-y", "-i", item.path, "-filter_complex", exact_clip_sound(long_samples) + "[lng]",
                                         "-map", "[lng]"})
                                + pcm(pcm_long()));
            QCOMPARE(plan.commands()[1].mid(2, 10), looped(pcm_long()));
            QVERIFY(plan.sound_list->companions.isEmpty());
            return;
        }
        QCOMPARE(first, QStringList({FF, "-y", "-i", item.path, "-filter_complex",
                                     exact_clip_sound(long_samples) + ",asplit=2[lng][cut];[cut]atrim=end_sample="
                                         + QString::number(long_samples - 1) + "[shr]",
                                     "-map", "[lng]"})
                            + pcm(pcm_long()) + QStringList({"-map", "[shr]"}) + pcm(pcm_short()));
        QCOMPARE(plan.commands()[1].mid(2, 10), looped("concatf:" + pattern_list()));
        QCOMPARE(plan.sound_list->companions.size(), 1);
        const LoopConcatList &cycle = plan.sound_list->companions.first();
        QCOMPARE(cycle.path, pattern_list());
        QVERIFY(cycle.plain);
        QCOMPARE(cycle.count, 1);
        if (pattern.first().endsWith("passes")) {
            QCOMPARE(cycle.entries.size(), 125);
            QCOMPARE(cycle.entries.count(pcm_long()), 32);   // 0.256 of 125 passes are long
            return;
        }
        QStringList kinds;
        for (const QString &e : cycle.entries)
            kinds << (e == pcm_long() ? "L" : e == pcm_short() ? "S" : e);
        QCOMPARE(kinds, pattern);
    }

    // The sound is encoded once: a block of whole passes and whole AAC frames that the list
    // repeats when the target holds it (made at least 30 s long when the target allows), else
    // the whole target; from two minutes on, in two parts, each by its own FFmpeg.
    void sound_is_encoded_once_data()
    {
        QTest::addColumn<LoopMediaItem>("item");
        QTest::addColumn<double>("target");
        QTest::addColumn<QList<qint64>>("starts");    // first sample of each part's encode
        QTest::addColumn<QList<qint64>>("frames");    // AAC frames each part keeps
        QTest::addColumn<qint64>("repeats");
        QTest::newRow("10 s at 30 fps, an hour: a 40 s block")
            << clip("/m/a.mp4", 10, 153600, 15360) << 3600.0 << QList<qint64>{348928} << QList<qint64>{1875}
            << qint64(91);
        QTest::newRow("0.5 s, 99:59:59: three 8 s blocks make one of 24 s")
            << clip("/m/a.mp4", 0.5, 7680, 15360) << 359999.0 << QList<qint64>{12928} << QList<qint64>{1125}
            << qint64(15000);
        QTest::newRow("112.5 s, an hour: a block of 16 passes in two parts")
            << clip("/m/a.mp4", 112.5, 1728000, 15360) << 3600.0 << QList<qint64>{5268928, 5268416}
            << QList<qint64>{42187, 42188} << qint64(3);
        // 1109 frames at 30000/1001: a block of whole frames would be 640 passes (6.6 hours).
        QTest::newRow("37.004 s at 30000/1001, an hour: the whole hour in two parts")
            << clip("/m/a.mp4", 37.1, 1110109, 30000) << 3600.0 << QList<qint64>{8749800, 6341080}
            << QList<qint64>{84375, 84376} << qint64(1);
    }
    void sound_is_encoded_once()
    {
        QFETCH(LoopMediaItem, item);
        QFETCH(double, target);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<qint64>, frames);
        QFETCH(qint64, repeats);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), {item}, target, "/out/hasil.mp4", temp_dir(), false);
        const QString cycle = plan.sound_list->companions.isEmpty() ? pcm_long() : "concatf:" + pattern_list();
        // Each part is a command of its own, from its own reading of the cycle: the second
        // runs beside the first.
        QList<QStringList> encodes;
        QStringList parts;
        for (int i = 0; i < starts.size(); ++i) {
            parts << (i == 0 ? part1() : part2());
            encodes << QStringList({FF, "-y"}) + looped(cycle) + part(0, starts[i], frames[i], parts.last());
        }
        QCOMPARE(plan.steps[1].command, encodes.first());
        QCOMPARE(plan.steps[1].side_commands, encodes.mid(1));
        QCOMPARE(plan.sound_list->entries, parts);
        QCOMPARE(plan.sound_list->count, repeats);
    }

    // Many passes are first copied into a block of about the square root of their number of
    // passes, which the list then repeats keeping the block's own start: FFmpeg opens files
    // twice that root times instead of once per pass.
    void many_passes_are_copied_into_a_block_data()
    {
        QTest::addColumn<LoopMediaItem>("item");
        QTest::addColumn<double>("target");
        QTest::addColumn<qint64>("per_block");   // 0: listed one by one
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("pass_us_num");
        QTest::addColumn<qint64>("pass_us_den");
        QTest::newRow("64 passes: one by one") << clip("/m/a.mp4", 2, 30720, 15360) << 128.0 << qint64(0) << qint64(64)
                                               << qint64(2000000) << qint64(1);
        QTest::newRow("1800 passes of 2 s") << clip("/m/a.mp4", 2, 30720, 15360) << 3600.0 << qint64(43)
                                            << qint64(42) << qint64(86000000) << qint64(1);
        QTest::newRow("1769 passes of 61 frames at 30000/1001")
            << clip("/m/a.mp4", 2.04, 61061, 30000) << 3600.0 << qint64(43) << qint64(42) << qint64(262562300)
            << qint64(3);
        QTest::newRow("99:59:59 of two frames at 30 fps")
            << clip("/m/a.mp4", 0.067, 1024, 15360) << 359999.0 << qint64(2324) << qint64(2324) << qint64(464800000)
            << qint64(3);
    }
    void many_passes_are_copied_into_a_block()
    {
        QFETCH(LoopMediaItem, item);
        QFETCH(double, target);
        QFETCH(qint64, per_block);
        QFETCH(qint64, count);
        QFETCH(qint64, pass_us_num);
        QFETCH(qint64, pass_us_den);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), {item}, target, "/out/hasil.mp4", temp_dir(), true);
        const LoopConcatList &l = *plan.concat_list;
        QCOMPARE(l.count, count);
        QCOMPARE(l.pass_us_num, pass_us_num);
        QCOMPARE(l.pass_us_den, pass_us_den);
        if (per_block == 0) {
            QCOMPARE(plan.commands().size(), 1);
            QCOMPARE(l.entries, QStringList{item.path});
            QVERIFY(l.companions.isEmpty() && !l.keep_start);
            return;
        }
        QCOMPARE(plan.commands().size(), 2);
        QCOMPARE(plan.commands()[0], list_input(block_list()) + QStringList({"-map", "0:v:0", "-c", "copy", block()}));
        QCOMPARE(l.entries, QStringList{block()});
        QVERIFY(l.keep_start);
        QCOMPARE(l.companions.size(), 1);
        QCOMPARE(l.companions[0].path, block_list());
        QCOMPARE(l.companions[0].entries, QStringList{item.path});
        QCOMPARE(l.companions[0].count, per_block);
        QCOMPARE(plan.temp_files, QStringList({block(), block_list(), list()}));
    }

    // Pass k starts at k times the exact pass length, rounded to the microsecond: the written
    // durations alternate so that the rounding never adds up.
    void lists_are_written_with_exact_microseconds()
    {
        QDir().mkpath(temp_dir());
        LoopConcatList inner;
        inner.path = at("inner.txt");
        inner.entries << "/m/it's.mp4";
        inner.count = 4;
        inner.pass_us_num = 6106100;   // 61 frames at 30000/1001: 2035366.67 us
        inner.pass_us_den = 3;
        LoopConcatList outer;
        outer.path = at("outer.txt");
        outer.entries << at("block.mp4");
        outer.count = 2;
        outer.pass_us_num = 24426400;
        outer.pass_us_den = 3;
        outer.keep_start = true;
        LoopConcatList plain;
        plain.path = at("plain.txt");
        plain.entries << "/t/a.aac" << "/t/it's b\\c.aac";
        plain.count = 2;
        plain.plain = true;
        outer.companions << inner << plain;
        write_loop_concat_list(outer);
        QCOMPARE(read_text(inner.path),
                 QStringLiteral("file '/m/it'\\''s.mp4'\nduration 2.035367\nfile '/m/it'\\''s.mp4'\nduration 2.035366\n"
                                "file '/m/it'\\''s.mp4'\nduration 2.035367\nfile '/m/it'\\''s.mp4'\nduration 2.035367\n"));
        QCOMPARE(read_text(outer.path), QStringLiteral("file '%1'\ninpoint 0\nduration 8.142133\n"
                                                       "file '%1'\ninpoint 0\nduration 8.142134\n")
                                            .arg(at("block.mp4")));
        // concatf reads each line as one token, as the demuxer reads its "file" argument: quoted.
#ifdef Q_OS_WIN
        const QString second = QStringLiteral("'/t/it'\\''s b/c.aac'\n");
#else
        const QString second = QStringLiteral("'/t/it'\\''s b\\c.aac'\n");
#endif
        QCOMPARE(read_text(plain.path), QStringLiteral("'/t/a.aac'\n") + second + QStringLiteral("'/t/a.aac'\n") + second);
    }

    void a_line_break_in_a_name_is_refused()
    {
        QDir().mkpath(temp_dir());
        for (const bool plain : {false, true}) {
            LoopConcatList l;
            l.path = at("broken.txt");
            l.entries << "/m/a\nduration 0.001.mp4";
            l.count = 1;
            l.plain = plain;
            QVERIFY_EXCEPTION_THROWN(write_loop_concat_list(l), UserError);
            QVERIFY(!QFileInfo::exists(l.path));
        }
    }

    // The longest target the window offers, of the shortest cycle: every list stays small.
    void lists_of_the_longest_target_stay_small()
    {
        QTemporaryDir work;
        const LoopExportPlan plan = build_loop_export_commands(FF, QString(), {clip("/m/a.mp4", 0.051, 0, 0)},
                                                               359999, "/o/r.mp4", work.path(), false);
        write_loop_concat_list(*plan.concat_list);
        write_loop_concat_list(*plan.sound_list);
        const qint64 size = files_size(work.path());
        QVERIFY2(size < 1000000, qPrintable(QString::number(size)));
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
                        "[acat]aresample=48000,apad,atrim=end_sample=1464000[lng]"}
                .join(';');
        const QStringList build = QStringList{FF,   "-y",  "-fflags",       "+genpts", "-i",     "/m/a.mp4",
                                              "-i", "/m/b.mov", "-filter_complex", graph, "-map", "[vout]", "-an"}
                                  + cycle_tail(cycle_v()) + QStringList{"-map", "[lng]"} + pcm(pcm_long());
        QCOMPARE(plan.steps.size(), 4);
        QCOMPARE(plan.steps[0].command, build);
        // A block of 16 cycles (488 s) in two parts encoded side by side; 119 passes copied in
        // blocks of 11.
        QCOMPARE(plan.steps[1].command, QStringList({FF, "-y"}) + looped(pcm_long()) + part(0, 1332928, 11437, part1()));
        QCOMPARE(plan.steps[1].side_commands,
                 QList<QStringList>{QStringList({FF, "-y"}) + looped(pcm_long()) + part(0, 1332416, 11438, part2())});
        QCOMPARE(plan.steps[2].command, list_input(block_list()) + QStringList({"-map", "0:v:0", "-c", "copy", block()}));
        // The output always becomes an MP4 in the video plan.
        QCOMPARE(plan.steps[3].command, repeat(list(), sound_list(), "3600", "/out/hasil.mp4"));
        for (const JobStep &step : plan.steps) {
            if (step.command != plan.steps[1].command)
                QVERIFY(step.side_commands.isEmpty());
        }
        QCOMPARE(plan.temp_files,
                 QStringList({cycle_v(), pcm_long(), part1(), part2(), sound_list(), block(), block_list(), list()}));
        QCOMPARE(plan.sound_list->count, 8);
        QCOMPARE(plan.concat_list->companions[0].entries, QStringList{cycle_v()});
        QCOMPARE(plan.concat_list->companions[0].pass_us_num, 30500000);
    }

    void muted_cycle_drops_every_sound()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 3), video("/m/b.mp4", 4)}, 90.5, "/out/x.MP4", temp_dir(), true);
        const QString graph = QStringList{picture(0, canvas(1920, 1080), 90, 0), picture(1, canvas(1920, 1080), 120, 1),
                                          "[v0][v1]concat=n=2:v=1:a=0[vout]"}
                                  .join(';');
        QCOMPARE(plan.commands()[0], QStringList({FF, "-y", "-fflags", "+genpts", "-i", "/m/a.mp4", "-i", "/m/b.mp4",
                                                "-filter_complex", graph, "-map", "[vout]", "-an"})
                                       + cycle_tail(cycle_v()));
        QCOMPARE(plan.commands()[1], repeat(list(), QString(), "90.5", "/out/x.MP4"));
        QCOMPARE(plan.temp_files, QStringList({cycle_v(), list()}));
        QCOMPARE(plan.concat_list->count, 13);
        QCOMPARE(plan.concat_list->pass_us_num, 7000000);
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
                        "[acat]aresample=48000,apad,atrim=end_sample=300800[lng]"}
                .join(';');
        const QStringList expected = QStringList({FF, "-y", "-fflags", "+genpts", "-f", "lavfi", "-i",
                                                  "color=c=black:s=1080x720:r=30:d=4.267", "-i", "/m/s.mp3", "-i",
                                                  "/m/v.mp4", "-filter_complex", graph, "-map", "[vout]", "-an"})
                                     + cycle_tail(cycle_v()) + QStringList{"-map", "[lng]"} + pcm(pcm_long());
        QCOMPARE(plan.commands()[0], expected);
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
        QCOMPARE(plan.commands().size(), 2);
        QVERIFY(plan.commands()[0].contains(picture(0, expected_canvas, 150, 0) + ";[v0]concat=n=1:v=1:a=0[vout]"));
        QCOMPARE(plan.commands()[1], repeat(list(), QString(), "100", "/o/r.mp4"));
    }

    void odd_sides_round_down_to_even_but_never_below_two()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {video("/m/a.mp4", 5, 1, 1081), video("/m/b.mp4", 5)}, 10, "/o/r.mp4", temp_dir(), true);
        QVERIFY(plan.commands()[0].join(' ').contains("[0:v]" + canvas(2, 1080)));
    }

    // Every audio loop goes through an exact PCM cycle: a copied cycle would repeat its
    // encoder's delay and padding at every seam.
    void audio_plans_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("repeat_tail");  // what follows "-t" T, before the output
        QTest::addColumn<QString>("result");           // the path the plan writes

        const QList<LoopMediaItem> one_wav{audio("/m/one.wav", 3, "pcm_s16le")};
        const QList<LoopMediaItem> two{audio("/m/a.mp3", 3), audio("/m/b.ogg", 4, "vorbis")};
        const QStringList aac{"-c:a", "aac", "-b:a", "256k"};
        const QStringList aac_mp4 = aac + QStringList{"-movflags", "+faststart"};
        QTest::newRow("one wav to wav") << one_wav << "/o/hasil.wav" << QStringList{"-c:a", "pcm_s16le"} << "/o/hasil.wav";
        QTest::newRow("one wav, extension case ignored") << one_wav << "/o/hasil.WAV" << QStringList{"-c:a", "pcm_s16le"} << "/o/hasil.WAV";
        QTest::newRow("one wav to m4a") << one_wav << "/o/hasil.m4a" << aac_mp4 << "/o/hasil.m4a";
        QTest::newRow("one wav, no extension") << one_wav << "/o/hasil" << aac_mp4 << "/o/hasil.m4a";
        QTest::newRow("two to aac") << two << "/o/hasil.aac" << aac << "/o/hasil.aac";
        QTest::newRow("two to m4a") << two << "/o/hasil.m4a" << aac_mp4 << "/o/hasil.m4a";
        QTest::newRow("two to mp4") << two << "/o/hasil.mp4" << aac_mp4 << "/o/hasil.mp4";
        QTest::newRow("two to mp3") << two << "/o/hasil.mp3" << QStringList{"-c:a", "libmp3lame", "-q:a", "2"} << "/o/hasil.mp3";
        QTest::newRow("two to wav") << two << "/o/hasil.wav" << QStringList{"-c:a", "pcm_s16le"} << "/o/hasil.wav";
        QTest::newRow("two to flac") << two << "/o/hasil.Flac" << QStringList{"-c:a", "flac"} << "/o/hasil.Flac";
        QTest::newRow("two to ogg") << two << "/o/hasil.ogg" << QStringList{"-c:a", "libvorbis", "-q:a", "5"} << "/o/hasil.ogg";
        QTest::newRow("two to opus") << two << "/o/hasil.opus" << QStringList{"-c:a", "libopus", "-b:a", "128k"} << "/o/hasil.opus";
        QTest::newRow("two to unknown") << two << "/o/hasil.xyz" << aac << "/o/hasil.xyz";
    }
    void audio_plans()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(QString, output);
        QFETCH(QStringList, repeat_tail);
        QFETCH(QString, result);
        const LoopExportPlan plan =
            build_loop_export_commands(FF, QString(), items, 5400.0, output, temp_dir(), /*mute ignored*/ true);
        QCOMPARE(plan.commands().size(), 2);
        QCOMPARE(plan.temp_files, QStringList{cycle_a()});
        QVERIFY(!plan.concat_list);
        if (items.size() == 1)
            QCOMPARE(plan.commands().first(), QStringList({FF, "-y", "-i", items.first().path, "-map", "0:a:0", "-vn",
                                                         "-t", "3", "-c:a", "pcm_f32le", cycle_a()}));
        QCOMPARE(plan.commands().last(),
                 QStringList({FF, "-y", "-stream_loop", "-1", "-i", cycle_a(), "-map", "0:a:0", "-t", "5400"})
                     + repeat_tail + QStringList{result});
        QCOMPARE(plan.output_path, result);
        QVERIFY(plan.steps.last().writes_output);
        QVERIFY(!plan.steps.first().writes_output);
    }

    void several_audio_files_are_joined_into_a_pcm_cycle()
    {
        const LoopExportPlan plan = build_loop_export_commands(
            FF, QString(), {audio("/m/1.mp3", 61.2345), audio("/m/2.mp3", 0.2), audio("/m/3.mp3", 30)}, 3600,
            "/o/hasil.mp3", temp_dir(), false);
        const QString graph = QStringList{sound(0, 0, "61.234"), sound(1, 1, "0.200"), sound(2, 2, "30.000"),
                                          "[a0][a1][a2]concat=n=3:v=0:a=1[aout]"}
                                  .join(';');
        QCOMPARE(plan.commands()[0],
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
        const QString graph = plan.commands()[0][plan.commands()[0].indexOf("-filter_complex") + 1];
        QVERIFY2(graph.contains(sound(0, 0, "2.000")), qPrintable(graph));
        // The MP3's own length (about 3 s; MP3 framing adds a few milliseconds).
        QVERIFY2(graph.contains("[1:a:0]" + A_NORM + ",asetpts=PTS-STARTPTS,apad=whole_dur=3.0"), qPrintable(graph));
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
        QVERIFY2(plan.commands()[0].join(' ').contains(sound(1, 1, text)), qPrintable(plan.commands()[0].join(' ')));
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

    // The command line's own extension holds where the loop can write it.
    void asked_extension_data()
    {
        QTest::addColumn<QList<LoopMediaItem>>("items");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");       // empty: refused with `message`
        QTest::addColumn<QString>("message");
        const QList<LoopMediaItem> song{audio("/m/a.mp3", 3)};
        const QList<LoopMediaItem> clips{video("/m/v.mp4", 3)};
        for (const char *ext : {".wav", ".mp3", ".ogg", ".flac", ".opus", ".m4a", ".aac", ".mp4"})
            QTest::newRow(qPrintable(QStringLiteral("mp3 song to %1").arg(ext))) << song << QStringLiteral("x") + ext << ext
                                                                                  << QString();
        QTest::newRow("upper case") << song << "hasil.WAV" << ".WAV" << QString();
        QTest::newRow("no extension: the suggested one") << song << "hasil" << ".mp3" << QString();
        QTest::newRow("folder parts ignored") << song << "a.b/hasil" << ".mp3" << QString();
        QTest::newRow("unknown audio format") << song << "x.xyz" << QString()
                                              << "Loop audio tidak bisa disimpan sebagai .xyz. Pilih salah satu: .aac, "
                                                 ".m4a, .mp3, .ogg, .wav, .flac, .opus.";
        QTest::newRow("video to mp4") << clips << "x.MP4" << ".MP4" << QString();
        QTest::newRow("video without extension") << clips << "x" << ".mp4" << QString();
        QTest::newRow("video asked as mp3") << clips << "x.mp3" << QString()
                                            << "Loop video hanya bisa disimpan sebagai .mp4, bukan .mp3. Ganti ekstensi "
                                               "file output.";
        QTest::newRow("video asked as mkv") << clips << "x.mkv" << QString()
                                            << "Loop video hanya bisa disimpan sebagai .mp4, bukan .mkv. Ganti ekstensi "
                                               "file output.";
    }
    void asked_extension()
    {
        QFETCH(QList<LoopMediaItem>, items);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, message);
        try {
            QCOMPARE(asked_loop_output_extension(items, name), ext);
            QVERIFY2(message.isEmpty(), "no error");
        } catch (const UserError &e) {
            QCOMPARE(e.text(), message);
        }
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
        // 300 passes: copied first into blocks of 18 passes.
        QTest::newRow("one clip, 10 minutes, through a block of passes") << 1 << 600.0 << 2;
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

    // A WebM clip gives its streams no length; its container's (2.008 s, the Opus priming
    // included) is longer than its picture (2.000 s). The loop repeats the picture's length, so
    // no seam leaves a gap in the sound, and the beeps sit exactly 2 s apart.
    void e2e_webm_loop_has_no_silence_at_its_seams()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        const QString webm = test_media::make(
            "marker_vp9_opus.webm",
            {"-f", "lavfi", "-i", "color=c=black:s=160x120:r=30:d=2,drawbox=c=white:t=fill:enable='eq(n,15)',format=yuv420p",
             "-f", "lavfi", "-i",
             "aevalsrc='0.03*(2*random(0)-1)+0.5*sin(2*PI*1000*(t-0.5))*gte(t,0.5)*lt(t,0.52)':s=48000:c=stereo:d=2",
             "-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus", "-b:a", "128k"});
        QVERIFY(!webm.isEmpty());
        const LoopMediaItem item = build_loop_media_item(test_media::ffprobe_path(), webm);
        QCOMPARE(item.picture_ticks * 1000 / item.picture_time_base_den, qint64(2000));
        QTemporaryDir work;
        const QString out = work.filePath("loop.mp4");
        const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                               {item}, 60, out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan, &err), qPrintable(err));
        const test_media::Markers m = test_media::read_markers(out);
        const QList<double> flashes = flash_times(out);
        QCOMPARE(m.beeps.size(), 30);
        QCOMPARE(flashes.size(), 30);
        for (int i = 1; i < m.beeps.size(); ++i)
            // Exact to a sample: the beep's onset is read after AAC, which may move it by one.
            QVERIFY(std::abs(qint64(std::llround((m.beeps[i] - m.beeps[i - 1]) * 48000)) - 96000) <= 1);
        QVERIFY2(m.longest_silence < 0.002, qPrintable(QString::number(m.longest_silence)));
        QVERIFY2(m.longest_dip < 0.002, qPrintable(QString::number(m.longest_dip)));
        // Picture and sound as far apart as in the clip, in the first pass and the last, but for
        // Opus's 7 ms lead over the picture: the sound starts with the picture instead of
        // leaving 7 ms of near-silence at every seam.
        const double in_clip = test_media::read_markers(webm).beeps.value(0) - flash_times(webm).value(0);
        for (const int i : {0, 29}) {
            const double offset = m.beeps[i] - flashes[i];
            QVERIFY2(std::abs(offset - in_clip) < 0.015, qPrintable(QStringLiteral("%1 / %2").arg(offset).arg(in_clip)));
        }
    }

    // Every seam of every loop is continuous sound, whatever the files' codecs add or hide:
    // Opus's pre-skip, AC-3 and MP2 whose sound leads the picture by a few milliseconds, an MP3's
    // end padding, raw AAC whose container only guesses its length. The tones are continuous,
    // so a seam filled with silence or near-silence shows as a dip.
    void e2e_loop_seams_are_continuous_sound_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<double>("target");
        QTest::newRow("webm with opus") << QStringList{"webm"} << 20.0;
        QTest::newRow("mkv with ac-3 5.1") << QStringList{"ac3"} << 20.0;
        QTest::newRow("ts with mp2, starting at 1.4 s") << QStringList{"ts"} << 20.0;
        QTest::newRow("mjpeg avi with pcm") << QStringList{"mjpeg"} << 20.0;
        QTest::newRow("audio list: mp3 then raw aac") << QStringList{"mp3", "aac"} << 40.0;
        QTest::newRow("audio list: mp3 without header") << QStringList{"mp3 no header"} << 20.0;
        QTest::newRow("video list: clip then mp3") << QStringList{"clip", "mp3"} << 20.0;
    }
    void e2e_loop_seams_are_continuous_sound()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QStringList, kinds);
        QFETCH(double, target);
        QList<LoopMediaItem> items;
        bool audio_only = true;
        for (const QString &kind : kinds) {
            const QString path = kind == "webm" ? test_media::webm_opus()
                                 : kind == "ac3" ? test_media::mkv_ac3()
                                 : kind == "ts" ? test_media::ts_mp2()
                                 : kind == "mjpeg" ? test_media::mjpeg_avi_with_pcm()
                                 : kind == "mp3" ? test_media::mp3_tone()
                                 : kind == "aac" ? test_media::raw_aac_tone()
                                 : kind == "mp3 no header" ? test_media::mp3_without_header()
                                                         : test_media::make("tone_clip_2s.mp4",
                                                                            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2",
                                                                             "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                                                             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                                             "-c:a", "aac", "-shortest"});
            QVERIFY2(!path.isEmpty(), qPrintable(kind));
            items << build_loop_media_item(test_media::ffprobe_path(), path);
            audio_only = audio_only && items.last().is_audio_only;
        }
        QTemporaryDir work;
        const QString out = work.filePath(audio_only ? "loop.m4a" : "loop.mp4");
        const LoopExportPlan plan = build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                                               items, target, out, work.filePath("temp"), false);
        QString err;
        QVERIFY2(run_job(plan, &err), qPrintable(err));
        const test_media::Markers m = test_media::read_markers(out);
        QVERIFY2(std::abs(m.sound_seconds - target) < 0.05, qPrintable(QString::number(m.sound_seconds)));
        // Still open: a TS whose MP2 sound ends a few milliseconds before its picture leaves a
        // gap of about 3 ms at each seam.
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith("ts with mp2"))
            QEXPECT_FAIL("", "an MP2 sound that ends before its picture in a TS is not stretched yet", Abort);
        QVERIFY2(m.longest_silence < 0.002 && m.longest_dip < 0.002,
                 qPrintable(QStringLiteral("silence %1 s, dip %2 s").arg(m.longest_silence).arg(m.longest_dip)));
    }

    // At 30000/1001 frames a second a pass of 60 frames is 96096 samples, and one of 61 frames
    // 97697.6: passes of 97698 and 97697 samples alternate, five making exactly 488488.
    void e2e_ntsc_loop_keeps_every_sample_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("sound_processes");      // encoding the sound side by side
        QTest::addColumn<int>("beeps");                // at least: one in every pass that starts before the end
        QTest::addColumn<QList<qint64>>("spacings");   // beep to beep, samples, in order from the first
        QTest::newRow("60 frames") << 60 << 100.0 << 1 << 48 << QList<qint64>{96096, 96096, 96096, 96096, 96096};
        QTest::newRow("61 frames") << 61 << 100.0 << 1 << 48 << QList<qint64>{97698, 97697, 97698, 97697, 97698};
        // No short block of whole passes is whole AAC frames: the whole target is encoded, in
        // two parts by two processes, joined at a frame in the middle.
        QTest::newRow("61 frames, 150 s in two parts")
            << 61 << 150.0 << 2 << 73 << QList<qint64>{97698, 97697, 97698, 97697, 97698};
    }
    void e2e_ntsc_loop_keeps_every_sample()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(int, frames);
        QFETCH(double, target);
        QFETCH(int, sound_processes);
        QFETCH(int, beeps);
        QFETCH(QList<qint64>, spacings);
        const QString marker = ntsc_marker_clip(frames);
        QVERIFY(!marker.isEmpty());
        QTemporaryDir work;
        const QString out = work.filePath("loop.mp4");
        const LoopExportPlan plan =
            build_loop_export_commands(test_media::ffmpeg_path(), test_media::ffprobe_path(),
                                       {build_loop_media_item(test_media::ffprobe_path(), marker)}, target, out,
                                       work.filePath("temp"), false);
        QCOMPARE(plan.steps[1].side_commands.size() + 1, sound_processes);
        QString err;
        QVERIFY2(run_job(plan, &err), qPrintable(err));
        const test_media::Markers m = test_media::read_markers(out);
        QVERIFY2(m.beeps.size() >= beeps, qPrintable(QString::number(m.beeps.size())));
        QList<qint64> onsets;
        for (const double b : m.beeps)
            onsets << std::llround(b * 48000);
        // Each onset where the passes' exact lengths put it. It is read through AAC, whose coding
        // noise moves where a beep crosses the threshold by a sample either way; a lost or added
        // sample would move every onset after it, and they add up over the passes.
        qint64 expected = onsets.value(0);
        for (int i = 1; i < onsets.size(); ++i) {
            expected += spacings[(i - 1) % 5];
            QVERIFY2(std::abs(onsets[i] - expected) <= 1,
                     qPrintable(QStringLiteral("beep %1 at sample %2, expected %3").arg(i).arg(onsets[i]).arg(expected)));
        }
        // Every flash stands with its beep as in the clip.
        const QList<double> flashes = flash_times(out);
        QCOMPARE(flashes.size(), m.beeps.size());
        const double in_clip = test_media::read_markers(marker).beeps.value(0) - flash_times(marker).value(0);
        for (int i = 0; i < m.beeps.size(); ++i) {
            const double offset = m.beeps[i] - flashes[i];
            QVERIFY2(std::abs(offset - in_clip) < 0.001, qPrintable(QStringLiteral("pass %1: %2").arg(i).arg(offset)));
        }
        QVERIFY2(m.longest_silence < 0.002, qPrintable(QString::number(m.longest_silence)));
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
        QCOMPARE(plan.commands().size(), 1);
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
        QCOMPARE(plan.commands().size(), 2);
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
