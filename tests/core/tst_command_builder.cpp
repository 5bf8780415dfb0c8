/*
 * Checks, argument by argument, the FFmpeg command lines and list files that the builder makes for
 * joining clips, and the small text parsers and number formatters they lean on. Most cases start
 * from base_options(), change a few fields, call build_ffmpeg_command() and compare the returned
 * commands, list entries and temp paths with literal expectations; no FFmpeg process is started. A
 * plain join comes back as one main command. Other joins add commands that must run before it: one
 * per distinct clip, a joined sound track, a sound block or two sound parts. The concat list tests
 * are the ones that write to disk, in temporary folders.
 */
#include <QtTest>

#include "media_records.h"

#include "core/plans/command_builder.h"
#include "core/base/number_format.h"
#include "core/base/user_error.h"

namespace {

using test_records::audio;
using test_records::video;

// Shared by the expected graphs of replacement tracks and background music, so a change to the
// builder's normalising chain is mirrored here once. It must stay above MIX_TAIL: globals in one
// source file are initialised in order, and MIX_TAIL is built from this string.
const QString NORM = QStringLiteral(
    "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100");
// The canvas of the Balanced tier, 1280x720 at 30 fps. The clip is shrunk or enlarged until it
// fits with its own shape kept, then padded evenly: a 640x640 clip becomes 720x720 with 280 pixels
// added on the left and on the right.
const QString CANVAS_720 = QStringLiteral(
    "fps=30,scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
    "setsar=1,format=yuv420p");
// Two sounds added at the volumes set, only a peak that would clip brought down.
const QString MIX_TAIL = "amix=inputs=2:duration=first:normalize=0,alimiter=limit=0.97:level=0:latency=1," + NORM
                         + "[aout]";
// Both an output and an input in these tests: build_audio_join_command() is told to write here,
// and the main command then reads the same path back as a looped sound input.
const QString JOINED = QStringLiteral("/tmp/app/temp/combined_audio.flac");

// The simplest join: one clip, Fast mode, no target length, no tracks and no music, which builds
// to a single stream copy. Tests switch on one feature at a time from here, so a changed default
// shifts the expected arguments of many of them.
JoinCommandOptions base_options()
{
    JoinCommandOptions o;
    o.ffmpeg_path = "/opt/ff/ffmpeg";
    o.video_list_path = "/tmp/app/temp/video_list.txt";
    o.temp_dir = "/tmp/app/temp";
    o.videos = {video("/media/a.mp4", 10.5)};
    o.output_path = "/out/hasil.mp4";
    o.mode_proses = ProcessMode::Fast;
    o.encoder = "libx264";
    o.quality = JoinQuality::Balanced;
    return o;
}

// Gives the argument after the first occurrence of the flag. A flag that is absent or stands last
// gives an empty string instead of an index past the end, so a failed lookup shows up as a failed
// comparison and not as a crash.
QString arg_after(const QStringList &args, const QString &flag)
{
    const int i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// The marker text keeps a file that cannot be opened apart from one that exists but is empty; both
// would otherwise read as an empty string.
QString read_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once per row and reads
// its values with QFETCH by column name, so the column names and types must agree on both sides.
class TestCommandBuilder : public QObject {
    Q_OBJECT
private slots:
    // Pins the exact wording of the mode and quality texts. The tier rows further down spell the
    // quality texts out as literals, so a reworded constant has to be changed there as well; a
    // text that matches no tier counts as Balanced.
    void vocabulary_texts()
    {
        QCOMPARE(MODE_FAST, QStringLiteral("Mode Cepat / Tanpa Encoder"));
        QCOMPARE(MODE_ENCODE, QStringLiteral("Mode Lambat / Encoder VGA"));
        QCOMPARE(QUALITY_SMALL, QStringLiteral("Small Size"));
        QCOMPARE(QUALITY_BALANCED, QStringLiteral("Balanced"));
        QCOMPARE(QUALITY_HIGH, QStringLiteral("High Quality"));
    }

    // Only the minutes and seconds are bounded; hours may run past 24. 100:00:00 gives 100 * 3600
    // = 360000, and 1:02:03 gives 3600 + 120 + 3 = 3723. Blanks and a plus sign are accepted
    // inside a part, and minus zero is simply zero.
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

    // Three kinds of failure are told apart. A wrong number of parts gives the format message, a
    // part that is not a whole number gives a conversion error, and numbers outside their range
    // give the invalid message. 1::00 does have three parts, so it fails on the empty one and not
    // on the format.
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
        // 999999999 hours converts well as a number, but times 3600 it is about 3.6e12 seconds,
        // far above the 2147483647 a 32-bit int can hold. It must be refused as invalid instead of
        // wrapping round. The 20-digit row below already fails at conversion.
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
            // Reached only when the parser returns normally, so a text that is wrongly accepted
            // fails its row instead of passing unnoticed.
            QFAIL("no error");
        } catch (const UserError &e) {
            // The wording of a conversion error is left open: it must be present and differ from
            // the two fixed messages, which shows that the right kind of failure was reported.
            if (message.isEmpty()) {
                QVERIFY(!e.text().isEmpty());
                QVERIFY(e.text() != QStringLiteral("Format durasi harus HH:MM:SS"));
                QVERIFY(e.text() != QStringLiteral("Durasi tidak valid"));
            } else {
                QCOMPARE(e.text(), message);
            }
        }
    }

    // A resolution is valid only with exactly two whole numbers above zero around an x of either
    // case. The width and height of the refused rows are fillers that the test does not read.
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
        // The size may be read only when there is one; going through the empty optional in a
        // refused row would be undefined behaviour.
        if (valid) {
            QFETCH(int, width);
            QFETCH(int, height);
            QCOMPARE(size->first, width);
            QCOMPARE(size->second, height);
        }
    }

    // A text that matches no tier exactly falls back to Balanced, 1280x720 at 30 fps. The match is
    // case sensitive: "balanced" in small letters gets the same numbers, but by way of that
    // fallback. Small is the one tier at 24 fps.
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
        const ScaleSpec s = quality_scale_spec(join_quality_for_text(tier));
        QCOMPARE(s.width, width);
        QCOMPARE(s.height, height);
        QCOMPARE(s.fps, fps);
    }

    // The second size shows that width, height and frame rate all reach their places in the text,
    // width and height twice each, once for scaling and once for padding.
    void canvas_filter_text()
    {
        QCOMPARE(multi_video_scale_filter(1280, 720, 30), CANVAS_720);
        QCOMPARE(multi_video_scale_filter(854, 480, 24),
                 QStringLiteral("fps=24,scale=854:480:force_original_aspect_ratio=decrease,"
                                "pad=854:480:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p"));
    }

    // Two questions with different answers. Normalising is needed when sizes differ or one cannot
    // be read among several clips; a single clip needs none, even with an unknown size. Two clips
    // of equal size still count as unsafe to copy, because equal size alone does not prove that
    // the streams match. That 1280x720 and 1280X720 are equal shows sizes are compared as numbers
    // and not as text.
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

    // Clips join by stream copy only when every trait a copy needs is the same; the first that
    // differs is the reason the user reads.
    void stream_copy_obstacles_data()
    {
        // One clip's traits in the order the builder compares them: picture codec, size, colour
        // format, frame rate, rotation, encoder set-up, sound format. The indexes given to with()
        // below depend on this order.
        const QStringList phone{"h264/High/31", "1080/1920", "yuv420p/progressive/tv/bt709", "30/1/1/15360", "90",
                                "MD5:aa", "aac/LC/48000/2/stereo"};
        // Makes a copy of the phone traits with one entry replaced, so that each row differs from
        // its neighbour in a single trait and the message can have only one cause.
        auto with = [&](int index, const QString &value) {
            QStringList t = phone;
            t[index] = value;
            return t;
        };
        QTest::addColumn<QList<QStringList>>("traits");
        QTest::addColumn<QString>("obstacle");   // empty: joined by copy
        QTest::newRow("one clip") << QList<QStringList>{phone} << "";
        QTest::newRow("three of one phone") << QList<QStringList>{phone, phone, phone} << "";
        // An empty trait list stands for a clip whose traits were not read. It blocks the copy
        // with a general message, since there is no single trait to name.
        QTest::newRow("one not read") << QList<QStringList>{phone, {}} << "beberapa file digabung";
        QTest::newRow("other codec") << QList<QStringList>{phone, with(0, "hevc/Main/120")} << "kodek gambar berbeda";
        QTest::newRow("other size") << QList<QStringList>{phone, with(1, "720/1280")} << "ukuran gambar berbeda";
        QTest::newRow("10-bit") << QList<QStringList>{phone, with(2, "yuv420p10le/progressive/tv/bt709")}
                                << "format warna berbeda";
        QTest::newRow("variable against fixed rate") << QList<QStringList>{phone, with(3, "60/1/1/90000")}
                                                      << "frame rate berbeda";
        QTest::newRow("held the other way") << QList<QStringList>{phone, with(4, "0")} << "rotasi berbeda";
        QTest::newRow("other encoder set-up") << QList<QStringList>{phone, with(5, "MD5:bb")}
                                              << "pengaturan encoder berbeda";
        QTest::newRow("no sound in one") << QList<QStringList>{phone, with(6, "none")} << "format suara berbeda";
        // The third clip differs in sound and the fourth in size. The sound is named although size
        // comes earlier in the trait order, so clips are walked first and traits within each clip
        // second.
        QTest::newRow("first difference named") << QList<QStringList>{phone, phone, with(6, "none"), with(1, "1/1")}
                                                << "format suara berbeda";
    }
    void stream_copy_obstacles()
    {
        QFETCH(QList<QStringList>, traits);
        QFETCH(QString, obstacle);
        QList<VideoItem> videos;
        for (int i = 0; i < traits.size(); ++i) {
            // The resolution is the same for every clip, even in the row about another size, so
            // the outcome rests on copy_traits alone.
            videos << video(QStringLiteral("/m/%1.mp4").arg(i), 5, "1080x1920");
            videos.last().copy_traits = traits[i];
        }
        // No obstacle and an empty text are treated alike here. The next check ties the two
        // functions together: a join is unsafe to copy exactly when there is a reason to show.
        QCOMPARE(stream_copy_obstacle(videos).value_or(QString()), obstacle);
        QCOMPARE(videos_unsafe_for_stream_copy(videos), !obstacle.isEmpty());
    }

    // Two formats for two needs. The shortest form uses just enough digits to read back as the
    // same double, and keeps at least one decimal, as in 150.0. The other form rounds to three
    // decimals. Neither may switch to an exponent, however large or small the value is.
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
        // The double sum of 0.1 and 0.2 is not the double nearest to 0.3, so the shortest form has
        // to show all its digits, while three decimals hide the difference.
        QTest::newRow("sum noise") << 0.1 + 0.2 << "0.30000000000000004" << "0.300";
        QTest::newRow("rounds up") << 1234.5678 << "1234.5678" << "1234.568";
        QTest::newRow("huge, no exponent") << 1e20 << "100000000000000000000.0" << "100000000000000000000.000";
        QTest::newRow("tiny, no exponent") << 1e-7 << "0.0000001" << "0.000";
        // 483000 samples at 48 kHz: an exact binary tie at the third decimal goes to the even digit.
        QTest::newRow("tie to even") << 10.0625 << "10.0625" << "10.062";
        // 10.1875 lies exactly halfway between 10.187 and 10.188. The 7 is odd, so the tie goes up
        // to 8, whereas 10.0625 goes down to 10.062 because 2 is already even.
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

    // Indonesian writes a decimal comma and groups thousands with dots, so a formatter that
    // followed the default locale would give 1.234,5, which FFmpeg does not read as this number.
    void number_texts_ignore_locale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
        const QString shortest = format_shortest_decimal(1234.5);
        const QString three = format_three_decimals(1234.5);
        // The default locale belongs to the whole process. It is put back before the comparisons
        // because a failing QCOMPARE leaves the function at once and later tests would run under
        // the Indonesian one.
        QLocale::setDefault(saved);
        QCOMPARE(shortest, QStringLiteral("1234.5"));
        QCOMPARE(three, QStringLiteral("1234.500"));
    }

    // Each distinct clip onto the canvas once, with exactly its frames and as many samples; the
    // export copies the passes from the lists and cuts to the target.
    void reencoded_join_two_clips()
    {
        // The last argument of video() says whether the clip has sound: A has it and B has not. B
        // therefore needs silence of the right length, so that both the picture list and the sound
        // list get an entry per clip.
        JoinCommandOptions o = base_options();
        o.videos = {video("/media/A.mp4", 10.5, "1920x1080", true), video("/media/B.mp4", 20, "1280x720", false)};
        o.mode_proses = ProcessMode::Encode;
        o.target_duration = 65;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        // 10.5 s at 30 fps is 315 frames, and at 48 kHz it is 504000 samples. tpad and apad extend
        // picture and sound without end, and the trims after them cut to those counts. A clip
        // whose streams stop early is thus filled up with its last frame or silence, and without
        // the trims the command would not finish.
        const QStringList clip_a{
            "/opt/ff/ffmpeg", "-y", "-i", "/media/A.mp4", "-filter_complex",
            "[0:v]" + CANVAS_720 + ",tpad=stop=-1:stop_mode=clone,trim=end_frame=315,setpts=PTS-STARTPTS[v];"
            "[0:a:0]aformat=sample_fmts=fltp:channel_layouts=stereo,asetpts=PTS-STARTPTS,"
            "aresample=48000:async=1:min_hard_comp=0.001:first_pts=0,apad,atrim=end_sample=504000,"
            "asetpts=PTS-STARTPTS[a]",
            "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "22", "-bf", "0",
            "/tmp/app/temp/join_clip_1.mp4", "-map", "[a]", "-c:a", "pcm_s16le", "/tmp/app/temp/join_clip_1.wav"};
        // B's 20 s make 600 frames and 960000 samples. anullsrc is endless, so it too depends on
        // the trim to stop.
        const QStringList clip_b{
            "/opt/ff/ffmpeg", "-y", "-i", "/media/B.mp4", "-filter_complex",
            "[0:v]" + CANVAS_720 + ",tpad=stop=-1:stop_mode=clone,trim=end_frame=600,setpts=PTS-STARTPTS[v];"
            "anullsrc=channel_layout=stereo:sample_rate=48000,atrim=end_sample=960000[a]",
            "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "22", "-bf", "0",
            "/tmp/app/temp/join_clip_2.mp4", "-map", "[a]", "-c:a", "pcm_s16le", "/tmp/app/temp/join_clip_2.wav"};
        // Input 0 is the picture list and input 1 the sound list. The picture is copied, as the
        // clips already share one canvas and one encoder setting; only the sound is encoded here.
        // -t cuts three passes of 30.5 s, 91.5 s in all, down to 65 s.
        const QStringList main{"/opt/ff/ffmpeg", "-y", "-copyts", "-auto_convert", "0", "-f", "concat", "-safe", "0",
                               "-i", "/tmp/app/temp/video_list.txt", "-f", "concat", "-safe", "0", "-i",
                               "/tmp/app/temp/clip_sound_list.txt", "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy",
                               "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-t", "65.0",
                               "/out/hasil.mp4"};
        QVERIFY(!r.audio_join);
        QCOMPARE(r.clips.size(), 2);
        QCOMPARE(r.clips[0].command, clip_a);
        QCOMPARE(r.clips[1].command, clip_b);
        QCOMPARE(r.clips[1].frames, 600);
        QCOMPARE(r.main, main);
        // The order matters: main reads files that the two clip commands write, so it has to come
        // last.
        QCOMPARE(r.commands(), (FFmpegJob{clip_a, clip_b, main}));
        // 30.5 s a pass: three passes reach 65 s.
        QCOMPARE(r.round_seconds, 30.5);
        QCOMPARE(r.repeat, 3);
        const QStringList pictures{"/tmp/app/temp/join_clip_1.mp4", "/tmp/app/temp/join_clip_2.mp4"};
        const QStringList sounds{"/tmp/app/temp/join_clip_1.wav", "/tmp/app/temp/join_clip_2.wav"};
        // The repeats are written out as list entries, clip order kept within each pass. Picture
        // and sound lists must run in step, entry for entry, or the sound of one clip would play
        // over another.
        QCOMPARE(r.video_list_entries, pictures + pictures + pictures);
        QCOMPARE(r.sound_list_path, QStringLiteral("/tmp/app/temp/clip_sound_list.txt"));
        QCOMPARE(r.sound_list_entries, sounds + sounds + sounds);
        QVERIFY(!r.sound_block);
        // These are the intermediate files the builder reports for later removal, picture and
        // sound in pairs. The output file is not among them.
        QCOMPARE(r.temp_files, (QStringList{pictures[0], sounds[0], pictures[1], sounds[1]}));
    }

    // The command that writes the output stays the same however long the target: the passes
    // are lines of a list, not inputs. A long target with the clips' own sound alone encodes
    // the sequence's sound once as a block and copies it.
    void long_targets_grow_the_lists_not_the_command_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("block");
        QTest::addColumn<int>("block_count");
        QTest::newRow("half a minute") << 30.0 << 6 << false << 0;
        // 5 s a pass at 48 kHz: 240,000 samples; 8 passes make whole AAC frames, a block of
        // 40 s, listed once more than the target needs (the shifted first frame).
        QTest::newRow("ten minutes") << 600.0 << 120 << true << 16;
        // 3600 s divided by blocks of 40 s is 90, plus the extra one makes 91. In the same way
        // 36000 s gives 900 + 1 = 901.
        QTest::newRow("one hour") << 3600.0 << 720 << true << 91;
        QTest::newRow("ten hours") << 36000.0 << 7200 << true << 901;
    }
    void long_targets_grow_the_lists_not_the_command()
    {
        QFETCH(double, target);
        QFETCH(int, repeat);
        QFETCH(bool, block);
        QFETCH(int, block_count);
        JoinCommandOptions o = base_options();
        // The clips last 2 s and 3 s, so a pass is 5 s and a target of 600 s needs 120 passes.
        // base_options() asks for Fast mode, but two clips are normalised all the same, which is
        // why clip commands appear.
        o.videos = {video("/m/a.mp4", 2, "640x360", true), video("/m/b.mp4", 3, "1920x1080", true)};
        o.target_duration = target;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        QCOMPARE(r.repeat, repeat);
        // The picture list does grow with the target, two lines a pass: ten hours make 14400
        // entries, all kept out of the command line.
        QCOMPARE(r.video_list_entries.size(), 2 * repeat);
        QCOMPARE(r.sound_block.has_value(), block);
        QCOMPARE(r.block_count, block_count);
        // Adds up the arguments of all commands, with one character each for the separator. One
        // bound holds for half a minute and for ten hours alike, so any input or filter added per
        // pass would break it.
        int characters = 0;
        for (const FFmpegCommand &command : r.commands())
            for (const QString &argument : command)
                characters += argument.size() + 1;
        QVERIFY2(characters < 4000, qPrintable(QString::number(characters)));
        // Without a block the sound list repeats as often as the picture list and main encodes
        // from it, so none of the block checks below apply to this row.
        if (!block) {
            QCOMPARE(r.sound_list_entries.size(), 2 * repeat);
            return;
        }
        // The block is made from one pass of the sequence's sound and read back as one sound.
        QCOMPARE(r.sound_list_entries, (QStringList{"/tmp/app/temp/join_clip_1.wav", "/tmp/app/temp/join_clip_2.wav"}));
        QCOMPARE(r.sound_block->mid(0, 10), (QStringList{"/opt/ff/ffmpeg", "-y", "-f", "concat", "-safe", "0", "-i",
                                                         "/tmp/app/temp/clip_sound_list.txt", "-map", "0:a:0"}));
        QCOMPARE(r.sound_block->last(), QStringLiteral("/tmp/app/temp/clip_sound_block.aac"));
        QCOMPARE(r.block_path, QStringLiteral("/tmp/app/temp/clip_sound_block.aac"));
        QCOMPARE(r.block_list_path, QStringLiteral("/tmp/app/temp/clip_sound_blocks.txt"));
        // The first 11 arguments, up to and including the picture list, are skipped. The offset is
        // one AAC frame at 48 kHz, 1024 / 48000 = 0.021333 s: the block's file does not declare
        // its priming, so the sound is moved earlier by that much. 15 blocks of 40 s would then
        // end just short of 600 s, hence the sixteenth.
        QCOMPARE(r.main.mid(11), (QStringList{"-itsoffset", "-0.021333", "-f", "aac", "-i",
                                              "concatf:/tmp/app/temp/clip_sound_blocks.txt", "-map", "0:v:0", "-map",
                                              "1:a:0", "-c", "copy", "-movflags", "+faststart", "-t",
                                              format_shortest_decimal(target), "/out/hasil.mp4"}));
        // Two clip commands, the block and the export, whatever the target.
        QCOMPARE(r.commands().size(), 4);
    }

    // Every track decoded on its own, for its own decoded length but never past its stated one
    // (an MP3 states its padding, padding to it left a gap; an AAC track decodes its padding as
    // silence past the stated end); the whole held to the listed total, the export's length. Tracks of different formats follow each other
    // instead of being read as the first one's format.
    void replacement_tracks_are_decoded_one_by_one_data()
    {
        QTest::addColumn<QList<double>>("lengths");
        QTest::addColumn<QString>("whole");
        // The counts at 44.1 kHz are 222335 + 176400 + 22050 + 44100 = 464885. The joined sound is
        // padded with silence and cut to exactly that.
        QTest::newRow("lengths known") << QList<double>{5.0416, 4.0, 0.5, 1} << ",apad,atrim=end_sample=464885";
        // With one length unknown there is no total to hold the sound to, so the closing pad and
        // trim drop out. The track itself loses its own cut too and plays for as long as it
        // decodes.
        QTest::newRow("one length unknown") << QList<double>{5.0416, 4.0, 0, 1} << "";
    }
    void replacement_tracks_are_decoded_one_by_one()
    {
        QFETCH(QList<double>, lengths);
        QFETCH(QString, whole);
        const QStringList paths{"/music/song.mp3", "/music/song.m4a", "/music/raw.aac", "/music/it's.opus"};
        QList<AudioItem> tracks;
        for (int i = 0; i < paths.size(); ++i)
            tracks << audio(paths[i], lengths[i]);
        const std::optional<FFmpegCommand> cmd = build_audio_join_command("/opt/ff/ffmpeg", tracks, JOINED);
        QStringList cuts;
        // An unknown length is given as zero and gets no cut. The others are rounded to the
        // nearest sample: 5.0416 * 44100 = 222334.56 becomes 222335.
        for (double seconds : lengths)
            cuts << (seconds > 0 ? QStringLiteral(",atrim=end_sample=%1").arg(std::llround(seconds * 44100)) : QString());
        // A literal check on this test's own arithmetic, since the expected graph below is built
        // from the same cuts.
        QCOMPARE(cuts[0], QStringLiteral(",atrim=end_sample=222335"));
        const QString graph = QStringList{"[0:a]" + NORM + cuts[0] + ",asetpts=PTS-STARTPTS[a0]",
                                          "[1:a]" + NORM + cuts[1] + ",asetpts=PTS-STARTPTS[a1]",
                                          "[2:a]" + NORM + cuts[2] + ",asetpts=PTS-STARTPTS[a2]",
                                          "[3:a]" + NORM + cuts[3] + ",asetpts=PTS-STARTPTS[a3]",
                                          "[a0][a1][a2][a3]concat=n=4:v=0:a=1" + whole + "[aout]"}
                                  .join(';');
        QCOMPARE(cmd.value_or(FFmpegCommand()),
                 (FFmpegCommand{"/opt/ff/ffmpeg", "-y", "-i", paths[0], "-i", paths[1], "-i", paths[2], "-i", paths[3],
                                "-filter_complex", graph, "-map", "[aout]", "-c:a", "flac", JOINED}));
        // Without tracks there is nothing to join, and the function says so with an empty optional
        // instead of a command without inputs.
        QVERIFY(!build_audio_join_command("/opt/ff/ffmpeg", {}, JOINED));
    }

    // A track that starts with priming it does not declare (raw AAC, an MP3 without its header)
    // is cut from its first decoded sample on: the priming would be a gap where it meets the
    // track before it.
    void a_track_s_undeclared_priming_is_cut()
    {
        AudioItem raw = audio("/music/raw.aac", 3.979);
        // 0.021333 s at 44.1 kHz is 940.8 samples, rounded to 941. The 3.979 s of real sound are
        // 175474 samples, so the cut runs from 941 to 941 + 175474 = 176415, and the full length
        // is kept behind the priming.
        raw.sound_lead = 0.021333;
        const std::optional<FFmpegCommand> cmd =
            build_audio_join_command("/opt/ff/ffmpeg", {audio("/music/song.m4a", 2), raw}, JOINED);
        // The second track gets its timestamps reset before the resampler as well as after the
        // cut, so its samples are counted from the first decoded one. The total leaves the priming
        // out: 88200 + 175474 = 263674.
        const QString graph = "[0:a]" + NORM + ",atrim=end_sample=88200,asetpts=PTS-STARTPTS[a0];"
                              "[1:a]asetpts=PTS-STARTPTS," + NORM + ",atrim=start_sample=941:end_sample=176415,"
                              "asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1,apad,atrim=end_sample=263674[aout]";
        QCOMPARE(arg_after(cmd.value_or(FFmpegCommand()), "-filter_complex"), graph);
    }

    // One clip in Fast mode keeps its picture as it is, and a replacement track with a long target
    // brings in the sound parts. This is the longest chain in the fast path: join the tracks, make
    // two parts, export.
    void fast_mode_one_clip_replacement_audio_target_150()
    {
        JoinCommandOptions o = base_options();
        o.videos = {video("/media/a.mp4", 60)};
        // An explicit list of paths is used as the picture list as it stands: three passes of 60 s
        // cover the target of 150 s.
        o.video_paths = QStringList{"/media/a.mp4", "/media/a.mp4", "/media/a.mp4"};
        o.audios = {audio("/music/song.mp3", 150)};
        o.replace_audio = true;
        o.mute_audio_asli = true;
        o.target_duration = 150;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        const QStringList audio_join{
            "/opt/ff/ffmpeg", "-y", "-i", "/music/song.mp3", "-filter_complex",
            "[0:a]" + NORM + ",atrim=end_sample=6615000,asetpts=PTS-STARTPTS[a0];[a0]concat=n=1:v=0:a=1,apad,"
            "atrim=end_sample=6615000[aout]",
            "-map", "[aout]", "-c:a", "flac", JOINED};
        // From two minutes on, the sound is made ahead in two parts side by side (6,461 AAC frames
        // at 44.1 kHz, the first 55 % in the first part, which reads the sound from its start),
        // each cut from the same mixed sound; the export copies picture and parts.
        const QString part1 = "/tmp/app/temp/join_sound_part1.aac";
        const QString part2 = "/tmp/app/temp/join_sound_part2.aac";
        // Both parts open the same inputs as a one-step export would, so the sound keeps input
        // number 1 in the graph. -vn in front of the picture list leaves the picture undecoded.
        const QStringList reading{"/opt/ff/ffmpeg", "-y", "-f", "concat", "-safe", "0", "-vn", "-i",
                                  "/tmp/app/temp/video_list.txt", "-stream_loop", "-1", "-i", JOINED,
                                  "-filter_complex"};
        const QString mix = "[1:a]" + NORM + ",volume=1.0[aout];[aout]";
        // The part is encoded up to sample 3643392, which is 3558 frames of 1024, but the packet
        // filter drops every packet after number 3553. That leaves packets 0 to 3553, 3554 in all;
        // the last frames encoded serve as run-out and are thrown away.
        const QStringList sound1 = reading + QStringList{
            mix + "atrim=start_sample=0:end_sample=3643392[apart]", "-map", "[apart]", "-c:a", "aac", "-b:a", "192k",
            "-bsf:a", "noise=drop=lt(n\\,0)+gt(n\\,3553)", "-f", "adts", part1};
        // Encoding starts at frame 3508224 / 1024 = 3426, and the first 128 packets are dropped as
        // run-in, so the first one kept is 3426 + 128 = 3554, right after the last of part one.
        // Packets 128 to 3034 are 2907 frames, and 3554 + 2907 = 6461. Changing one of these
        // bounds alone leaves a gap or a repeat at the seam.
        const QStringList sound2 = reading + QStringList{
            mix + "atrim=start_sample=3508224:end_sample=6620160[apart]", "-map", "[apart]", "-c:a", "aac", "-b:a",
            "192k", "-bsf:a", "noise=drop=lt(n\\,128)+gt(n\\,3034)", "-f", "adts", part2};
        // The parts are already encoded, so everything is copied. The offset is again one AAC
        // frame, this time at 44.1 kHz: 1024 / 44100 = 0.023220 s.
        const QStringList main{
            "/opt/ff/ffmpeg", "-y", "-f", "concat", "-safe", "0", "-i", "/tmp/app/temp/video_list.txt",
            "-itsoffset", "-0.023220", "-f", "aac", "-i", "concatf:/tmp/app/temp/join_sound_parts.txt",
            "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-t", "150.0", "/out/hasil.mp4"};
        QCOMPARE(r.audio_join.value_or(QStringList()), audio_join);
        QCOMPARE(r.sound_parts, (FFmpegJob{sound1, sound2}));
        QCOMPARE(r.main, main);
        // The tracks are joined before the parts read them, and the parts made before the export.
        QCOMPARE(r.commands(), (FFmpegJob{audio_join, sound1, sound2, main}));
        QCOMPARE(r.sound_part_paths, (QStringList{part1, part2}));
        QCOMPARE(r.sound_parts_list_path, QStringLiteral("/tmp/app/temp/join_sound_parts.txt"));
        // The length of the longer first part, about 82.5 s. The two parts are made side by side,
        // so this is less than the 150 s of the whole sound.
        QCOMPARE(r.sound_parts_seconds, 3554 * 1024 / 44100.0);
        QCOMPARE(r.temp_files, (QStringList{JOINED, part1, part2}));
        QCOMPARE(r.video_list_entries, *o.video_paths);
        QVERIFY(r.clips.isEmpty());
    }

    void normalising_path_is_chosen_data()
    {
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<bool>("mjpeg");
        QTest::addColumn<QStringList>("resolutions");
        QTest::addColumn<bool>("normalise");
        QTest::newRow("fast, one clip") << ProcessMode::Fast << false << QStringList{"1280x720"} << false;
        QTest::newRow("fast, one unknown size") << ProcessMode::Fast << false << QStringList{"-"} << false;
        // Motion JPEG is the exception among single clips: Fast mode would copy it, but this codec
        // sends it down the normalising path.
        QTest::newRow("fast, one motion jpeg clip") << ProcessMode::Fast << true << QStringList{"1280x720"} << true;
        QTest::newRow("encode, one clip") << ProcessMode::Encode << false << QStringList{"1280x720"} << true;
        QTest::newRow("fast, two same size") << ProcessMode::Fast << false << QStringList{"1280x720", "1280x720"} << true;
    }
    void normalising_path_is_chosen()
    {
        QFETCH(ProcessMode, mode);
        QFETCH(bool, mjpeg);
        QFETCH(QStringList, resolutions);
        QFETCH(bool, normalise);
        JoinCommandOptions o = base_options();
        o.mode_proses = mode;
        o.videos.clear();
        for (int i = 0; i < resolutions.size(); ++i)
            o.videos << video(QStringLiteral("/m/%1.mp4").arg(i), 5, resolutions[i]);
        if (mjpeg)
            o.videos.first().video_codec = QStringLiteral("mjpeg");
        const FfmpegCommandResult built = build_ffmpeg_command(o);
        const QStringList args = built.main;
        // The planners weigh and check a join by the same decision the builder takes.
        QCOMPARE(join_reencodes(o.videos, mode), normalise);
        // Clip commands and -copyts both mark the normalising path, so they must appear or be
        // missing together, in line with join_reencodes().
        QCOMPARE(built.clips.isEmpty(), !normalise);
        QCOMPARE(args.contains("-copyts"), normalise);
        // The whole plain copy, without a target and so without -t. The question mark in 0:a:0?
        // makes the sound optional; without it FFmpeg would stop on a clip that has none.
        if (!normalise)
            QCOMPARE(args.mid(1), (QStringList{"-y", "-f", "concat", "-safe", "0", "-i", "/tmp/app/temp/video_list.txt",
                                               "-map", "0:v:0", "-map", "0:a:0?", "-c", "copy", "/out/hasil.mp4"}));
    }

    // Each encoder has its own quality switch: -crf for libx264, -cq for NVENC, -global_quality
    // for QSV, fixed -qp_i and -qp_p for AMF. Lower numbers mean better quality in all of them.
    // The x264 rows alone have no -pix_fmt.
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
        // A name the builder has no special case for is passed on unchanged, with the same preset
        // and -cq value as the NVENC row of that tier.
        QTest::newRow("other name") << "libx265" << "High Quality" << QStringList{"-c:v", "libx265", "-preset", "slow", "-cq", "18", "-pix_fmt", "yuv420p"};
        QTest::newRow("unknown tier as balanced") << "h264_qsv" << "Ultra" << QStringList{"-c:v", "h264_qsv", "-preset", "fast", "-global_quality", "23", "-pix_fmt", "yuv420p"};
    }
    void encoder_arguments()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, tier);
        QFETCH(QStringList, expected);
        JoinCommandOptions o = base_options();
        o.mode_proses = ProcessMode::Encode;
        o.encoder = encoder;
        o.quality = join_quality_for_text(tier);
        // value(0) returns an empty clip when there is none, so a builder that skips the
        // normalising path fails the position check below instead of reading past the end of the
        // list.
        const QStringList args = build_ffmpeg_command(o).clips.value(0).command;
        // The encoder's arguments are taken as the slice from -c:v up to -bf, whose length varies
        // with the encoder. This relies on -bf following them directly; an argument slipped in
        // between would show up as a mismatch.
        const int from = args.indexOf("-c:v");
        const int to = args.indexOf("-bf");
        QVERIFY(from > 0 && to > from);
        QCOMPARE(args.mid(from, to - from), expected);
        QCOMPARE(args.mid(to, 2), (QStringList{"-bf", "0"}));
        // The canvas follows the tier, whatever the encoder.
        const ScaleSpec s = quality_scale_spec(join_quality_for_text(tier));
        QVERIFY(arg_after(args, "-filter_complex")
                    .startsWith("[0:v]" + multi_video_scale_filter(s.width, s.height, s.fps) + ","));
    }

    // The percentages are divided by 100 and held within limits: the main sound between 0 and 2.0,
    // the background between 0 and 1.5. So 250 becomes 2.0, 200 becomes 1.5, and anything below
    // zero is silence.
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
        o.backsound_path = QString("/tmp/app/temp/combined_backsound.flac");
        o.volume_baru = volume_baru;
        o.backsound_volume = backsound_volume;
        // The volumes must come out the same whether the clip is copied or re-encoded. There is no
        // target here, so the sound is mixed inside the main command and its graph can be read
        // from there.
        for (const ProcessMode mode : {ProcessMode::Fast, ProcessMode::Encode}) {
            o.mode_proses = mode;
            const QString graph = arg_after(build_ffmpeg_command(o).main, "-filter_complex");
            // The comma in front and the label behind pin the whole number; looking for volume=1.0
            // alone would also accept a longer value that begins the same way.
            QVERIFY2(graph.contains(",volume=" + main + "[amain]"), qPrintable(graph));
            QVERIFY2(graph.contains(",volume=" + bg + "[abs]"), qPrintable(graph));
        }
    }

    // Sound of a re-encoded join: which inputs after the picture list, which graph, which map.
    void reencoded_sound_cases_data()
    {
        QTest::addColumn<bool>("replace_audio");
        QTest::addColumn<bool>("with_tracks");
        QTest::addColumn<bool>("with_backsound");
        QTest::addColumn<QStringList>("sound_inputs");
        QTest::addColumn<QString>("graph");   // "" = none
        QTest::addColumn<QString>("sound_map");
        const QString bs = "/tmp/bs.m4a";
        // The clips' own sound comes in as a second list. When it is present it takes input number
        // 1, and the music moves on to number 2.
        const QStringList clip_sound{"-f", "concat", "-safe", "0", "-i", "/tmp/app/temp/clip_sound_list.txt"};
        QTest::newRow("tracks and music")
            << true << true << true << QStringList{"-stream_loop", "-1", "-i", JOINED, "-stream_loop", "-1", "-i", bs}
            << "[1:a]" + NORM + ",volume=1.0[amain];[2:a]" + NORM + ",volume=0.3[abs];[amain][abs]" + MIX_TAIL
            << "[aout]";
        QTest::newRow("tracks only") << true << true << false << QStringList{"-stream_loop", "-1", "-i", JOINED}
                                     << "[1:a]" + NORM + ",volume=1.0[aout]" << "[aout]";
        QTest::newRow("music over the clips' sound")
            << false << false << true << clip_sound + QStringList{"-stream_loop", "-1", "-i", bs}
            << "[1:a]" + NORM + ",volume=1.0[avid];[2:a]" + NORM + ",volume=0.3[abs];[avid][abs]" + MIX_TAIL
            << "[aout]";
        // With the clips' sound replaced and no tracks given, the music is the only sound. It
        // becomes input 1 and goes straight to the output at 0.3, without a mixer.
        QTest::newRow("music, clips' sound replaced, no tracks")
            << true << false << true << QStringList{"-stream_loop", "-1", "-i", bs} << "[1:a]" + NORM + ",volume=0.3[aout]"
            << "[aout]";
        QTest::newRow("clips' sound only") << false << false << false << clip_sound << QString() << "1:a:0";
        // Replacing with neither tracks nor music leaves no sound at all: no sound input, no
        // graph, and -an in the export.
        QTest::newRow("replaced by nothing") << true << false << false << QStringList{} << QString() << QString();
    }
    void reencoded_sound_cases()
    {
        QFETCH(bool, replace_audio);
        QFETCH(bool, with_tracks);
        QFETCH(bool, with_backsound);
        QFETCH(QStringList, sound_inputs);
        QFETCH(QString, graph);
        QFETCH(QString, sound_map);
        JoinCommandOptions o = base_options();
        o.mode_proses = ProcessMode::Encode;
        o.videos = {video("/m/a.mp4", 2, "640x360", true), video("/m/b.mp4", 3, "640x360", false)};
        o.replace_audio = replace_audio;
        o.mute_audio_asli = true;  // plays no part in this path
        o.target_duration = 20;
        // The tracks last 7 s together, less than the target of 20 s; the looped input fills the
        // rest and -t ends the loop.
        if (with_tracks)
            o.audios = {audio("/music/1.mp3", 3), audio("/music/2.mp3", 4)};
        if (with_backsound)
            o.backsound_path = QString("/tmp/bs.m4a");
        const FfmpegCommandResult built = build_ffmpeg_command(o);
        QCOMPARE(built.audio_join.has_value(), with_tracks);
        // Each clip keeps its sound only while the tracks do not replace it.
        for (const NormalizedClip &clip : built.clips) {
            // When the clips' sound is not used, the clip commands do not produce it either, so
            // both the path and the PCM output have to be gone.
            QCOMPARE(clip.sound_path.isEmpty(), replace_audio);
            QCOMPARE(clip.command.contains("pcm_s16le"), !replace_audio);
        }
        QCOMPARE(built.sound_list_path.isEmpty(), replace_audio);
        const QStringList args = built.main;
        QCOMPARE(args.mid(11, sound_inputs.size()), sound_inputs);
        // What is left after each checked piece is carried on, so the final comparison covers the
        // tail to its last argument and nothing extra can hide in it. The first 11 arguments, up
        // to the picture list, are skipped here.
        QStringList rest = args.mid(11 + sound_inputs.size());
        if (!graph.isEmpty()) {
            QCOMPARE(rest.mid(0, 2), (QStringList{"-filter_complex", graph}));
            rest = rest.mid(2);
        }
        const QStringList sound = sound_map.isEmpty()
                                      ? QStringList{"-c:v", "copy", "-an"}
                                      : QStringList{"-map", sound_map, "-c:v", "copy", "-c:a", "aac", "-b:a", "192k"};
        QCOMPARE(rest, (QStringList{"-map", "0:v:0"} + sound
                        + QStringList{"-movflags", "+faststart", "-t", "20.0", "/out/hasil.mp4"}));
    }

    // The same choices of sound for a single copied clip. There is no separate sound list in this
    // path, so the clip's own sound is read from input 0 and the first added file is input 1.
    void concat_demuxer_sound_cases_data()
    {
        QTest::addColumn<bool>("with_tracks");
        QTest::addColumn<bool>("with_backsound");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QStringList>("expected");  // between the list input and "-t"
        const QString joined = JOINED;
        const QString bs = "/tmp/bs.m4a";
        const QString mix_tail = MIX_TAIL;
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
        // The mute flag is set in this row, yet the clip's own sound is in the mix at full volume:
        // once there is music, the flag does not change the graph. It decides between -an and a
        // plain copy in the two rows without added sound.
        QTest::newRow("music only")
            << false << true << true
            << QStringList{"-stream_loop", "-1", "-i", bs, "-filter_complex",
                           "[0:a:0]" + NORM + ",volume=1.0[avid];[1:a]" + NORM + ",volume=0.3[abs];[avid][abs]" + mix_tail}
                   + maps;
        QTest::newRow("neither, muted") << false << false << true << QStringList{"-map", "0:v:0", "-c:v", "copy", "-an"};
        // The picture and the chosen sound track only: a camera's timecode or a second language
        // is not left to FFmpeg's own pick.
        QTest::newRow("neither") << false << false << false << QStringList{"-map", "0:v:0", "-map", "0:a:0?", "-c", "copy"};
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
        // Eight leading and three trailing arguments are checked on their own, 11 together, which
        // leaves exactly the sound part in the middle.
        QCOMPARE(args.mid(8, args.size() - 11), expected);
        QCOMPARE(args.mid(args.size() - 3), (QStringList{"-t", "12.0", "/out/hasil.mp4"}));
        QVERIFY(!args.contains("-movflags"));
    }

    // A join command needs both things at once: tracks in the list and the wish to replace. Either
    // one alone leaves the single export command and no temp files to clean up.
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

    // A target of zero or below means no limit, so -t is left out altogether. The output name is
    // the last argument and keeps its spelling, whatever the case of its ending.
    void target_and_output_name_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("no target") << 0.0 << "hasil.mp4" << QStringList{"hasil.mp4"};
        QTest::newRow("negative target") << -3.0 << "HASIL.MP4" << QStringList{"HASIL.MP4"};
        // The target goes through the shortest exact form, so the digits of this double survive in
        // full and are not rounded to 185.432.
        QTest::newRow("long target") << 185.43200000000002 << "D:/out/hasil.mp4" << QStringList{"-t", "185.43200000000002", "D:/out/hasil.mp4"};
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
        // Both paths build their tail separately from the rest of the command, so each row is run
        // through the copy and the re-encode.
        for (const ProcessMode mode : {ProcessMode::Fast, ProcessMode::Encode}) {
            o.mode_proses = mode;
            const QStringList args = build_ffmpeg_command(o).main;
            QCOMPARE(args.mid(args.size() - tail.size()), tail);
            QCOMPARE(args.contains("-t"), target > 0);
        }
    }

    // A clip listed twice is brought onto the canvas once (paths compared as Windows compares
    // them); a clip of unknown length still gets one frame.
    void each_distinct_clip_is_normalised_once()
    {
        JoinCommandOptions o = base_options();
        o.mode_proses = ProcessMode::Encode;
        // The first and third paths differ in case and in the direction of the slashes but name
        // one file on Windows, so they share a single clip command. The second has a length of
        // zero, which stands for unknown.
        o.videos = {video("C:\\Media\\Clip One.MP4", 7.25, "1280x720", false), video("media/zero.mp4", 0, "1280x720", true),
                    video("c:/media/clip one.mp4", 7.25, "1280x720", false)};
        o.target_duration = 14.6;
        const FfmpegCommandResult r = build_ffmpeg_command(o);
        QCOMPARE(r.clips.size(), 2);
        // The spelling seen first is kept as the source; the normalised form serves for comparing.
        QCOMPARE(r.clips[0].source, QStringLiteral("C:\\Media\\Clip One.MP4"));
        // 7.25 s at 30 fps is 217.5 frames, rounded up to 218.
        QCOMPARE(r.clips[0].frames, 218);
        QCOMPARE(r.clips[1].frames, 1);
        QVERIFY(r.clips[1].command.join(' ').contains("trim=end_frame=1,"));
        // One frame at 30 fps lasts 48000 / 30 = 1600 samples, so the sound of the unknown clip
        // matches its single picture.
        QVERIFY(r.clips[1].command.join(' ').contains("atrim=end_sample=1600,"));
        // One pass: 437 frames, 14.5667 s; two passes reach 14.6 s.
        QCOMPARE(r.repeat, 2);
        const QString one = "/tmp/app/temp/join_clip_1.mp4";
        const QString two = "/tmp/app/temp/join_clip_2.mp4";
        // Sharing a clip saves work but not list entries: the first clip still plays twice in each
        // pass, in its original places.
        QCOMPARE(r.video_list_entries, (QStringList{one, two, one, one, two, one}));
    }

    // Covers the list file as FFmpeg's concat demuxer reads it: one quoted file line per entry,
    // absolute cleaned paths, UTF-8 without a byte order mark, and no line break after the last
    // entry.
    void concat_list_quoting_and_layout()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString list = dir.filePath("list.txt");
        {
            QFile f(list);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The old content is longer than the new, so a writer that did not cut the file off
            // would leave remains behind the last entry.
            f.write("old content that is longer than the new one\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
        }
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Read back from Qt instead of using dir.path(), because the system may report the folder
        // under another name when the temporary path runs through a link.
        const QString base = QDir::currentPath();
        // The second entry is relative and holds a dot and a step back, so it must come out as
        // base plus sub/Lagu ü — 1.mp3. The last entry begins with two quotes, the densest case
        // for the escaping.
        write_concat_list({"/video/It's here.mp4", "sub/./x/../Lagu ü — 1.mp3", "/a\\b\\c.mp4", "''.mp4"}, list);
        // The working folder is process-wide, so it goes back before anything is compared. It also
        // has to be left before the temporary folder is removed, which Windows refuses for a
        // folder still in use as the current one.
        QDir::setCurrent(cwd);
        const QByteArray bytes = [&] {
            QFile f(list);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // A backslash separates folders on Windows only; elsewhere it is part of the name, and
        // FFmpeg reads it literally inside the quotes.
#ifdef Q_OS_WIN
        const QString backslashed = QStringLiteral("file '/a/b/c.mp4'\n");
#else
        const QString backslashed = QStringLiteral("file '/a\\b\\c.mp4'\n");
#endif
        // Nothing can be escaped inside single quotes, so a quote in a name closes the quoted
        // text, adds an escaped quote and opens it again. It's becomes It'\''s, and two quotes in
        // a row become that sequence twice.
        QCOMPARE(QString::fromUtf8(bytes),
                 QStringLiteral("file '/video/It'\\''s here.mp4'\nfile '%1/sub/Lagu ü — 1.mp3'\n").arg(base)
                     + backslashed + QStringLiteral("file '%1/'\\'''\\''.mp4'").arg(base));

        // An empty list is no error: it empties the file that was there before.
        write_concat_list({}, list);
        QCOMPARE(QFileInfo(list).size(), 0);
    }

    void concat_list_refuses_line_breaks_data()
    {
        QTest::addColumn<QString>("bad");
        // Each line of the list is one entry. Left in, this line feed would end the entry early
        // and turn the rest of the name into a second file line; quoting does not prevent that
        // here, as the name brings its own closing quote.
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
        // The bad name comes second, after a good one, so a writer that checks names while it
        // writes would already have created or changed the file. One pass starts without a file
        // and the other with an earlier list.
        for (const QString &list : {fresh, existing}) {
            try {
                write_concat_list({"/v/first.mp4", bad}, list);
                QFAIL("no error");
            } catch (const UserError &e) {
                // The message names just the part after the last slash. In the first row that is
                // passwd.mp4, so the line break itself does not reach the text.
                QCOMPARE(e.text(), "Nama file tidak boleh berisi baris baru: " + QFileInfo(bad).fileName());
            }
        }
        // A refused list leaves everything as it was: no new file, the earlier list unchanged, and
        // no half-written helper file in the folder.
        QVERIFY(!QFileInfo::exists(fresh));
        QCOMPARE(read_file(existing), QStringLiteral("file '/v/ok.mp4'"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"existing.txt"});
    }

    // The parent folder is missing and is not created on the way. The failure has to arrive as a
    // UserError, since an unnoticed one would let FFmpeg start without its list.
    void concat_list_write_failure_is_reported()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath("no-such-folder/list.txt");
        QVERIFY_EXCEPTION_THROWN(write_concat_list({"/v/a.mp4"}, list), UserError);
        QVERIFY(!QFileInfo::exists(list));
    }
};

// Runs the tests with a core application, so no display is needed. The generated .moc file has to
// be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "tst_command_builder.moc"
