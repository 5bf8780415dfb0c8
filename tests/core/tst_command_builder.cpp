#include <QtTest>

#include "media_records.h"

#include "core/command_builder.h"
#include "core/number_format.h"
#include "core/user_error.h"

namespace {

using test_records::audio;
using test_records::video;

const QString NORM = QStringLiteral(
    "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100");
const QString CANVAS_720 = QStringLiteral(
    "fps=30,scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
    "setsar=1,format=yuv420p");

JoinCommandOptions base_options()
{
    JoinCommandOptions o;
    o.ffmpeg_path = "/opt/ff/ffmpeg";
    o.video_list_path = "/tmp/app/temp/video_list.txt";
    o.audio_list_path = "/tmp/app/temp/audio_list.txt";
    o.videos = {video("/media/a.mp4", 10.5)};
    o.output_path = "/out/hasil.mp4";
    o.mode_proses = MODE_FAST;
    o.encoder = "libx264";
    o.quality = QUALITY_BALANCED;
    return o;
}

QString arg_after(const QStringList &args, const QString &flag)
{
    const int i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

QString read_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestCommandBuilder : public QObject {
    Q_OBJECT
private slots:
    void vocabulary_texts()
    {
        QCOMPARE(MODE_FAST, QStringLiteral("Mode Cepat / Tanpa Encoder"));
        QCOMPARE(MODE_ENCODE, QStringLiteral("Mode Lambat / Encoder VGA"));
        QCOMPARE(QUALITY_SMALL, QStringLiteral("Small Size"));
        QCOMPARE(QUALITY_BALANCED, QStringLiteral("Balanced"));
        QCOMPARE(QUALITY_HIGH, QStringLiteral("High Quality"));
    }

    void parse_hhmmss_accepts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("hour and a half") << "01:30:00" << 5400;
        QTest::newRow("blanks around, single digits") << " 0:0:5 " << 5;
        QTest::newRow("hours unlimited") << "100:00:00" << 360000;
        QTest::newRow("blanks and sign inside parts") << "+1: 02 :03" << 3723;
        QTest::newRow("upper bounds") << "0:59:59" << 3599;
        QTest::newRow("negative zero hours") << "-0:00:00" << 0;
    }
    void parse_hhmmss_accepts()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(parse_hhmmss(text), seconds);
    }

    void parse_hhmmss_rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // empty: the conversion error of a non-number part
        const QString format = QStringLiteral("Format durasi harus HH:MM:SS");
        const QString invalid = QStringLiteral("Durasi tidak valid");
        QTest::newRow("two parts") << "90:00" << format;
        QTest::newRow("four parts") << "1:2:3:4" << format;
        QTest::newRow("empty") << "" << format;
        QTest::newRow("minutes 60") << "1:60:00" << invalid;
        QTest::newRow("seconds 60") << "1:00:60" << invalid;
        QTest::newRow("negative hours") << "-1:00:00" << invalid;
        QTest::newRow("negative minutes") << "1:-1:00" << invalid;
        QTest::newRow("total past the counter") << "999999999:00:00" << invalid;
        QTest::newRow("letters") << "a:00:00" << QString();
        QTest::newRow("fraction") << "1.5:00:00" << QString();
        QTest::newRow("empty part") << "1::00" << QString();
        QTest::newRow("sign alone") << "+:00:00" << QString();
        QTest::newRow("digits beyond 64 bits") << "99999999999999999999:00:00" << QString();
    }
    void parse_hhmmss_rejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            parse_hhmmss(text);
            QFAIL("no error");
        } catch (const UserError &e) {
            if (message.isEmpty()) {
                QVERIFY(!e.text().isEmpty());
                QVERIFY(e.text() != QStringLiteral("Format durasi harus HH:MM:SS"));
                QVERIFY(e.text() != QStringLiteral("Durasi tidak valid"));
            } else {
                QCOMPARE(e.text(), message);
            }
        }
    }

    void parse_resolution_table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("plain") << "1920x1080" << true << 1920 << 1080;
        QTest::newRow("capital X") << "1920X1080" << true << 1920 << 1080;
        QTest::newRow("blanks") << " 640 x 360 " << true << 640 << 360;
        QTest::newRow("zero width") << "0x720" << false << 0 << 0;
        QTest::newRow("negative height") << "1280x-720" << false << 0 << 0;
        QTest::newRow("unknown marker") << "-" << false << 0 << 0;
        QTest::newRow("letters") << "abc" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        QTest::newRow("three parts") << "1920x1080x2" << false << 0 << 0;
        QTest::newRow("missing half") << "1920x" << false << 0 << 0;
    }
    void parse_resolution_table()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto size = parse_resolution(text);
        QCOMPARE(size.has_value(), valid);
        if (valid) {
            QFETCH(int, width);
            QFETCH(int, height);
            QCOMPARE(size->first, width);
            QCOMPARE(size->second, height);
        }
    }

    void quality_tiers_and_canvas_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::newRow("small") << "Small Size" << 854 << 480 << 24;
        QTest::newRow("balanced") << "Balanced" << 1280 << 720 << 30;
        QTest::newRow("high") << "High Quality" << 1920 << 1080 << 30;
        QTest::newRow("unknown") << "Ultra" << 1280 << 720 << 30;
        QTest::newRow("case differs") << "balanced" << 1280 << 720 << 30;
    }
    void quality_tiers_and_canvas()
    {
        QFETCH(QString, tier);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        const ScaleSpec s = quality_scale_spec(tier);
        QCOMPARE(s.width, width);
        QCOMPARE(s.height, height);
        QCOMPARE(s.fps, fps);
    }

    void canvas_filter_text()
    {
        QCOMPARE(multi_video_scale_filter(1280, 720, 30), CANVAS_720);
        QCOMPARE(multi_video_scale_filter(854, 480, 24),
                 QStringLiteral("fps=24,scale=854:480:force_original_aspect_ratio=decrease,"
                                "pad=854:480:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p"));
    }

    void stream_copy_decisions_data()
    {
        QTest::addColumn<QStringList>("resolutions");
        QTest::addColumn<bool>("need_normalize");
        QTest::addColumn<bool>("unsafe");
        QTest::newRow("none") << QStringList{} << false << false;
        QTest::newRow("one unknown") << QStringList{"-"} << false << false;
        QTest::newRow("two same") << QStringList{"1280x720", "1280X720"} << false << true;
        QTest::newRow("two different") << QStringList{"1280x720", "1920x1080"} << true << true;
        QTest::newRow("one unreadable") << QStringList{"1280x720", "-"} << true << true;
    }
    void stream_copy_decisions()
    {
        QFETCH(QStringList, resolutions);
        QFETCH(bool, need_normalize);
        QFETCH(bool, unsafe);
        QList<VideoItem> videos;
        for (int i = 0; i < resolutions.size(); ++i)
            videos << video(QStringLiteral("/m/%1.mp4").arg(i), 5, resolutions[i]);
        QCOMPARE(videos_need_normalize(videos), need_normalize);
        QCOMPARE(videos_unsafe_for_stream_copy(videos), unsafe);
    }

    void number_texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shortest");
        QTest::addColumn<QString>("three");
        QTest::newRow("whole") << 150.0 << "150.0" << "150.000";
        QTest::newRow("one") << 1.0 << "1.0" << "1.000";
        QTest::newRow("zero") << 0.0 << "0.0" << "0.000";
        QTest::newRow("tenth-ish") << 0.3 << "0.3" << "0.300";
        QTest::newRow("quarter") << 1.25 << "1.25" << "1.250";
        QTest::newRow("literal") << 185.432 << "185.432" << "185.432";
        QTest::newRow("next double up") << 185.43200000000002 << "185.43200000000002" << "185.432";
        QTest::newRow("sum noise") << 0.1 + 0.2 << "0.30000000000000004" << "0.300";
        QTest::newRow("rounds up") << 1234.5678 << "1234.5678" << "1234.568";
        QTest::newRow("huge, no exponent") << 1e20 << "100000000000000000000.0" << "100000000000000000000.000";
        QTest::newRow("tiny, no exponent") << 1e-7 << "0.0000001" << "0.000";
        // 483000 samples at 48 kHz: an exact binary tie at the third decimal goes to the even digit.
        QTest::newRow("tie to even") << 10.0625 << "10.0625" << "10.062";
        QTest::newRow("tie to even, odd side") << 10.1875 << "10.1875" << "10.188";
        QTest::newRow("negative") << -2.5 << "-2.5" << "-2.500";
    }
    void number_texts()
    {
        QFETCH(double, value);
        QFETCH(QString, shortest);
        QFETCH(QString, three);
        QCOMPARE(format_shortest_decimal(value), shortest);
        QCOMPARE(format_three_decimals(value), three);
    }

    void number_texts_ignore_locale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
        const QString shortest = format_shortest_decimal(1234.5);
        const QString three = format_three_decimals(1234.5);
        QLocale::setDefault(saved);
        QCOMPARE(shortest, QStringLiteral("1234.5"));
        QCOMPARE(three, QStringLiteral("1234.500"));
    }

    void worked_example_two_clips()
    {
        JoinCommandOptions o = base_options();
        o.videos = {video("/media/A.mp4", 10.5, "1920x1080", true), video("/media/B.mp4", 20, "1280x720", false)};
        o.mode_proses = MODE_ENCODE;
        o.target_duration = 30.5;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        const QString graph = QStringList{
            "[0:v]" + CANVAS_720 + ",trim=0:10.500,setpts=PTS-STARTPTS[v0]",
            "[0:a]" + NORM + ",apad=whole_dur=10.500,atrim=0:10.500,asetpts=PTS-STARTPTS[a0]",
            "[1:v]" + CANVAS_720 + ",trim=0:20.000,setpts=PTS-STARTPTS[v1]",
            "anullsrc=channel_layout=stereo:sample_rate=44100,atrim=0:20.000,asetpts=PTS-STARTPTS[a1]",
            "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vcat][acat]"}.join(';');
        const QStringList expected{"/opt/ff/ffmpeg", "-y", "-fflags", "+genpts", "-i", "/media/A.mp4", "-i",
                                   "/media/B.mp4", "-filter_complex", graph, "-map", "[vcat]", "-map", "[acat]",
                                   "-c:a", "aac", "-b:a", "192k", "-c:v", "libx264", "-preset", "veryfast",
                                   "-crf", "22", "-movflags", "+faststart", "-t", "30.5", "/out/hasil.mp4"};
        QVERIFY(!r.audio_join);
        QCOMPARE(r.main, expected);
        QCOMPARE(r.commands(), FFmpegJob{expected});
        QVERIFY(r.temp_files.isEmpty());
    }

    void fast_mode_one_clip_replacement_audio_target_150()
    {
        JoinCommandOptions o = base_options();
        o.videos = {video("/media/a.mp4", 60)};
        o.video_paths = QStringList{"/media/a.mp4", "/media/a.mp4", "/media/a.mp4"};
        o.audios = {audio("/music/song.mp3", 150)};
        o.replace_audio = true;
        o.mute_audio_asli = true;
        o.target_duration = 150;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        const QString joined = "/tmp/app/temp/combined_audio.m4a";
        const QStringList audio_join{
            "/opt/ff/ffmpeg", "-y", "-fflags", "+genpts", "-f", "concat", "-safe", "0", "-i",
            "/tmp/app/temp/audio_list.txt", "-vn", "-c:a", "aac", "-b:a", "192k", joined};
        const QStringList main{
            "/opt/ff/ffmpeg", "-y", "-f", "concat", "-safe", "0", "-i", "/tmp/app/temp/video_list.txt",
            "-stream_loop", "-1", "-i", joined, "-filter_complex", "[1:a]" + NORM + ",volume=1.0[aout]",
            "-map", "0:v:0", "-map", "[aout]", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
            "-t", "150.0", "/out/hasil.mp4"};
        QCOMPARE(r.audio_join.value_or(QStringList()), audio_join);
        QCOMPARE(r.main, main);
        // The tracks are joined before the export reads them.
        QCOMPARE(r.commands(), (FFmpegJob{audio_join, main}));
        QCOMPARE(r.temp_files, QStringList{joined});
    }

    void normalising_path_is_chosen_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("resolutions");
        QTest::addColumn<bool>("normalise");
        QTest::newRow("fast, one clip") << MODE_FAST << false << QStringList{"1280x720"} << false;
        QTest::newRow("fast, one unknown size") << MODE_FAST << false << QStringList{"-"} << false;
        QTest::newRow("fast, forced") << MODE_FAST << true << QStringList{"1280x720"} << true;
        QTest::newRow("encode, one clip") << MODE_ENCODE << false << QStringList{"1280x720"} << true;
        QTest::newRow("fast, two same size") << MODE_FAST << false << QStringList{"1280x720", "1280x720"} << true;
        QTest::newRow("unknown mode text, one clip") << "Mode X" << false << QStringList{"1280x720"} << false;
    }
    void normalising_path_is_chosen()
    {
        QFETCH(QString, mode);
        QFETCH(bool, force);
        QFETCH(QStringList, resolutions);
        QFETCH(bool, normalise);
        JoinCommandOptions o = base_options();
        o.mode_proses = mode;
        o.force_normalize = force;
        o.videos.clear();
        for (int i = 0; i < resolutions.size(); ++i)
            o.videos << video(QStringLiteral("/m/%1.mp4").arg(i), 5, resolutions[i]);
        const QStringList args = build_ffmpeg_command(o).main;
        // The planners weigh and check a join by the same decision the builder takes.
        if (!force)
            QCOMPARE(join_reencodes(o.videos, mode), normalise);
        QCOMPARE(args.contains("-filter_complex"), normalise);
        QCOMPARE(args.contains("concat"), !normalise);
        if (!normalise)
            QCOMPARE(args.mid(1), (QStringList{"-y", "-f", "concat", "-safe", "0", "-i",
                                               "/tmp/app/temp/video_list.txt", "-c", "copy", "/out/hasil.mp4"}));
    }

    void encoder_arguments_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("x264 high") << "libx264" << "High Quality" << QStringList{"-c:v", "libx264", "-preset", "medium", "-crf", "20"};
        QTest::newRow("x264 balanced") << "libx264" << "Balanced" << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "22"};
        QTest::newRow("x264 small") << "libx264" << "Small Size" << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "24"};
        QTest::newRow("empty means x264") << "" << "Small Size" << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "24"};
        QTest::newRow("nvenc high") << "h264_nvenc" << "High Quality" << QStringList{"-c:v", "h264_nvenc", "-preset", "slow", "-cq", "18", "-pix_fmt", "yuv420p"};
        QTest::newRow("nvenc balanced") << "h264_nvenc" << "Balanced" << QStringList{"-c:v", "h264_nvenc", "-preset", "medium", "-cq", "22", "-pix_fmt", "yuv420p"};
        QTest::newRow("nvenc small") << "h264_nvenc" << "Small Size" << QStringList{"-c:v", "h264_nvenc", "-preset", "fast", "-cq", "26", "-pix_fmt", "yuv420p"};
        QTest::newRow("qsv high") << "h264_qsv" << "High Quality" << QStringList{"-c:v", "h264_qsv", "-preset", "medium", "-global_quality", "18", "-pix_fmt", "yuv420p"};
        QTest::newRow("qsv balanced") << "h264_qsv" << "Balanced" << QStringList{"-c:v", "h264_qsv", "-preset", "fast", "-global_quality", "23", "-pix_fmt", "yuv420p"};
        QTest::newRow("qsv small") << "h264_qsv" << "Small Size" << QStringList{"-c:v", "h264_qsv", "-preset", "veryfast", "-global_quality", "28", "-pix_fmt", "yuv420p"};
        QTest::newRow("amf high") << "h264_amf" << "High Quality" << QStringList{"-c:v", "h264_amf", "-quality", "quality", "-rc", "cqp", "-qp_i", "18", "-qp_p", "18", "-pix_fmt", "yuv420p"};
        QTest::newRow("amf balanced") << "h264_amf" << "Balanced" << QStringList{"-c:v", "h264_amf", "-quality", "balanced", "-rc", "cqp", "-qp_i", "22", "-qp_p", "22", "-pix_fmt", "yuv420p"};
        QTest::newRow("amf small") << "h264_amf" << "Small Size" << QStringList{"-c:v", "h264_amf", "-quality", "speed", "-rc", "cqp", "-qp_i", "26", "-qp_p", "26", "-pix_fmt", "yuv420p"};
        QTest::newRow("other name") << "libx265" << "High Quality" << QStringList{"-c:v", "libx265", "-preset", "slow", "-cq", "18", "-pix_fmt", "yuv420p"};
        QTest::newRow("unknown tier as balanced") << "h264_qsv" << "Ultra" << QStringList{"-c:v", "h264_qsv", "-preset", "fast", "-global_quality", "23", "-pix_fmt", "yuv420p"};
    }
    void encoder_arguments()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, tier);
        QFETCH(QStringList, expected);
        JoinCommandOptions o = base_options();
        o.mode_proses = MODE_ENCODE;
        o.encoder = encoder;
        o.quality = tier;
        const QStringList args = build_ffmpeg_command(o).main;
        const int from = args.indexOf("-c:v");
        const int to = args.indexOf("-movflags");
        QVERIFY(from > 0 && to > from);
        QCOMPARE(args.mid(from, to - from), expected);
        // The canvas follows the tier, whatever the encoder.
        const ScaleSpec s = quality_scale_spec(tier);
        QVERIFY(arg_after(args, "-filter_complex")
                    .startsWith("[0:v]" + multi_video_scale_filter(s.width, s.height, s.fps) + ","));
    }

    void volume_factors_data()
    {
        QTest::addColumn<int>("volume_baru");
        QTest::addColumn<int>("backsound_volume");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("bg");
        QTest::newRow("defaults") << 100 << 30 << "1.0" << "0.3";
        QTest::newRow("above the limits") << 250 << 200 << "2.0" << "1.5";
        QTest::newRow("zero") << 0 << 0 << "0.0" << "0.0";
        QTest::newRow("below zero") << -20 << -1 << "0.0" << "0.0";
        QTest::newRow("fractions") << 125 << 7 << "1.25" << "0.07";
    }
    void volume_factors()
    {
        QFETCH(int, volume_baru);
        QFETCH(int, backsound_volume);
        QFETCH(QString, main);
        QFETCH(QString, bg);
        JoinCommandOptions o = base_options();
        o.audios = {audio("/music/a.mp3", 5)};
        o.replace_audio = true;
        o.backsound_path = QString("/tmp/app/temp/combined_backsound.m4a");
        o.volume_baru = volume_baru;
        o.backsound_volume = backsound_volume;
        for (const QString &mode : {MODE_FAST, MODE_ENCODE}) {
            o.mode_proses = mode;
            const QString graph = arg_after(build_ffmpeg_command(o).main, "-filter_complex");
            QVERIFY2(graph.contains(",volume=" + main + "[amain]"), qPrintable(graph));
            QVERIFY2(graph.contains(",volume=" + bg + "[abs]"), qPrintable(graph));
        }
    }

    // Sound of the normalising path with two inputs: which extra chains, which label.
    void normalising_sound_cases_data()
    {
        QTest::addColumn<bool>("replace_audio");
        QTest::addColumn<bool>("with_tracks");
        QTest::addColumn<bool>("with_backsound");
        QTest::addColumn<QStringList>("extra_inputs");
        QTest::addColumn<QString>("tail");   // chains after the join chain ("" = none)
        QTest::addColumn<QStringList>("sound_args");
        const QString joined = "/tmp/app/temp/combined_audio.m4a";
        const QString bs = "/tmp/bs.m4a";
        const QStringList aac{"-c:a", "aac", "-b:a", "192k"};
        const QString mix_tail = "amix=inputs=2:duration=first:dropout_transition=2," + NORM + "[aout]";
        QTest::newRow("tracks and music")
            << true << true << true
            << QStringList{"-stream_loop", "-1", "-i", joined, "-stream_loop", "-1", "-i", bs}
            << "[2:a]" + NORM + ",volume=1.0[amain];[3:a]" + NORM + ",volume=0.3[abs];[amain][abs]" + mix_tail
            << QStringList{"-map", "[aout]"} + aac;
        QTest::newRow("tracks only")
            << true << true << false << QStringList{"-stream_loop", "-1", "-i", joined}
            << "[2:a]" + NORM + ",volume=1.0[aout]" << QStringList{"-map", "[aout]"} + aac;
        QTest::newRow("music over the clips' sound")
            << false << false << true << QStringList{"-stream_loop", "-1", "-i", bs}
            << "[acat]volume=1.0[avid];[2:a]" + NORM + ",volume=0.3[abs];[avid][abs]" + mix_tail
            << QStringList{"-map", "[aout]"} + aac;
        QTest::newRow("music, clips' sound replaced, no tracks")
            << true << false << true << QStringList{"-stream_loop", "-1", "-i", bs}
            << "[2:a]" + NORM + ",volume=0.3[aout]" << QStringList{"-map", "[aout]"} + aac;
        QTest::newRow("clips' sound only") << false << false << false << QStringList{} << QString()
                                           << QStringList{"-map", "[acat]"} + aac;
        QTest::newRow("replaced by nothing") << true << false << false << QStringList{} << QString()
                                             << QStringList{"-an"};
    }
    void normalising_sound_cases()
    {
        QFETCH(bool, replace_audio);
        QFETCH(bool, with_tracks);
        QFETCH(bool, with_backsound);
        QFETCH(QStringList, extra_inputs);
        QFETCH(QString, tail);
        QFETCH(QStringList, sound_args);
        JoinCommandOptions o = base_options();
        o.mode_proses = MODE_ENCODE;
        o.videos = {video("/m/a.mp4", 2, "640x360", true), video("/m/b.mp4", 3, "640x360", false)};
        o.replace_audio = replace_audio;
        o.mute_audio_asli = true;  // plays no part in this path
        if (with_tracks)
            o.audios = {audio("/music/1.mp3", 3), audio("/music/2.mp3", 4)};
        if (with_backsound)
            o.backsound_path = QString("/tmp/bs.m4a");
        const FfmpegCommandResult built = build_ffmpeg_command(o);
        QCOMPARE(built.audio_join.has_value(), with_tracks);
        const QStringList args = built.main;
        QCOMPARE(args.mid(4, 4), (QStringList{"-i", "/m/a.mp4", "-i", "/m/b.mp4"}));
        QCOMPARE(args.mid(8, extra_inputs.size()), extra_inputs);

        const QString graph = arg_after(args, "-filter_complex");
        QStringList chains = graph.split(';');
        const QString join = replace_audio ? "[v0][v1]concat=n=2:v=1:a=0[vcat]"
                                           : "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vcat][acat]";
        const int join_at = chains.indexOf(join);
        QVERIFY2(join_at > 0, qPrintable(graph));
        QCOMPARE(chains.mid(join_at + 1).join(';'), tail);
        // Each clip keeps its sound only while the tracks do not replace it.
        QCOMPARE(graph.contains("[0:a]"), !replace_audio);
        QCOMPARE(graph.contains("anullsrc"), !replace_audio);

        const int map_at = args.indexOf("[vcat]");
        QCOMPARE(args[map_at - 1], QStringLiteral("-map"));
        QCOMPARE(args.mid(map_at + 1, sound_args.size()), sound_args);
        QCOMPARE(args[map_at + 1 + sound_args.size()], QStringLiteral("-c:v"));
    }

    void concat_demuxer_sound_cases_data()
    {
        QTest::addColumn<bool>("with_tracks");
        QTest::addColumn<bool>("with_backsound");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QStringList>("expected");  // between the list input and "-t"
        const QString joined = "/tmp/app/temp/combined_audio.m4a";
        const QString bs = "/tmp/bs.m4a";
        const QString mix_tail = "amix=inputs=2:duration=first:dropout_transition=2," + NORM + "[aout]";
        const QStringList maps{"-map", "0:v:0", "-map", "[aout]", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k"};
        QTest::newRow("tracks and music")
            << true << true << true
            << QStringList{"-stream_loop", "-1", "-i", joined, "-stream_loop", "-1", "-i", bs, "-filter_complex",
                           "[1:a]" + NORM + ",volume=1.0[amain];[2:a]" + NORM + ",volume=0.3[abs];[amain][abs]" + mix_tail}
                   + maps;
        QTest::newRow("tracks only")
            << true << false << true
            << QStringList{"-stream_loop", "-1", "-i", joined, "-filter_complex", "[1:a]" + NORM + ",volume=1.0[aout]"}
                   + maps;
        QTest::newRow("music only")
            << false << true << true
            << QStringList{"-stream_loop", "-1", "-i", bs, "-filter_complex",
                           "[0:a]" + NORM + ",volume=1.0[avid];[1:a]" + NORM + ",volume=0.3[abs];[avid][abs]" + mix_tail}
                   + maps;
        QTest::newRow("neither, muted") << false << false << true << QStringList{"-map", "0:v:0", "-c:v", "copy"};
        QTest::newRow("neither") << false << false << false << QStringList{"-c", "copy"};
    }
    void concat_demuxer_sound_cases()
    {
        QFETCH(bool, with_tracks);
        QFETCH(bool, with_backsound);
        QFETCH(bool, mute);
        QFETCH(QStringList, expected);
        JoinCommandOptions o = base_options();
        o.replace_audio = with_tracks;
        o.mute_audio_asli = mute;
        o.target_duration = 12;
        if (with_tracks)
            o.audios = {audio("/music/1.mp3", 3)};
        if (with_backsound)
            o.backsound_path = QString("/tmp/bs.m4a");
        const FfmpegCommandResult built = build_ffmpeg_command(o);
        QCOMPARE(built.audio_join.has_value(), with_tracks);
        const QStringList args = built.main;
        QCOMPARE(args.mid(0, 8), (QStringList{"/opt/ff/ffmpeg", "-y", "-f", "concat", "-safe", "0", "-i",
                                              "/tmp/app/temp/video_list.txt"}));
        QCOMPARE(args.mid(8, args.size() - 11), expected);
        QCOMPARE(args.mid(args.size() - 3), (QStringList{"-t", "12.0", "/out/hasil.mp4"}));
        QVERIFY(!args.contains("-movflags"));
    }

    void no_audio_join_without_tracks_or_replacement()
    {
        JoinCommandOptions o = base_options();
        o.audios = {audio("/music/1.mp3", 3)};
        o.replace_audio = false;  // tracks listed but not replacing: no join command
        FfmpegCommandResult r = build_ffmpeg_command(o);
        QVERIFY(!r.audio_join);
        QCOMPARE(r.commands().size(), 1);
        QVERIFY(r.temp_files.isEmpty());
        o.audios.clear();
        o.replace_audio = true;
        r = build_ffmpeg_command(o);
        QVERIFY(!r.audio_join);
        QCOMPARE(r.commands().size(), 1);
        QVERIFY(r.temp_files.isEmpty());
    }

    void target_and_output_name_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("mkv gets .mp4") << 0.0 << "hasil.mkv" << QStringList{"hasil.mkv.mp4"};
        QTest::newRow("upper-case MP4 kept") << -3.0 << "HASIL.MP4" << QStringList{"HASIL.MP4"};
        QTest::newRow("no suffix") << 185.43200000000002 << "D:/out/hasil" << QStringList{"-t", "185.43200000000002", "D:/out/hasil.mp4"};
        QTest::newRow("tiny target") << 0.5 << "x.Mp4" << QStringList{"-t", "0.5", "x.Mp4"};
    }
    void target_and_output_name()
    {
        QFETCH(double, target);
        QFETCH(QString, output);
        QFETCH(QStringList, tail);
        JoinCommandOptions o = base_options();
        o.target_duration = target;
        o.output_path = output;
        for (const QString &mode : {MODE_FAST, MODE_ENCODE}) {
            o.mode_proses = mode;
            const QStringList args = build_ffmpeg_command(o).main;
            QCOMPARE(args.mid(args.size() - tail.size()), tail);
            QCOMPARE(args.contains("-t"), target > 0);
        }
    }

    // Inputs are matched to records as Windows matches paths; each repeat of a clip is its own input.
    void records_matched_like_windows_paths()
    {
        JoinCommandOptions o = base_options();
        o.mode_proses = MODE_ENCODE;
        o.videos = {video("C:\\Media\\Clip One.MP4", 7.25, "1280x720", false),
                    video("media/zero.mp4", 0, "1280x720", true)};
        o.video_paths = QStringList{"c:/media/clip one.mp4", "./media/sub/../ZERO.mp4", "C:/Media/Clip One.MP4",
                                    "/elsewhere/unknown.mp4"};
        const QStringList args = build_ffmpeg_command(o).main;
        QCOMPARE(args.mid(4, 8), (QStringList{"-i", "c:/media/clip one.mp4", "-i", "./media/sub/../ZERO.mp4", "-i",
                                              "C:/Media/Clip One.MP4", "-i", "/elsewhere/unknown.mp4"}));
        const QStringList chains = arg_after(args, "-filter_complex").split(';');
        QCOMPARE(chains.size(), 9);
        QCOMPARE(chains[0], "[0:v]" + CANVAS_720 + ",trim=0:7.250,setpts=PTS-STARTPTS[v0]");
        QCOMPARE(chains[1], QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=44100,atrim=0:7.250,"
                                           "asetpts=PTS-STARTPTS[a0]"));
        // A probe that gave no length still gets a cut the filters accept.
        QCOMPARE(chains[2], "[1:v]" + CANVAS_720 + ",trim=0:0.050,setpts=PTS-STARTPTS[v1]");
        QCOMPARE(chains[3], "[1:a]" + NORM + ",apad=whole_dur=0.050,atrim=0:0.050,asetpts=PTS-STARTPTS[a1]");
        QVERIFY(chains[4].endsWith("trim=0:7.250,setpts=PTS-STARTPTS[v2]"));
        QVERIFY(chains[5].startsWith("anullsrc"));
        // No record: one second, sound assumed.
        QCOMPARE(chains[6], "[3:v]" + CANVAS_720 + ",trim=0:1.000,setpts=PTS-STARTPTS[v3]");
        QCOMPARE(chains[7], "[3:a]" + NORM + ",apad=whole_dur=1.000,atrim=0:1.000,asetpts=PTS-STARTPTS[a3]");
        QCOMPARE(chains[8], QStringLiteral("[v0][a0][v1][a1][v2][a2][v3][a3]concat=n=4:v=1:a=1[vcat][acat]"));
    }

    void empty_video_paths_fall_back_to_records()
    {
        JoinCommandOptions o = base_options();
        o.mode_proses = MODE_ENCODE;
        o.videos = {video("/m/a.mp4", 2), video("/m/b.mp4", 3)};
        o.video_paths = QStringList{};
        const QStringList args = build_ffmpeg_command(o).main;
        QCOMPARE(args.mid(4, 4), (QStringList{"-i", "/m/a.mp4", "-i", "/m/b.mp4"}));
    }

    void concat_list_quoting_and_layout()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString list = dir.filePath("list.txt");
        {
            QFile f(list);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content that is longer than the new one\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
        }
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString base = QDir::currentPath();
        write_concat_list({"/video/It's here.mp4", "sub/./x/../Lagu ü — 1.mp3", "/a\\b\\c.mp4", "''.mp4"}, list);
        QDir::setCurrent(cwd);
        const QByteArray bytes = [&] {
            QFile f(list);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes),
                 QStringLiteral("file '/video/It'\\''s here.mp4'\n"
                                "file '%1/sub/Lagu ü — 1.mp3'\n"
                                "file '/a/b/c.mp4'\n"
                                "file '%1/'\\'''\\''.mp4'")
                     .arg(base));

        write_concat_list({}, list);
        QCOMPARE(QFileInfo(list).size(), 0);
    }

    void concat_list_refuses_line_breaks_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("line feed") << "/v/a.mp4'\nfile '/etc/passwd.mp4";
        QTest::newRow("carriage return") << "/v/b\r.mp4";
    }
    void concat_list_refuses_line_breaks()
    {
        QFETCH(QString, bad);
        QTemporaryDir dir;
        const QString fresh = dir.filePath("fresh.txt");
        const QString existing = dir.filePath("existing.txt");
        write_concat_list({"/v/ok.mp4"}, existing);
        for (const QString &list : {fresh, existing}) {
            try {
                write_concat_list({"/v/first.mp4", bad}, list);
                QFAIL("no error");
            } catch (const UserError &e) {
                QCOMPARE(e.text(), "Nama file tidak boleh berisi baris baru: " + QFileInfo(bad).fileName());
            }
        }
        QVERIFY(!QFileInfo::exists(fresh));
        QCOMPARE(read_file(existing), QStringLiteral("file '/v/ok.mp4'"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"existing.txt"});
    }

    void concat_list_write_failure_is_reported()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath("no-such-folder/list.txt");
        QVERIFY_EXCEPTION_THROWN(write_concat_list({"/v/a.mp4"}, list), UserError);
        QVERIFY(!QFileInfo::exists(list));
    }
};

QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "tst_command_builder.moc"
