/*
 * Plans CBR and compression exports from hand-made VideoItem values and compares the resulting
 * paths, commands, log lines and notices with fixed expectations; the planned commands are never
 * handed to a runner. Many tests come in pairs: the slot ending in _data declares columns and
 * rows, and Qt Test runs its partner once per row, where QFETCH reads the columns by name.
 * Expected commands come from build_cbr_command and build_compress_command, so these tests pin the
 * preset, size and sound the planner passes on, not the FFmpeg arguments themselves. Some tests go
 * on to turn the job into an ExportPlan with export_plan_for. Tests that need real files make them
 * in a QTemporaryDir, while paths under /v are only text.
 */
#include <QtTest>

#include <unistd.h>

#include "core/plans/cbr_engine.h"
#include "core/plans/compress_engine.h"
#include "core/plans/conversion_jobs.h"
#include "core/media/encoder_status.h"
#include "core/base/user_error.h"

// The decisions the CBR and compression pages make before handing one command to a runner.
class TestConversionJobs : public QObject {
    Q_OBJECT

    static VideoItem source(const QString &path, const QString &resolution, bool has_audio)
    {
        // The stream lengths picture_duration and sound_duration are not set here; a test that
        // depends on them sets them on the returned item. The 10 seconds given as duration come
        // back later as the plan's target_duration and as the fallback for an unknown picture
        // length.
        VideoItem item;
        item.path = path;
        // QFileInfo only takes the text apart here, so "/v/src.mp4" gives "src.mp4" although no
        // such file exists.
        item.name = QFileInfo(path).fileName();
        item.duration = 10;
        item.resolution = resolution;
        item.video_codec = QStringLiteral("h264");
        item.has_audio = has_audio;
        return item;
    }

private slots:
    // A choice that names the source gets the suffix between stem and extension, so src.mp4 with
    // "_out" becomes src_out.mp4. A choice that names something else must come back unchanged.
    void output_never_overwrites_the_source_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other file") << "/v/src.mp4" << "/v/out.mp4" << "_out" << "/v/out.mp4";
        QTest::newRow("same file") << "/v/src.mp4" << "/v/src.mp4" << "_out" << "/v/src_out.mp4";
        // Upper and lower case count as the same name, and the result follows the spelling of the
        // chosen path: source /v/Src.MP4 with choice /v/src.mp4 gives /v/src_out.mp4, not
        // Src_out.MP4.
        QTest::newRow("same file, other case") << "/v/Src.MP4" << "/v/src.mp4" << "_out" << "/v/src_out.mp4";
        // The ".." has to be resolved before the comparison, and the result is built on the
        // resolved path, so /v/x no longer appears in it.
        QTest::newRow("same file, dotted path") << "/v/src.mp4" << "/v/x/../src.mp4" << "_compressed_v2"
                                                << "/v/src_compressed_v2.mp4";
        // The folder is part of the comparison: an equal file name in /w is another file and needs
        // no suffix.
        QTest::newRow("same stem, other folder") << "/v/src.mp4" << "/w/src.mp4" << "_out" << "/w/src.mp4";
    }
    void output_never_overwrites_the_source()
    {
        QFETCH(QString, source);
        QFETCH(QString, chosen);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(conversion_output_path(source, chosen, suffix), expected);
    }

    // The same file under another name counts as the source: FFmpeg would otherwise rewrite
    // the input it is reading.
    void another_name_of_the_source_counts_as_the_source()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("src.mp4");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // On Unix QFile::link makes a symbolic link, so following the link to its target is enough
        // to find the source again.
        QVERIFY(QFile::link(source, dir.filePath("soft.mp4")));
        // A hard link is a second directory entry for the same inode, and resolving paths leaves
        // the two names different. Only a comparison of file identity can tell that hard.mp4 is
        // src.mp4. The call returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(dir.filePath("hard.mp4")).constData()), 0);
        // The folder must really exist, because the file system can follow "sub/../src.mp4" only
        // through an existing "sub".
        QDir().mkpath(dir.filePath("sub"));
        // The suffix goes on the chosen name, not on the source's: soft.mp4 becomes soft_out.mp4
        // beside it, and the link itself is not written through.
        QCOMPARE(conversion_output_path(source, dir.filePath("soft.mp4"), "_out"), dir.filePath("soft_out.mp4"));
        QCOMPARE(conversion_output_path(source, dir.filePath("hard.mp4"), "_out"), dir.filePath("hard_out.mp4"));
        QCOMPARE(conversion_output_path(source, dir.path() + "/sub/../src.mp4", "_compressed_v2"),
                 dir.filePath("src_compressed_v2.mp4"));
        // Another file, even one with the same name elsewhere, is left as chosen.
        QCOMPARE(conversion_output_path(source, dir.filePath("sub/src.mp4"), "_out"), dir.filePath("sub/src.mp4"));
    }

    // The input is named, so the user sees which path was wrong.
    void missing_input_is_refused()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("klip"));
        // Turns both outcomes into a string, so one QCOMPARE covers refusal and acceptance: the
        // error's text when UserError is thrown, an empty string when the path passes. The return
        // type is deduced, so both returns have to yield a QString.
        const auto refusal = [](const QString &path) {
            try {
                validate_conversion_input(path);
            } catch (const UserError &error) {
                return error.text();
            }
            return QString();
        };
        QCOMPARE(refusal(dir.filePath("none.mp4")), QStringLiteral("File input tidak ditemukan: none.mp4"));
        // A folder does exist, so "not found" would mislead the user; it gets a message of its
        // own.
        QCOMPARE(refusal(dir.filePath("klip")), QStringLiteral("File input bukan file biasa: klip"));
        // An empty path has no file name to show, so the sentence ends without the colon and name
        // that the other refusals carry.
        QCOMPARE(refusal(QString()), QStringLiteral("File input tidak ditemukan."));
        QFile present(dir.filePath("ada.mp4"));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        QCOMPARE(refusal(present.fileName()), QString());
    }

    // An empty "requested" leaves the preset to the planner. The last two columns are what must
    // reach the command builder; in these rows audio_out is true only where the source has sound
    // and the user keeps it.
    void cbr_follows_the_page_choices_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<bool>("has_audio");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("keep_audio");
        QTest::addColumn<QString>("used_preset");
        QTest::addColumn<bool>("audio_out");
        QTest::newRow("suggested 720") << "1280x720" << true << "" << true << "720" << true;
        // The width is only 1080 here, so a test for a landscape width of 1920 would wrongly
        // suggest 720.
        QTest::newRow("suggested 1080 for portrait") << "1080x1920" << true << "" << true << "1080" << true;
        // The request is not honoured by enlarging the picture: 1280x720 with "1080" is planned
        // with the 720 preset.
        QTest::newRow("1080 below 1080p falls back") << "1280x720" << true << "1080" << true << "720" << true;
        // "-" holds no width and height, and the planner then settles on the smaller preset
        // instead of refusing.
        QTest::newRow("unknown size") << "-" << true << "" << true << "720" << true;
        QTest::newRow("silent source") << "1920x1080" << false << "1080" << true << "1080" << false;
        QTest::newRow("audio dropped") << "1920x1080" << true << "720" << false << "720" << false;
    }
    void cbr_follows_the_page_choices()
    {
        QFETCH(QString, resolution);
        QFETCH(bool, has_audio);
        QFETCH(QString, requested);
        QFETCH(bool, keep_audio);
        QFETCH(QString, used_preset);
        QFETCH(bool, audio_out);
        const VideoItem src = source(QStringLiteral("/v/src.mp4"), resolution, has_audio);
        const CbrJob job = plan_cbr_job(QStringLiteral("ffmpeg"), src, QStringLiteral("/v/live.mp4"), requested, 3,
                                        keep_audio);
        // The expected command is built with the preset and sound flag of the row and with the
        // same 3 the planner was given. A difference therefore means the planner changed one of
        // its inputs on the way.
        const auto expected = build_cbr_command(QStringLiteral("ffmpeg"), src.path, QStringLiteral("/v/live.mp4"),
                                                used_preset, 3, audio_out);
        // The builder returns a pair: the command first, then the label, which the job shows as it
        // is and logs behind "[CBR] ".
        QCOMPARE(job.steps.first().command, expected.first);
        QCOMPARE(job.label, expected.second);
        QCOMPARE(job.log_lines,
                 QStringList({"[CBR] " + expected.second, QStringLiteral("[CBR] Output: /v/live.mp4")}));
    }

    // The offered name must be a valid Windows file name that still says which source and which
    // preset it came from, and when.
    void cbr_suggested_name_data()
    {
        // The time is an argument and not read from the clock, so the stamp can be compared
        // exactly: 31 January 2025, 14:25:01 becomes 20250131_142501.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime jan31(QDate(2025, 1, 31), QTime(14, 25, 1));
        // The colon turns into an underscore and the space after it stays. The question mark at
        // the end also turns into one, but is then stripped, which leaves "My Clip_ final".
        QTest::newRow("forbidden characters") << "/v/My Clip: final?.mov" << "720" << jan31
                                              << "My Clip_ final_CBR_720_20250131_142501.mp4";
        QTest::newRow("stamp is zero-padded") << "/v/clip.mp4" << "1080"
                                              << QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))
                                              << "clip_CBR_1080_20250304_050607.mp4";
        QTest::newRow("inner dots stay, last extension goes") << "/v/clip.final.v2.mkv" << "720" << jan31
                                                              << "clip.final.v2_CBR_720_20250131_142501.mp4";
        // "+#=" collapses into one underscore. "(" becomes one as well, right after the space, and
        // the one made from ")" is stripped at the end: "a_b _1".
        QTest::newRow("runs of other characters become one underscore")
            << "/v/a+#=b (1).mp4" << "720" << jan31 << "a_b _1_CBR_720_20250131_142501.mp4";
        // Spaces at both ends go while hyphens there stay, so the stem "  --a+b--  " becomes
        // "--a_b--".
        QTest::newRow("ends stripped, hyphens kept") << "/v/  --a+b--  .mp4" << "720" << jan31
                                                     << "--a_b--_CBR_720_20250131_142501.mp4";
        // The accented letters are kept, while the long dash is no letter and becomes an
        // underscore between its two spaces.
        QTest::newRow("letters of any script stay") << QString::fromUtf8("/v/Café — déjà vu.mp4") << "720" << jan31
                                                    << QString::fromUtf8("Café _ déjà vu_CBR_720_20250131_142501.mp4");
        // Three question marks shrink to an underscore and then to nothing, so the fixed stem
        // "video" steps in; the name never starts with "_CBR".
        QTest::newRow("nothing usable left") << "/v/???.mp4" << "720" << jan31 << "video_CBR_720_20250131_142501.mp4";
        // Nothing stands before the dot, so "mov" serves as the stem and the dot itself is
        // dropped.
        QTest::newRow("leading dot is not an extension") << "/v/.mov" << "720" << jan31
                                                         << "mov_CBR_720_20250131_142501.mp4";
        // The limit applies to the stem alone: 50 letters plus the 28 characters of
        // "_CBR_720_20250131_142501.mp4" make 78. In the next row 49 letters and one surrogate
        // pair are 50 characters in 51 units, so a cut after unit 50 would split the pair.
        QTest::newRow("cut to 50 characters") << "/v/" + QString(60, 'a') + ".mp4" << "720" << jan31
                                              << QString(50, 'a') + "_CBR_720_20250131_142501.mp4";
        // U+1D49C is one letter stored as two UTF-16 units; the cut counts it once.
        QTest::newRow("cut counts characters, not UTF-16 units")
            << "/v/" + QString(49, 'a') + QString::fromUtf8("\xF0\x9D\x92\x9C") + "bc.mp4" << "720" << jan31
            << QString(49, 'a') + QString::fromUtf8("\xF0\x9D\x92\x9C") + "_CBR_720_20250131_142501.mp4";
        // Without a source there is nothing to name the result after, and the suggestion is empty,
        // not "video" with a stamp.
        QTest::newRow("no source") << "" << "720" << jan31 << "";
    }
    void cbr_suggested_name()
    {
        QFETCH(QString, source);
        QFETCH(QString, preset);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(cbr_suggested_output_name(source, preset, now), expected);
    }

    // The chosen output is the source itself, which forces the rename. Path, encoder, log order,
    // notice and command are then checked on the same job, because the new name has to appear in
    // all places that mention the output.
    void compress_logs_encoder_profile_and_resolution_choice()
    {
        const VideoItem src = source(QStringLiteral("/v/src.mp4"), QStringLiteral("1920x1080"), true);
        const CompressJob job = plan_compress_job(QStringLiteral("ffmpeg"), src, QStringLiteral("/v/src.mp4"),
                                                  QStringLiteral("small"), false, default_encoder_status());
        QCOMPARE(job.output_path, QStringLiteral("/v/src_compressed_v2.mp4"));
        QCOMPARE(job.encoder, QStringLiteral("libx264"));
        // The output named the source: the other name is said first, in the log and as a notice.
        const QString renamed = QStringLiteral(
            "File output sama dengan file input \u2014 disimpan sebagai: src_compressed_v2.mp4 (file input tidak ditimpa).");
        QCOMPARE(job.log_lines,
                 QStringList({renamed, QStringLiteral("[Compress] Encoder: libx264 | Profile: small | Keep res: False"),
                              QStringLiteral("[Compress] Output: /v/src_compressed_v2.mp4")}));
        QCOMPARE(job.notices, QList<JobNotice>({JobNotice{NoticeKind::OutputRenamed, renamed}}));
        // 1920 and 1080 are the numbers in the source's "1920x1080", so this also checks that the
        // planner reads the resolution text. The output is job.output_path, the renamed one.
        const auto expected = build_compress_command(QStringLiteral("ffmpeg"), src.path, job.output_path,
                                                     QStringLiteral("small"), false, 1920, 1080,
                                                     default_encoder_status(), true);
        QCOMPARE(job.steps.first().command, expected.first);
    }

    // What the converted result must hold: the source's picture at its own length, and its
    // sound at its own length when the sound is kept; a preset the source is too small for is
    // told to the user.
    void conversion_plans_say_what_the_result_must_hold_data()
    {
        QTest::addColumn<QString>("kind");              // "cbr" or "compress"
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<bool>("has_audio");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("keep_audio");
        QTest::addColumn<double>("picture_duration");   // the stream's own; 0: unknown
        QTest::addColumn<double>("sound_duration");
        QTest::addColumn<double>("picture_seconds");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<double>("sound_seconds");
        QTest::addColumn<QStringList>("notices");
        const QStringList none;
        // The streams' own lengths win over the item's 10 seconds: the picture must last 9.5 and
        // the sound 10.02.
        QTest::newRow("cbr, stream lengths known") << "cbr" << "1280x720" << true << "720" << true << 9.5 << 10.02
                                                   << 9.5 << true << 10.02 << none;
        // A length of 0 means unknown. The picture then falls back to the item's 10 seconds, while
        // the sound stays at 0 and is only required to be there.
        QTest::newRow("cbr, picture length unknown") << "cbr" << "1280x720" << true << "720" << true << 0.0 << 0.0
                                                     << 10.0 << true << 0.0 << none;
        // Once the sound is dropped its known 10.02 seconds must not be carried over, or the
        // result would be measured against a stream it is not meant to have.
        QTest::newRow("cbr, sound dropped") << "cbr" << "1280x720" << true << "720" << false << 9.5 << 10.02
                                            << 9.5 << false << 0.0 << none;
        QTest::newRow("cbr, silent source") << "cbr" << "1920x1080" << false << "1080" << true << 10.0 << 0.0
                                            << 10.0 << false << 0.0 << none;
        QTest::newRow("cbr 1080 on a smaller source")
            << "cbr" << "1280x720" << true << "1080" << true << 10.0 << 10.0 << 10.0 << true << 10.0
            << QStringList{"Sumber di bawah 1080p — preset ini dinonaktifkan"};
        // The preset and keep_audio columns are not read for "compress"; they are filled only
        // because each row must supply all columns.
        QTest::newRow("compress keeps the sound") << "compress" << "1920x1080" << true << "" << true << 9.96 << 10.01
                                                  << 9.96 << true << 10.01 << none;
        QTest::newRow("compress of a silent source") << "compress" << "1920x1080" << false << "" << true << 0.0 << 0.0
                                                     << 10.0 << false << 0.0 << none;
    }
    void conversion_plans_say_what_the_result_must_hold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, resolution);
        QFETCH(bool, has_audio);
        QFETCH(QString, preset);
        QFETCH(bool, keep_audio);
        QFETCH(double, picture_duration);
        QFETCH(double, sound_duration);
        QFETCH(double, picture_seconds);
        QFETCH(bool, sound);
        QFETCH(double, sound_seconds);
        QFETCH(QStringList, notices);
        VideoItem src = source(QStringLiteral("/v/src.mp4"), resolution, has_audio);
        src.picture_duration = picture_duration;
        src.sound_duration = sound_duration;
        // The planners return CbrJob and CompressJob; ConversionJob is the common type that lets
        // one set of checks and one export_plan_for call serve both.
        ConversionJob job;
        if (kind == "cbr")
            job = plan_cbr_job(QStringLiteral("ffmpeg"), src, QStringLiteral("/v/out.mp4"), preset, 2, keep_audio);
        else
            job = plan_compress_job(QStringLiteral("ffmpeg"), src, QStringLiteral("/v/out.mp4"), QStringLiteral("small"),
                                    true, default_encoder_status());
        QVERIFY(job.expected.picture);
        QCOMPARE(job.expected.picture_seconds, picture_seconds);
        QCOMPARE(job.expected.sound, sound);
        QCOMPARE(job.expected.sound_seconds, sound_seconds);
        QStringList texts;
        // The loop does not run for a job without notices, so a missing notice is caught only by
        // the comparison of texts after it.
        for (const JobNotice &notice : job.notices) {
            texts << notice.text;
            QCOMPARE(notice.kind, NoticeKind::SettingChanged);
        }
        QCOMPARE(texts, notices);

        // The export: one step of the plain texts, checked with ffprobe, the source watched.
        const ExportPlan plan = export_plan_for(job, nullptr, QStringLiteral("/t/ffprobe"));
        // The null temp folder is accepted: a conversion is a single command here and has no
        // intermediate files to keep in one.
        QCOMPARE(plan.steps.size(), 1);
        QCOMPARE(plan.steps.first().status_text, QStringLiteral("Tahap 1/1: export"));
        QVERIFY(plan.steps.first().writes_output);
        QCOMPARE(plan.output_path, QStringLiteral("/v/out.mp4"));
        // The target is the item's duration, not the picture's own length: it stays 10.0 in the
        // rows where the picture is expected to last 9.5 or 9.96.
        QCOMPARE(plan.target_duration, 10.0);
        // The planners above were called without a policy, so this also pins their default. The
        // tests that want the old file kept pass KeepExisting explicitly.
        QCOMPARE(plan.output_policy, OutputPolicy::ReplaceExisting);
        QCOMPARE(plan.ffprobe_path, QStringLiteral("/t/ffprobe"));
        QCOMPARE(plan.source_paths, QStringList{"/v/src.mp4"});
        QCOMPARE(plan.notices.size(), notices.size());
        QVERIFY(!plan.prepare);
        for (const QString &text : notices)
            QVERIFY(!plan.log_lines.contains(text));   // said once, as a notice
    }

    // The window's CBR and Kompres name a result as the join, the loop and the command line do:
    // what Windows forbids is replaced (and said), a name without ".mp4" gets it, and a cleaned
    // name that is taken still gets the next free number.
    void conversion_names_follow_the_export_rule_data()
    {
        // "taken" means that a_b.mp4, the cleaned form of "a:b.mp4", exists before the job is
        // planned.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("notices");
        const QString cleaned = "Nama file disesuaikan (Windows melarang karakter seperti | : * ? \" < >).";
        QTest::newRow("cbr, forbidden characters") << "cbr" << "a:b|c.mp4" << false << "a_b_c.mp4" << QStringList{cleaned};
        // Each forbidden character gets its own underscore, and one at the end stays: "x?y*"
        // becomes "x_y_". The suggested CBR names differ in this, since their ends are stripped.
        QTest::newRow("compress, forbidden characters")
            << "compress" << "x?y*.mp4" << false << "x_y_.mp4" << QStringList{cleaned};
        QTest::newRow("cbr, no extension") << "cbr" << "siaran" << false << "siaran.mp4" << QStringList{};
        // The extension is recognised in capitals too, so the name does not grow into "Siaran
        // Pagi.MP4.mp4".
        QTest::newRow("cbr, clean name kept") << "cbr" << "Siaran Pagi.MP4" << false << "Siaran Pagi.MP4" << QStringList{};
        // Cleaning comes first and the search for a free name second: "a:b.mp4" becomes a_b.mp4,
        // that is taken, so a_b_2.mp4 is used. The notices follow the same order.
        QTest::newRow("compress, cleaned name taken")
            << "compress" << "a:b.mp4" << true << "a_b_2.mp4"
            << QStringList{cleaned, "Nama output sudah dipakai — disimpan sebagai: a_b_2.mp4 (file lama tidak ditimpa)."};
    }
    void conversion_names_follow_the_export_rule()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, taken);
        QFETCH(QString, result);
        QFETCH(QStringList, notices);
        QTemporaryDir dir;
        if (taken) {
            QFile f(dir.filePath("a_b.mp4"));
            // Opening for writing is enough to create the empty file; it is closed when the block
            // ends, before the planner looks for it.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const VideoItem src = source(dir.filePath("src.mp4"), QStringLiteral("1280x720"), true);
        // The branches of a conditional expression need one common type, so each planner's result
        // is converted to ConversionJob explicitly.
        const ConversionJob job =
            kind == "cbr" ? ConversionJob(plan_cbr_job(QStringLiteral("ffmpeg"), src, dir.filePath(chosen),
                                                       QStringLiteral("720"), 2, true, OutputPolicy::KeepExisting))
                          : ConversionJob(plan_compress_job(QStringLiteral("ffmpeg"), src, dir.filePath(chosen),
                                                            QStringLiteral("small"), true, default_encoder_status(),
                                                            OutputPolicy::KeepExisting));
        QCOMPARE(job.output_path, dir.filePath(result));
        QStringList texts;
        for (const JobNotice &notice : job.notices)
            texts << notice.text;
        QCOMPARE(texts, notices);
        QVERIFY(job.steps.last().writes_output);
    }

    // A name that is taken is not replaced unless asked: the plan takes the next free name and
    // tells the user.
    void keep_existing_takes_a_free_name()
    {
        QTemporaryDir dir;
        const QString taken = dir.filePath("out.mp4");
        QFile f(taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const VideoItem src = source(dir.filePath("src.mp4"), QStringLiteral("1280x720"), true);
        const CbrJob job = plan_cbr_job(QStringLiteral("ffmpeg"), src, taken, QStringLiteral("720"), 2, true,
                                        OutputPolicy::KeepExisting);
        QCOMPARE(job.output_path, dir.filePath("out_2.mp4"));
        // The asked name is kept beside the new one. It travels into the plan as output_base_path,
        // so that a later search for a free number can start from "out" again and not from
        // "out_2".
        QCOMPARE(job.requested_output_path, taken);
        QCOMPARE(job.notices.size(), 1);
        QCOMPARE(job.notices.first().kind, NoticeKind::OutputRenamed);
        QCOMPARE(job.notices.first().text,
                 QStringLiteral("Nama output sudah dipakai — disimpan sebagai: out_2.mp4 (file lama tidak ditimpa)."));
        const ExportPlan plan = export_plan_for(job, nullptr, QString());
        QCOMPARE(plan.output_base_path, taken);
        QCOMPARE(plan.output_policy, OutputPolicy::KeepExisting);
    }
};

// Builds a main() around a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestConversionJobs)
#include "tst_conversion_jobs.moc"
