/*
 * Checks the compress engine in two ways: as plain functions, comparing command lines, filters,
 * estimates and texts with values written out by hand, and end to end, running the built command
 * on short clips and probing the result. Qt Test calls a slot ending in _data first to fill a
 * table, then runs the slot of the same name once per row, where QFETCH reads the columns, so
 * names and types must match in both. Encoder availability is passed in as a value, so the GPU
 * encoders' arguments are checked without a GPU, while the end-to-end runs stay on libx264.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/plans/command_builder.h"
#include "core/plans/compress_engine.h"
#include "core/media/ffprobe_utils.h"
#include "test_media.h"

using namespace compress_engine_detail;

namespace {

// The long side is limited, whichever way the picture stands.
const QString SCALE_1080 = QStringLiteral("scale='if(gt(iw,ih),1920,-2)':'if(gt(iw,ih),-2,1080)':flags=lanczos");
// In both filters -2 means "follow the aspect ratio, rounded to an even number", which 4:2:0
// chroma needs. A 1080x1920 picture through SCALE_1080 takes the second branch: the height becomes
// 1080 and the width 607.5, rounded to 608. A square picture is not wider than high, so it is
// limited by height too. The inner quotes keep the commas of if() from being read as separators
// between filters.
const QString SCALE_720 = QStringLiteral("scale='if(gt(iw,ih),1280,-2)':'if(gt(iw,ih),-2,720)':flags=lanczos");

// Builds a status with the four known encoders present and only the named ones usable. status({})
// is thus not the same input as EncoderStatus(): the first says "checked, nothing works", the
// second holds no entries. The tables below use both.
EncoderStatus status(std::initializer_list<const char *> usable)
{
    EncoderStatus s{{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", false}};
    // operator[] inserts a missing key, so a misspelt name adds a fifth entry and leaves the
    // intended encoder at false.
    for (const char *name : usable)
        s[QString::fromLatin1(name)] = true;
    return s;
}

} // namespace

// Lets the type travel through a QVariant, which is how addColumn, the row's << and QFETCH store
// and return a column's value.
Q_DECLARE_METATYPE(EncoderStatus)

class TestCompressEngine : public QObject {
    Q_OBJECT

private slots:
    // The order of the table counts as well as its content: joining the three keys checks every
    // position in one comparison. The default key has to be one of them, as the fallback for an
    // unknown profile gives the same values as "recommended" in the tables below.
    void profile_table_texts()
    {
        QCOMPARE(PROFILES.size(), 3);
        QCOMPARE(PROFILES[0].key + PROFILES[1].key + PROFILES[2].key, QStringLiteral("highrecommendedsmall"));
        QCOMPARE(PROFILE_MAP.value("high").emoji, QStringLiteral("\U0001F3AC"));
        QCOMPARE(PROFILE_MAP.value("recommended").emoji, QStringLiteral("\u2B50"));
        QCOMPARE(PROFILE_MAP.value("small").emoji, QStringLiteral("\U0001F4E6"));
        QCOMPARE(PROFILE_MAP.value("recommended").description, QStringLiteral("Seimbang antara kualitas & ukuran"));
        QCOMPARE(DEFAULT_PROFILE_KEY, QStringLiteral("recommended"));
    }

    // The full argument list in order. FFmpeg applies options to the next file named, so
    // everything from -map onwards has to stand between the input and the output path. The
    // question mark in 0:a:0? makes the sound optional, so a silent source does not stop the run.
    // pipe:2 sends the progress report to stderr, and -nostats keeps the usual status line from
    // mixing with it.
    void worked_example_software_recommended_kept_size()
    {
        const auto [cmd, encoder] = build_compress_command("/ff/ffmpeg", "/in/a.mov", "/out/a_kompres.mp4",
                                                           "recommended", true, 1920, 1080, status({"libx264"}));
        QCOMPARE(cmd, QStringList({"/ff/ffmpeg", "-y", "-i", "/in/a.mov", "-progress", "pipe:2", "-nostats", "-map",
                                   "0:v:0", "-map", "0:a:0?", "-c:v",
                                   "libx264", "-preset", "medium", "-crf", "22", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                   "-b:a", "128k", "-movflags", "+faststart", "/out/a_kompres.mp4"}));
        // Two arguments fewer than a scaled command would have: with the size kept there is no -vf
        // and no filter text.
        QCOMPARE(cmd.size(), 26);
        QCOMPARE(encoder, QStringLiteral("libx264"));
    }

    // A 2160-high picture under "small" stops at 1080 instead of going straight down to 720. With
    // NVENC the quality is set by -cq, and -b:v 0 takes away the default target bit rate that
    // would otherwise hold it back. The filter stands between the pixel format and the sound
    // arguments.
    void worked_example_nvenc_small_4k()
    {
        const auto [cmd, encoder] = build_compress_command("/ff/ffmpeg", "/in/a.mov", "/out/b.mp4", "small", false,
                                                           3840, 2160, status({"h264_nvenc", "libx264"}));
        QCOMPARE(cmd, QStringList({"/ff/ffmpeg", "-y", "-i", "/in/a.mov", "-progress", "pipe:2", "-nostats", "-map",
                                   "0:v:0", "-map", "0:a:0?", "-c:v",
                                   "h264_nvenc", "-preset", "fast", "-cq", "28", "-b:v", "0", "-pix_fmt", "yuv420p",
                                   "-vf", SCALE_1080, "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart",
                                   "/out/b.mp4"}));
        QCOMPARE(encoder, QStringLiteral("h264_nvenc"));
    }

    // The video part (after "-nostats", before the audio arguments) for each profile and status.
    void video_arguments_by_profile_and_encoder_data()
    {
        // The columns: two that choose the arguments, the wish for a GPU, then the encoder and the
        // video arguments that must come out. Seven rows for each of the three profiles, plus one
        // for an unknown profile, make 22 runs.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<EncoderStatus>("encoders");
        QTest::addColumn<bool>("use_gpu");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QStringList>("video");

        const QStringList yuv{"-pix_fmt", "yuv420p"};
        // The expected options per profile, one list per encoder, since each has its own quality
        // switch: -crf, -cq, -global_quality, or -qp_i with -qp_p. The quality number is the same
        // across a row of the table (18, 22 or 28), while the preset names differ: "small" is
        // veryfast for x264 and QSV but fast for NVENC. AMF has no preset here and keeps
        // "balanced" throughout.
        struct Row {
            const char *profile;
            QStringList x264, nvenc, qsv, amf;
        } rows[] = {
            {"high", {"-preset", "slow", "-crf", "18"}, {"-preset", "slow", "-cq", "18", "-b:v", "0"},
             {"-preset", "medium", "-global_quality", "18"},
             {"-quality", "balanced", "-rc", "cqp", "-qp_i", "18", "-qp_p", "18"}},
            {"recommended", {"-preset", "medium", "-crf", "22"}, {"-preset", "medium", "-cq", "22", "-b:v", "0"},
             {"-preset", "fast", "-global_quality", "22"},
             {"-quality", "balanced", "-rc", "cqp", "-qp_i", "22", "-qp_p", "22"}},
            {"small", {"-preset", "veryfast", "-crf", "28"}, {"-preset", "fast", "-cq", "28", "-b:v", "0"},
             {"-preset", "veryfast", "-global_quality", "28"},
             {"-quality", "balanced", "-rc", "cqp", "-qp_i", "28", "-qp_p", "28"}},
        };
        for (const Row &r : rows) {
            const QString p = r.profile;
            // newRow copies the tag, so the temporary string behind qPrintable may end with this
            // statement. The returned QTestData takes the values in column order.
            auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(p + " / " + what)); };
            // Every encoder writes 8-bit 4:2:0, also from a 10-bit or 4:4:4 source.
            row("no status") << p << EncoderStatus() << true << "libx264"
                             << QStringList{"-c:v", "libx264"} + r.x264 + yuv;
            row("cpu only") << p << default_encoder_status() << true << "libx264"
                            << QStringList{"-c:v", "libx264"} + r.x264 + yuv;
            // libx264 is the answer even when it is itself marked unusable: it is the last resort
            // and does not depend on the status.
            row("nothing usable") << p << status({}) << true << "libx264"
                                  << QStringList{"-c:v", "libx264"} + r.x264 + yuv;
            // With several encoders usable the hardware ones go first, and NVENC before the
            // others. The next row takes NVENC and AMF away and QSV still wins over the CPU.
            row("all usable: nvenc") << p << status({"h264_nvenc", "h264_qsv", "h264_amf", "libx264"}) << true
                                     << "h264_nvenc" << QStringList{"-c:v", "h264_nvenc"} + r.nvenc + yuv;
            row("qsv and cpu: qsv") << p << status({"h264_qsv", "libx264"}) << true << "h264_qsv"
                                    << QStringList{"-c:v", "h264_qsv"} + r.qsv + yuv;
            row("amf") << p << status({"h264_amf"}) << true << "h264_amf"
                       << QStringList{"-c:v", "h264_amf"} + r.amf + yuv;
            // Turning the GPU off beats the status: NVENC is usable here and is still passed over.
            row("gpu not wanted") << p << status({"h264_nvenc", "libx264"}) << false << "libx264"
                                  << QStringList{"-c:v", "libx264"} + r.x264 + yuv;
        }
        // A key that is not in the table behaves as "recommended": preset medium and quality 22
        // here, and 128k sound in the check below. The encoder choice does not depend on the
        // profile.
        QTest::newRow("unknown profile / nvenc") << "ultra" << status({"h264_nvenc"}) << true << "h264_nvenc"
                                                 << QStringList{"-c:v", "h264_nvenc", "-preset", "medium", "-cq", "22",
                                                                "-b:v", "0", "-pix_fmt", "yuv420p"};
    }
    void video_arguments_by_profile_and_encoder()
    {
        QFETCH(QString, profile);
        QFETCH(EncoderStatus, encoders);
        QFETCH(bool, use_gpu);
        QFETCH(QString, encoder);
        QFETCH(QStringList, video);
        // The size is kept, so no -vf can appear in the part that is compared, and 1280x720 has no
        // influence on the result.
        const auto [cmd, used] =
            build_compress_command("/ff/ffmpeg", "/in/a.mp4", "/out/b.mp4", profile, true, 1280, 720, encoders, use_gpu);
        QCOMPARE(used, encoder);
        // Cuts the list at two fixed marks: the last -map value, which ends the common head, and
        // -c:a, which begins the tail. What lies between is the video part, so a change in the
        // head does not disturb these rows; the worked examples above cover it.
        const int start = cmd.indexOf("0:a:0?") + 1;
        const int end = cmd.indexOf("-c:a");
        QCOMPARE(cmd.mid(start, end - start), video);
        // The sound rate depends on the profile alone, not on the encoder. An unknown profile ends
        // in the last branch, 128k.
        const QString abr = profile == "high" ? "192k" : profile == "small" ? "96k" : "128k";
        QCOMPARE(cmd.mid(end), QStringList({"-c:a", "aac", "-b:a", abr, "-movflags", "+faststart", "/out/b.mp4"}));
    }

    // An empty filter stands for "size kept". "high" and "recommended" step in only above 1080
    // lines. "small" has two steps: above 1080 lines it goes to 1080, and from there down to just
    // above 720 lines it goes to 720. So 2560x1440 becomes 1920x1080, while 1920x1080 becomes
    // 1280x720.
    void downscale_filter_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("filter");
        QTest::newRow("1080p recommended") << 1920 << 1080 << "recommended" << QString();
        QTest::newRow("1080p small") << 1920 << 1080 << "small" << SCALE_720;
        QTest::newRow("1440p small takes 1080") << 2560 << 1440 << "small" << SCALE_1080;
        // Width and height are compared as they stand: an upright picture is limited in height.
        QTest::newRow("portrait 1080x1920 high: to 608x1080") << 1080 << 1920 << "high" << SCALE_1080;
        QTest::newRow("portrait 2160x3840 high") << 2160 << 3840 << "high" << SCALE_1080;
        QTest::newRow("portrait 1440x2560 small takes 1080") << 1440 << 2560 << "small" << SCALE_1080;
        QTest::newRow("portrait 1080x1920 small: above 1080 high") << 1080 << 1920 << "small" << SCALE_1080;
        QTest::newRow("portrait 720x1280 recommended: above 1080 high") << 720 << 1280 << "recommended" << SCALE_1080;
        QTest::newRow("portrait 608x1080 small: above 720 high") << 608 << 1080 << "small" << SCALE_720;
        QTest::newRow("portrait 608x1080 recommended") << 608 << 1080 << "recommended" << QString();
        QTest::newRow("portrait 608x1000 small: above 720 high") << 608 << 1000 << "small" << SCALE_720;
        QTest::newRow("square 1200x1200 small") << 1200 << 1200 << "small" << SCALE_1080;
        QTest::newRow("720p small") << 1280 << 720 << "small" << QString();
        QTest::newRow("4K high") << 3840 << 2160 << "high" << SCALE_1080;
        // With either side unknown there is nothing to compare, so the picture is left as it is,
        // even though the other side is over the limit.
        QTest::newRow("width unknown") << 0 << 2160 << "small" << QString();
        QTest::newRow("height unknown") << 3840 << 0 << "high" << QString();
    }
    void downscale_filter()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, profile);
        QFETCH(QString, filter);
        // Asks the filter function directly first, then looks for its result in the finished
        // command, so a filter that is chosen but not passed on is noticed.
        QCOMPARE(_scale_filter(w, h, profile), filter);
        // The command carries the same filter, and none when the size is kept.
        const auto [cmd, enc] = build_compress_command("/ff", "/i", "/o", profile, false, w, h);
        QCOMPARE(cmd.contains("-vf"), !filter.isEmpty());
        if (!filter.isEmpty())
            QCOMPARE(cmd[cmd.indexOf("-vf") + 1], filter);
        // The wish to keep the size outranks the limits: the same row with keep set has no filter,
        // whatever the function above returned.
        const auto [kept, enc2] = build_compress_command("/ff", "/i", "/o", profile, true, w, h);
        QVERIFY(!kept.contains("-vf"));
    }

    // The simple estimate takes a fixed share of the input: 65 % for "high", 40 % for
    // "recommended", 22 % for "small". Scaling multiplies that by 0.7 for a drop to 1080 and by
    // 0.55 for a drop to 720. For 100 MiB of 4K under "recommended" this gives 100 x 0.40 x 0.7 =
    // 28. MB stands for 1048576 bytes throughout.
    void size_estimate_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("mb");
        const qint64 MiB100 = 100LL * 1048576;
        QTest::newRow("high kept") << MiB100 << "high" << true << 3840 << 2160 << 65.0;
        QTest::newRow("recommended kept") << MiB100 << "recommended" << true << 3840 << 2160 << 40.0;
        QTest::newRow("small kept") << MiB100 << "small" << true << 3840 << 2160 << 22.0;
        QTest::newRow("4K recommended scaled") << MiB100 << "recommended" << false << 3840 << 2160 << 28.0;
        QTest::newRow("1440p small -> 1080") << MiB100 << "small" << false << 2560 << 1440 << 100 * 0.22 * 0.7;
        QTest::newRow("1080p small -> 720") << MiB100 << "small" << false << 1920 << 1080 << 100 * 0.22 * 0.55;
        // keep is false here, but without a picture size no drop can be worked out, so the plain
        // share of 22 remains.
        QTest::newRow("size unknown") << MiB100 << "small" << false << 0 << 0 << 22.0;
        QTest::newRow("unknown profile") << MiB100 << "ultra" << true << 0 << 0 << 40.0;
        // 65 % of 100 bytes would show as zero; the result is held at 0.1 MB or more. An input of
        // 0 bytes meets the same floor.
        QTest::newRow("tiny input") << qint64(100) << "high" << true << 0 << 0 << 0.1;
        QTest::newRow("empty input") << qint64(0) << "small" << false << 1920 << 1080 << 0.1;
    }
    void size_estimate()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, profile);
        QFETCH(bool, keep);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, mb);
        // Compared with a tolerance because products such as 100 x 0.22 x 0.55 have no exact value
        // in a double. The message prints the value found, which QVERIFY alone would not show.
        QVERIFY2(qAbs(estimate_output_size_mb(bytes, profile, keep, w, h) - mb) < 1e-9,
                 qPrintable(QString::number(estimate_output_size_mb(bytes, profile, keep, w, h))));
    }

    // Bytes are shown whole, KB with one decimal, MB and GB with two.
    void size_text_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the byte count before rounding. One byte short of a MiB is still
        // KB, and 1023.999 then rounds to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        QTest::newRow("3.25 MiB") << qint64(3407872) << "3.25 MB";
        // Exact halves go to the even digit.
        QTest::newRow("1.25 KiB") << qint64(1280) << "1.2 KB";
        QTest::newRow("1.75 KiB") << qint64(1792) << "1.8 KB";
        QTest::newRow("1.125 MiB") << qint64(1179648) << "1.12 MB";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
        // GB is the largest unit, so the number simply keeps growing: 5 x 1024 = 5120.
        QTest::newRow("5 TiB-ish") << qint64(5) * 1099511627776LL << "5120.00 GB";
    }
    void size_text()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(format_size(n), text);
    }

    // The page's estimate line: one decimal, and nothing while the input size is unknown.
    void estimate_text_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("text");
        const qint64 MiB100 = 100LL * 1048576;
        QTest::newRow("recommended") << MiB100 << "recommended" << true << 0 << 0 << "~40.0 MB";
        QTest::newRow("high") << MiB100 << "high" << true << 0 << 0 << "~65.0 MB";
        QTest::newRow("small") << MiB100 << "small" << true << 0 << 0 << "~22.0 MB";
        QTest::newRow("4K recommended scaled") << MiB100 << "recommended" << false << 3840 << 2160 << "~28.0 MB";
        QTest::newRow("4K kept") << MiB100 << "recommended" << true << 3840 << 2160 << "~40.0 MB";
        QTest::newRow("1080p small -> 720") << MiB100 << "small" << false << 1920 << 1080 << "~12.1 MB";
        QTest::newRow("size not read yet: no scaling") << MiB100 << "small" << false << 0 << 0 << "~22.0 MB";
        // 3 x 0.22 = 0.66, shown as 0.7.
        QTest::newRow("rounded to one decimal") << qint64(3 * 1048576) << "small" << true << 0 << 0 << "~0.7 MB";
        QTest::newRow("tiny input: the floor") << qint64(100) << "high" << true << 0 << 0 << "~0.1 MB";
        // Here the text differs from the number: estimate_output_size_mb answers 0.1 for an empty
        // input, but the line on the page stays blank.
        QTest::newRow("unknown size") << qint64(0) << "high" << true << 0 << 0 << QString();
    }
    void estimate_text()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, profile);
        QFETCH(bool, keep);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, text);
        QCOMPARE(compress_estimate_text(bytes, profile, keep, w, h), text);
    }

    // Once the video has been read: the picture follows the profile, the picture size and a
    // little the source's bit rate, lowering the resolution shrinks it by (pixel share)^1.5, a
    // lean source grows at most to 1.5 times its picture's rate, and sound adds the profile's
    // own bit rate. Values worked out by hand from those rules.
    void estimate_once_read_data()
    {
        // Two more columns than the table above: the length in seconds, which turns bytes into a
        // rate, and whether there is sound. Without a length the older estimate by share is used.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("text");
        const qint64 MiB = 1048576;
        // 4K to 1080p leaves a quarter of the pixels, and 0.25^1.5 = 0.125, so an eighth of the
        // picture's estimate remains. At 192 kbit/s the sound adds 192000 x 125.4 / 8 bytes, about
        // 2.9 of the 41.7 MB.
        QTest::newRow("4K high to 1080p") << 100 * MiB << "high" << false << 3840 << 2160 << 125.4 << true << "~41.7 MB";
        QTest::newRow("4K recommended to 1080p")
            << 100 * MiB << "recommended" << false << 3840 << 2160 << 125.4 << true << "~31.0 MB";
        QTest::newRow("4K small to 1080p") << 100 * MiB << "small" << false << 3840 << 2160 << 125.4 << true << "~13.7 MB";
        // The cap applies to the picture only. 128 kbit/s over 125.4 s is about 1.9 MB of sound;
        // 1.5 x (100 - 1.9) + 1.9 gives 149.0, not 150.
        QTest::newRow("4K kept, lean source grows to its cap")
            << 100 * MiB << "recommended" << true << 3840 << 2160 << 125.4 << true << "~149.0 MB";
        QTest::newRow("1080p recommended is not lowered")
            << 100 * MiB << "recommended" << false << 1920 << 1080 << 60.0 << true << "~45.0 MB";
        QTest::newRow("1080p small to 720p") << 100 * MiB << "small" << false << 1920 << 1080 << 60.0 << true << "~6.2 MB";
        // 608x1080 has 0.317 of the pixels of 1080x1920, and 0.317^1.5 is about 0.18. The lying
        // 1080p picture above keeps 4/9 of its pixels, or about 0.30 after the power, hence 6.2
        // there and 4.0 here.
        QTest::newRow("upright 1080x1920 small to 608x1080")
            << 100 * MiB << "small" << false << 1080 << 1920 << 60.0 << true << "~4.0 MB";
        QTest::newRow("unknown profile is recommended")
            << 100 * MiB << "ultra" << true << 1920 << 1080 << 60.0 << true << "~45.0 MB";
        QTest::newRow("720p with sound") << 100 * MiB << "recommended" << true << 1280 << 720 << 30.0 << true << "~13.8 MB";
        QTest::newRow("720p silent") << 100 * MiB << "recommended" << true << 1280 << 720 << 30.0 << false << "~13.3 MB";
        // No sound to set aside, so the cap is plain to see: 5 x 1.5 = 7.5.
        QTest::newRow("lean silent 1080p capped") << 5 * MiB << "recommended" << true << 1920 << 1080 << 60.0 << false
                                                  << "~7.5 MB";
        QTest::newRow("tiny input: the floor") << qint64(100) << "high" << true << 320 << 240 << 2.0 << true << "~0.1 MB";
        // Not read after all: the share of the file size.
        QTest::newRow("no length") << 100 * MiB << "small" << false << 1920 << 1080 << 0.0 << true << "~12.1 MB";
    }
    void estimate_once_read()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, profile);
        QFETCH(bool, keep);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, duration);
        QFETCH(bool, sound);
        QFETCH(QString, text);
        QCOMPARE(compress_estimate_text(bytes, profile, keep, w, h, duration, sound), text);
    }

    // The percentage is the whole part of (in - out) x 100 / in, and 0 when the file did not
    // shrink. The text follows the percentage, not the sizes: anything that comes to 0 gets the
    // neutral sentence.
    void saving_data()
    {
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("out");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        const qint64 MiB = 1048576;
        QTest::newRow("30 of 100") << 100 * MiB << 30 * MiB << 70
                                   << QStringLiteral("\U0001F389 Berhasil menghemat 70% ukuran file!");
        // A ratio through doubles gives 9.999… here.
        QTest::newRow("9 of 10") << 10 * MiB << 9 * MiB << 10
                                 << QStringLiteral("\U0001F389 Berhasil menghemat 10% ukuran file!");
        // 6 bytes saved of 1000 is 0.6 %, cut to 0, so no saving is announced although the file is
        // a little smaller.
        QTest::newRow("whole part, not rounded") << qint64(1000) << qint64(994) << 0
                                                 << QStringLiteral("\u2705 Kompres selesai.");
        QTest::newRow("1.9 % shows 1") << qint64(1000) << qint64(981) << 1
                                       << QStringLiteral("\U0001F389 Berhasil menghemat 1% ukuran file!");
        QTest::newRow("same size") << 5 * MiB << 5 * MiB << 0 << QStringLiteral("\u2705 Kompres selesai.");
        QTest::newRow("output larger") << 5 * MiB << 6 * MiB << 0 << QStringLiteral("\u2705 Kompres selesai.");
        QTest::newRow("empty output") << 5 * MiB << qint64(0) << 100
                                      << QStringLiteral("\U0001F389 Berhasil menghemat 100% ukuran file!");
        // The input size is the divisor, so 0 has to be caught before the division.
        QTest::newRow("input size unknown") << qint64(0) << 6 * MiB << 0 << QStringLiteral("\u2705 Kompres selesai.");
    }
    void saving()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, out);
        QFETCH(int, percent);
        QFETCH(QString, text);
        QCOMPARE(compress_saving_percent(in, out), percent);
        QCOMPARE(compress_saving_text(in, out), text);
    }

    // Minutes are not carried into hours: 7509 s is 125 x 60 + 9, shown as 125:09. Two digits are
    // the least width, not the most. A negative time, possible when the system clock is set back,
    // is shown as zero.
    void elapsed_text_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("seconds") << qint64(9) << "00:09";
        QTest::newRow("minute and seconds") << qint64(65) << "01:05";
        QTest::newRow("last before the hour") << qint64(3599) << "59:59";
        QTest::newRow("minutes go past 59") << qint64(3660) << "61:00";
        QTest::newRow("three-digit minutes") << qint64(7509) << "125:09";
        QTest::newRow("clock went back") << qint64(-3) << "00:00";
    }
    void elapsed_text()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(format_elapsed(seconds), text);
    }

    // ---- end to end with the real tools (software encoder) ----

    void e2e_each_profile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("out_w");
        QTest::addColumn<int>("out_h");
        // Small sources keep the run short; the larger one shows the scaling really happens.
        const QString wide = test_media::make(
            "compress_src_1600x900_1s.mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=1600x900:rate=10:duration=1", "-f", "lavfi", "-i",
             "sine=frequency=500:sample_rate=44100:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
        QTest::newRow("high, size kept") << test_media::clip_with_sound() << "high" << true << 320 << 240 << 320
                                         << 240;
        QTest::newRow("recommended") << test_media::clip_with_sound() << "recommended" << false << 320 << 240 << 320
                                     << 240;
        // 900 lines are more than 720, so "small" lowers them: the width is set to 1280 and the
        // height follows as 720.
        QTest::newRow("small, 1600x900 down to 720p") << wide << "small" << false << 1600 << 900 << 1280 << 720;

        // Sizes -1: as the probe reports them.
        const QString ten_bit = test_media::make(
            "compress_src_10bit_1s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10:duration=1", "-c:v",
                                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le"});
        QTest::newRow("10-bit source gives 8-bit 4:2:0") << ten_bit << "recommended" << true << -1 << -1 << 320 << 240;
        const QString full_chroma = test_media::make(
            "compress_src_444_1s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10:duration=1", "-c:v",
                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
        QTest::newRow("4:4:4 source gives 8-bit 4:2:0") << full_chroma << "high" << true << -1 << -1 << 320 << 240;
        // A phone stores an upright clip as landscape pixels and a quarter turn.
        const QString stored = test_media::make(
            "compress_src_1920x1080_1s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=10:duration=1",
                                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        // Copies the stream untouched and only adds the turn, so the pixels stay 1920x1080. The
        // row passes only if the probe reports the turned size: 1920 lines under "small" lead to
        // 1080, whereas 1080 lines, taken from the unturned size, would lead to 720.
        const QString upright = test_media::make("compress_src_upright_1s.mp4",
                                                 {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
        QTest::newRow("upright phone clip, small, stays upright at 1080 high")
            << upright << "small" << false << -1 << -1 << 608 << 1080;
        const QString portrait = test_media::portrait_clip();
        QTest::newRow("portrait 1080x1920, high, to 608x1080") << portrait << "high" << false << 1080 << 1920 << 608
                                                               << 1080;
    }
    void e2e_each_profile()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QString, source);
        QFETCH(QString, profile);
        QFETCH(bool, keep);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, out_w);
        QFETCH(int, out_h);
        QVERIFY(!source.isEmpty());
        // Takes the same route from probe to numbers as the "WxH" text of a video item. Sizes
        // given in the row skip this step.
        if (w < 0) {
            const auto size = parse_resolution(build_video_item(test_media::ffprobe_path(), source).resolution);
            QVERIFY(size);
            std::tie(w, h) = *size;
        }
        QTemporaryDir work;
        const QString out = work.filePath("kompres.mp4");
        // The default status leads to libx264, so this run needs no graphics hardware and gives
        // the same encoder on any machine.
        const auto [cmd, encoder] =
            build_compress_command(test_media::ffmpeg_path(), source, out, profile, keep, w, h, default_encoder_status());
        QCOMPARE(encoder, QStringLiteral("libx264"));
        QString err;
        // mid(1) drops the program name, as run_ffmpeg is given the arguments alone.
        QVERIFY2(test_media::run_ffmpeg(cmd.mid(1), &err), qPrintable(err));
        QStringList codecs;
        // Collects the codecs in stream order while checking the picture. The order is fixed by
        // the -map arguments, picture first, so the list can be compared as a whole below.
        for (const QJsonValue &sv : test_media::probe_json(out).value("streams").toArray()) {
            const QJsonObject s = sv.toObject();
            codecs << s.value("codec_name").toString();
            if (s.value("codec_type").toString() == "video") {
                QCOMPARE(s.value("width").toInt(), out_w);
                QCOMPARE(s.value("height").toInt(), out_h);
                // Plays everywhere: 8-bit 4:2:0, never High 10 or High 4:4:4.
                QCOMPARE(s.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
                QVERIFY2(!s.value("profile").toString().contains("10") && !s.value("profile").toString().contains("4:4:4"),
                         qPrintable(s.value("profile").toString()));
            }
        }
        // The expected streams come from the source, since some of the clips are made without
        // sound; for those the optional mapping must give a file with the picture only.
        const bool source_sound = build_video_item(test_media::ffprobe_path(), source).has_audio;
        QCOMPARE(codecs, source_sound ? QStringList({"h264", "aac"}) : QStringList({"h264"}));
        // The lengths may differ slightly, because sound is stored in whole AAC frames that need
        // not end with the last picture.
        QVERIFY(qAbs(test_media::probe_duration(out) - test_media::probe_duration(source)) < 0.2);
    }
};

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the moc
// output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestCompressEngine)
#include "tst_compress_engine.moc"
