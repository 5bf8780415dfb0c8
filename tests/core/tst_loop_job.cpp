/*
 * Checks the planning side of a loop job: which mode a file list gets, how the output is named,
 * when a start or an export is refused, how long the target is, and which steps the plan holds.
 * Slots ending in _data fill tables, and Qt Test runs the slot of the same name once per row. Most
 * rows use invented media items built in memory, while the plan test names real sample clips.
 * Refusals are thrown as exceptions, which a helper turns into text, so an empty string stands for
 * acceptance. Expected messages are compared in full, so rewording one in the program breaks its
 * row here.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "core/plans/loop_job.h"
#include "core/base/user_error.h"
#include "test_media.h"

// The tools are named as the platform names them.
#ifdef Q_OS_WIN
static const QString TOOLS_MISSING = QStringLiteral("ffmpeg.exe / ffprobe.exe belum tersedia.");
#else
static const QString TOOLS_MISSING = QStringLiteral("ffmpeg / ffprobe belum tersedia.");
#endif

namespace {

// Fills in an item by hand, without opening the path, so any name and length can be tried.
// Audio-only items keep the default size and video codec. The audio codec is the same for every
// item, so where a test expects different output extensions, the difference can only come from the
// path.
LoopMediaItem item(const QString &path, double duration, bool audio_only)
{
    LoopMediaItem m;
    m.path = path;
    m.name = QFileInfo(path).fileName();
    m.duration = duration;
    m.is_audio_only = audio_only;
    if (!audio_only) {
        m.width = 320;
        m.height = 240;
        m.video_codec = QStringLiteral("h264");
    }
    m.audio_codec = QStringLiteral("aac");
    return m;
}

// Items named by kind letters: "v" a video, "a" an audio-only file, each lasting `duration`.
QList<LoopMediaItem> items_of(const QString &kinds, double duration, const QString &audio_ext = ".mp3")
{
    QList<LoopMediaItem> items;
    // The position goes into the name: "va" gives /media/f0.mp4 and /media/f1.mp3. The expected
    // messages that list files rely on these names. Any letter other than "a" makes a video, and
    // an empty string makes an empty list.
    for (int i = 0; i < kinds.size(); ++i) {
        const bool audio = kinds.at(i) == QLatin1Char('a');
        items << item(QStringLiteral("/media/f%1").arg(i) + (audio ? audio_ext : QStringLiteral(".mp4")), duration,
                      audio);
    }
    return items;
}

// Runs the call and returns what it threw as text, or an empty string when it returned normally.
// The "other: " prefix keeps a standard exception from matching an expected user message by
// accident. UserError is caught first, so its text arrives without the prefix.
QString error_text(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const UserError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestLoopJob : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A failure here stops the whole run before any test. The validation tests use this folder as
    // an output folder that exists, so without it the rows meant to pass would report a folder
    // error.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cycle_duration()
    {
        QList<LoopMediaItem> items = items_of("vva", 0);
        items[0].duration = 10.25;
        // Added as it stands, -4 would give 11.75; the expected 10.25 + 5.5 = 15.75 shows that it
        // counts as zero.
        items[1].duration = -4;  // unknown lengths never shorten the cycle
        items[2].duration = 5.5;
        QCOMPARE(loop_cycle_duration_seconds(items), 15.75);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero, so the
        // empty list must give exactly 0.
        QCOMPARE(loop_cycle_duration_seconds({}), 0.0);
    }

    void mode_follows_the_files()
    {
        // Only an all-audio list is a Loop Audio; a mix goes to Loop Video, whose check refuses it.
        QCOMPARE(loop_mode_for_items(items_of("aaa", 1)), LoopMode::Audio);
        QCOMPARE(loop_mode_for_items(items_of("vv", 1)), LoopMode::Video);
        QCOMPARE(loop_mode_for_items(items_of("av", 1)), LoopMode::Video);
        // An "are all files audio" test is true of an empty list, so the empty case needs its own
        // answer, and that is Video.
        QCOMPARE(loop_mode_for_items({}), LoopMode::Video);
        QCOMPARE(error_text([&] { validate_loop_items_match_mode(items_of("av", 1), loop_mode_for_items(items_of("av", 1))); }),
                 QStringLiteral("Mode Loop Video: daftar hanya boleh file video. Hapus file audio atau ganti mode."));
    }

    void modal_output_name_data()
    {
        QTest::addColumn<QString>("kinds");
        // Used only for the "a" items; in rows without any it is filler.
        QTest::addColumn<QString>("audio_ext");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three mp3 files") << "aaa" << ".mp3" << "hasil_vandrel.mp4" << "hasil_vandrel.mp3";
        // Two rules in one row: the blanks around the name are dropped, and a name without an
        // extension gains one. The extension is not simply copied from the first file, as .wma
        // becomes .m4a.
        QTest::newRow("wma first gives m4a") << "aa" << ".wma" << " klip " << "klip.m4a";
        QTest::newRow("upper-case ogg") << "a" << ".OGG" << "x.wav" << "x.ogg";
        QTest::newRow("video list") << "vv" << ".mp3" << "hasil_vandrel.mp3" << "hasil_vandrel.mp4";
        // A name of blanks only falls back to the default base name, with the extension that suits
        // the list.
        QTest::newRow("empty name") << "v" << ".mp3" << "  " << "hasil_vandrel.mp4";
        // The leading blank survives, so with no files the text comes back as typed: neither
        // trimmed nor given another extension.
        QTest::newRow("empty list leaves the text") << "" << ".mp3" << " anything.mkv" << " anything.mkv";
    }

    void modal_output_name()
    {
        QFETCH(QString, kinds);
        QFETCH(QString, audio_ext);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(loop_modal_output_name(text, items_of(kinds, 3, audio_ext)), expected);
    }

    // Each row is run through both validators, so it may only hold cases on which the two agree.
    // An empty message means that the settings are accepted.
    void checks_data()
    {
        QTest::addColumn<LoopMode>("mode");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<double>("duration");
        QTest::addColumn<LoopTarget>("target_kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty video list") << LoopMode::Video << "" << 5.0 << LoopTarget::Preset << 1 << ""
                                          << "Loop Video: tambah minimal satu file video.";
        QTest::newRow("empty audio list") << LoopMode::Audio << "" << 5.0 << LoopTarget::Preset << 1 << ""
                                          << "Loop Audio: tambah minimal satu file audio.";
        QTest::newRow("audio in video mode") << LoopMode::Video << "va" << 5.0 << LoopTarget::Preset << 1 << ""
                                             << "Mode Loop Video: daftar hanya boleh file video. Hapus file audio atau ganti mode.";
        QTest::newRow("video in audio mode") << LoopMode::Audio << "av" << 5.0 << LoopTarget::Preset << 1 << ""
                                             << "Mode Loop Audio: daftar hanya boleh file audio. Hapus file video atau ganti mode.";
        // This row breaks two rules at once, a video in audio mode and a count of 0. The mode
        // message must win, which fixes the order of the checks.
        QTest::newRow("mode check before target") << LoopMode::Audio << "v" << 0.0 << LoopTarget::Count << 0 << ""
                                                  << "Mode Loop Audio: daftar hanya boleh file audio. Hapus file video atau ganti mode.";
        // Blanks alone count as no entry and get the request to fill the field, not the format
        // message.
        QTest::newRow("custom empty") << LoopMode::Video << "v" << 5.0 << LoopTarget::Custom << 1 << "   "
                                      << "Isi durasi kustom (HH:MM:SS).";
        QTest::newRow("custom malformed") << LoopMode::Video << "v" << 5.0 << LoopTarget::Custom << 1 << "1:30"
                                          << "Format durasi harus HH:MM:SS";
        // The shape is right but 60 minutes is beyond the range, so the message differs from that
        // for a malformed text.
        QTest::newRow("custom out of range") << LoopMode::Video << "v" << 5.0 << LoopTarget::Custom << 1
                                             << "1:60:00" << "Durasi tidak valid";
        // Zero is well formed and passes at this stage; it is refused later, when the target
        // length is computed, as the target and prepare tests show.
        QTest::newRow("custom zero passes here") << LoopMode::Video << "v" << 5.0 << LoopTarget::Custom << 1
                                                 << "00:00:00" << "";
        // The blanks around the time are tolerated, and the count of 0 does no harm because the
        // target is not a count.
        QTest::newRow("custom fine") << LoopMode::Audio << "aa" << 5.0 << LoopTarget::Custom << 0 << " 01:30:00 "
                                     << "";
        QTest::newRow("count zero") << LoopMode::Video << "v" << 5.0 << LoopTarget::Count << 0 << ""
                                    << "Jumlah ulang siklus minimal 1.";
        // The files of unknown length are named: the user must know which one to take out.
        QTest::newRow("count with unreadable cycle") << LoopMode::Video << "vv" << 0.0 << LoopTarget::Count << 2
                                                     << "" << "Durasi siklus tidak terbaca; tidak bisa memakai mode jumlah ulang.\n"
                                                              "Durasi tidak terbaca untuk: f0.mp4, f1.mp4. Hapus file itu atau "
                                                              "ganti file yang valid.";
        // 0.05 s is still too short to count as a readable cycle, while 0.06 s in the next row is
        // accepted. No file is named here, unlike in the row above, because the length is known
        // and above zero.
        QTest::newRow("count with a 0.05 s cycle") << LoopMode::Video << "v" << 0.05 << LoopTarget::Count << 2
                                                   << "" << "Durasi siklus tidak terbaca; tidak bisa memakai mode jumlah ulang.";
        QTest::newRow("count fine") << LoopMode::Video << "v" << 0.06 << LoopTarget::Count << 2 << "" << "";
        // A preset depends on neither the cycle length nor the count, so zero for both is
        // accepted.
        QTest::newRow("preset needs nothing") << LoopMode::Video << "v" << 0.0 << LoopTarget::Preset << 0 << ""
                                              << "";
    }

    void checks()
    {
        QFETCH(LoopMode, mode);
        QFETCH(QString, kinds);
        QFETCH(double, duration);
        QFETCH(LoopTarget, target_kind);
        QFETCH(int, count);
        QFETCH(QString, custom);
        QFETCH(QString, message);
        // The output name and the preset length keep their defaults. The rows that expect no
        // message therefore also show that the default name gets through the export check.
        LoopSettings s;
        s.loop_mode = mode;
        s.target_kind = target_kind;
        s.repeat_count = count;
        s.custom_text = custom;
        s.output_dir = m_dir.path();
        const QList<LoopMediaItem> items = items_of(kinds, duration);
        const QString ff = test_media::ffmpeg_path(), fp = test_media::ffprobe_path();
        QCOMPARE(error_text([&] { validate_loop_can_start(ff, fp, items, s); }), message);
        QCOMPARE(error_text([&] { validate_loop_before_export(ff, fp, items, s); }), message);
    }

    void checks_of_tools_name_and_folder()
    {
        LoopSettings s;
        s.target_kind = LoopTarget::Preset;
        s.output_dir = m_dir.path();
        const QList<LoopMediaItem> items = items_of("v", 5);
        const QString ff = test_media::ffmpeg_path(), fp = test_media::ffprobe_path();
        // Nothing creates this file, so the path is missing on every platform, whatever its
        // extension.
        const QString missing = QDir(m_dir.path()).filePath("ffprobe.exe");
        // The list is empty as well, yet the tools message is expected, so the tools are checked
        // before the files. The message names both programs although only ffprobe is missing.
        QCOMPARE(error_text([&] { validate_loop_can_start(ff, missing, {}, s); }),
                 TOOLS_MISSING);
        // A blank name is no obstacle to starting and is refused only by the check before export.
        // The two validators differ on this point, which is why it is not a row of the shared
        // table.
        s.output_name = " ";
        QCOMPARE(error_text([&] { validate_loop_can_start(ff, fp, items, s); }), QString());
        QCOMPARE(error_text([&] { validate_loop_before_export(ff, fp, items, s); }),
                 QStringLiteral("Nama output tidak boleh kosong."));
        // The name has to be valid again before the folder is tried, or the name message could
        // hide the folder message.
        s.output_name = "a.mp4";
        s.output_dir = QDir(m_dir.path()).filePath("missing");
        QCOMPARE(error_text([&] { validate_loop_before_export(ff, fp, items, s); }),
                 QStringLiteral("Folder output tidak valid."));
    }

    // The longest loop is 99:59:59 however the target is given: a count of repeats of a long
    // cycle is refused as a typed length is, in the window and the command line alike.
    void targets_beyond_99_59_59_are_refused_data()
    {
        QTest::addColumn<LoopTarget>("target_kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("refused");
        // With one file of 3600 s, 99 repeats make 356,400 s, below the limit of 359,999 s
        // (99:59:59). One repeat more makes 360,000 s, which is over it.
        QTest::newRow("99 repeats of an hour") << LoopTarget::Count << 99 << "" << false;
        QTest::newRow("100 repeats of an hour") << LoopTarget::Count << 100 << "" << true;
        // The limit itself is allowed; only lengths beyond it are refused.
        QTest::newRow("typed 99:59:59") << LoopTarget::Custom << 1 << "99:59:59" << false;
        // Three digits for the hours must be read as a time, because the expected refusal is about
        // the length and not about the format.
        QTest::newRow("typed 100:00:00") << LoopTarget::Custom << 1 << "100:00:00" << true;
    }
    void targets_beyond_99_59_59_are_refused()
    {
        QFETCH(LoopTarget, target_kind);
        QFETCH(int, count);
        QFETCH(QString, custom);
        QFETCH(bool, refused);
        LoopSettings s;
        s.target_kind = target_kind;
        s.repeat_count = count;
        s.custom_text = custom;
        s.output_name = "a.mp4";
        s.output_dir = m_dir.path();
        const QString ff = test_media::ffmpeg_path(), fp = test_media::ffprobe_path();
        QCOMPARE(error_text([&] { validate_loop_before_export(ff, fp, items_of("v", 3600), s); }),
                 refused ? QStringLiteral("Durasi target loop paling lama 99:59:59.") : QString());
    }

    // In rows with a message the expected length is filler, since the call throws before it gives
    // a result.
    void target_data()
    {
        QTest::addColumn<LoopTarget>("target_kind");
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<double>("cycle_item");  // each of two items lasts this long
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("preset") << LoopTarget::Preset << 5400 << 0 << "" << 0.0 << 5400.0 << "";
        QTest::newRow("preset zero") << LoopTarget::Preset << 0 << 0 << "" << 5.0 << 0.0
                                     << "Pilih preset durasi yang valid.";
        // Two items of 10.25 s make a cycle of 20.5 s, and three of those last 61.5 s.
        QTest::newRow("count") << LoopTarget::Count << 0 << 3 << "" << 10.25 << 61.5 << "";
        QTest::newRow("count zero") << LoopTarget::Count << 0 << 0 << "" << 10.0 << 0.0
                                    << "Jumlah ulang siklus minimal 1.";
        QTest::newRow("count without cycle") << LoopTarget::Count << 0 << 3 << "" << 0.0 << 0.0
                                             << "Durasi satu siklus tidak terbaca (0). Tambah file valid atau gunakan preset / durasi kustom (HH:MM:SS).";
        QTest::newRow("custom") << LoopTarget::Custom << 0 << 0 << " 01:30:00 " << 0.0 << 5400.0 << "";
        // Single digits are accepted, so "0:0:5" is 5 s; what is required is three fields, as the
        // "90:00" row shows.
        QTest::newRow("custom seconds") << LoopTarget::Custom << 0 << 0 << "0:0:5" << 0.0 << 5.0 << "";
        // The wording differs from what the validators say about the same empty field, so the two
        // texts must be kept apart.
        QTest::newRow("custom empty") << LoopTarget::Custom << 0 << 0 << "" << 0.0 << 0.0
                                      << "Isi durasi kustom dengan format HH:MM:SS (contoh 01:30:00).";
        QTest::newRow("custom zero") << LoopTarget::Custom << 0 << 0 << "00:00:00" << 0.0 << 0.0
                                     << "Durasi kustom harus lebih dari 0 detik.";
        QTest::newRow("custom malformed") << LoopTarget::Custom << 0 << 0 << "90:00" << 0.0 << 0.0
                                          << "Format durasi harus HH:MM:SS";
    }

    void target()
    {
        QFETCH(LoopTarget, target_kind);
        QFETCH(int, preset);
        QFETCH(int, count);
        QFETCH(QString, custom);
        QFETCH(double, cycle_item);
        QFETCH(double, expected);
        QFETCH(QString, message);
        LoopSettings s;
        s.target_kind = target_kind;
        s.preset_seconds = preset;
        s.repeat_count = count;
        s.custom_text = custom;
        // Assigned only when the call returns. The value -1 matches no expected length, so it
        // cannot pass for a result.
        double got = -1;
        QCOMPARE(error_text([&] { got = compute_loop_target_duration(s, items_of("vv", cycle_item)); }), message);
        if (message.isEmpty())
            QCOMPARE(got, expected);
    }

    void plan_log_lines_data()
    {
        QTest::addColumn<LoopMode>("mode");
        QTest::addColumn<bool>("mute_box");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("commands");
        QTest::addColumn<QStringList>("texts");   // what each step shows while it runs
        // These texts are shared by the rows, and each row adds its own "Tahap n/total" numbering.
        // The total has to equal the row's number of commands.
        const QString cycle = "menggabungkan siklus", sound = "menyiapkan suara",
                      block = "menyiapkan blok gambar", repeat = "mengulang ke durasi target";
        // An hour holds a hundred passes and more: they are first copied into a block of passes.
        QTest::newRow("video muted, two files")
            << LoopMode::Video << true << 2 << true << 3
            << QStringList{"Tahap 1/3: " + cycle, "Tahap 2/3: " + block, "Tahap 3/3: " + repeat};
        // The cycle's sound is encoded once before the repetition copies it.
        QTest::newRow("video with sound, two files")
            << LoopMode::Video << false << 2 << false << 4
            << QStringList{"Tahap 1/4: " + cycle, "Tahap 2/4: " + sound, "Tahap 3/4: " + block, "Tahap 4/4: " + repeat};
        // The clip's sound is first cut into its exact cycle; a muted clip needs no such step.
        QTest::newRow("one video file")
            << LoopMode::Video << false << 1 << false << 4
            << QStringList{"Tahap 1/4: " + cycle, "Tahap 2/4: " + sound, "Tahap 3/4: " + block, "Tahap 4/4: " + repeat};
        // A single clip without sound can be repeated as it is, so neither a joining step nor a
        // sound step is planned.
        QTest::newRow("one video file, muted") << LoopMode::Video << true << 1 << true << 2
                                               << QStringList{"Tahap 1/2: " + block, "Tahap 2/2: " + repeat};
        // The mute box is ticked, but muting would leave an audio loop with nothing, so the plan
        // must report it as not muted. There is no picture, hence no block step either.
        QTest::newRow("mute box ignored in audio mode") << LoopMode::Audio << true << 2 << false << 2
                                                        << QStringList{"Tahap 1/2: " + cycle, "Tahap 2/2: " + repeat};
    }

    void plan_log_lines()
    {
        QFETCH(LoopMode, mode);
        QFETCH(bool, mute_box);
        QFETCH(int, files);
        QFETCH(bool, muted);
        QFETCH(int, commands);
        QFETCH(QStringList, texts);
        QTemporaryDir temp;
        LoopJobInputs in;
        in.ffmpeg_path = test_media::ffmpeg_path();
        in.ffprobe_path = test_media::ffprobe_path();
        in.temp_dir = QDir(temp.path()).filePath("app/temp");
        const bool audio = mode == LoopMode::Audio;
        // The same sample is listed again for each file, and further down the source paths must
        // still number as many as the files, so repeats are not merged. The length of 10.6 s is
        // given by hand and decides the cycle shown in the log.
        for (int i = 0; i < files; ++i)
            in.items << item(audio ? test_media::wav() : test_media::clip_with_sound(), 10.6, audio);
        in.settings.loop_mode = mode;
        in.settings.mute_audio = mute_box;
        const QString out = QDir(temp.path()).filePath(audio ? "loop.wav" : "loop.mp4");
        // The target is passed in directly, so the target fields in the settings are left alone.
        // Its fraction shows how times are written: 3600.9 s must read 01:00:00, cut and not
        // rounded.
        const PreparedLoopJob job = plan_loop_commands(in, out, 3600.9);

        QCOMPARE(job.mute_audio, muted);
        QStringList expected;
        if (muted)
            expected << QStringLiteral("[Loop] Mute Audio aktif — output tanpa suara.");
        // The cycle is cut to whole seconds too: one file of 10.6 s reads 00:00:10, and two make
        // 21.2 s, read as 00:00:21.
        expected << QStringLiteral("[Loop] Gabung %1 file dulu (siklus %2) lalu ulang sampai 01:00:00.")
                        .arg(files)
                        .arg(files == 1 ? "00:00:10" : "00:00:21");
        expected << "[Loop] " + texts.join(" → ") + ".";
        // The whole list is compared, so an extra line or another order fails: the mute notice
        // when there is one, then the cycle, then the steps.
        QCOMPARE(job.log_lines, expected);
        QCOMPARE(job.steps.size(), commands);
        QVERIFY(!job.temp_files.isEmpty());   // the list or the cycle
        QCOMPARE(job.output_path, out);
        QCOMPARE(job.target_duration, 3600.9);
        // Holds for every step, whatever the row: it runs the given ffmpeg, its failure ends the
        // job, and it has a share of the progress above zero.
        for (const JobStep &step : job.steps) {
            QCOMPARE(step.command.first(), in.ffmpeg_path);
            QCOMPARE(step.on_failure, StepFailure::FailJob);
            QVERIFY(step.share > 0.0);
        }
        // Each step says what it does, numbered; the last one writes the target.
        QStringList shown;
        for (const JobStep &step : job.steps)
            shown << step.status_text;
        QCOMPARE(shown, texts);
        QCOMPARE(job.steps.last().output_seconds, 3600.9);
        // A step that makes the cycle writes one cycle's length.
        if (texts.first().endsWith("menggabungkan siklus"))
            QCOMPARE(job.steps.first().output_seconds, files * 10.6);
        // Every listed file is read for every cycle; the result lasts the target, silent when muted.
        QCOMPARE(job.source_paths.size(), files);
        // A stream that the result lacks must be expected with a length of 0, not with the target
        // length.
        const bool video = mode == LoopMode::Video;
        QCOMPARE(job.expected.picture, video);
        QCOMPARE(job.expected.picture_seconds, video ? 3600.9 : 0.0);
        QCOMPARE(job.expected.sound, !muted);
        QCOMPARE(job.expected.sound_seconds, muted ? 0.0 : 3600.9);
    }

    void prepare_gives_the_loop_extension_and_a_free_name()
    {
        QTemporaryDir temp;
        // The taken name ends in .mp3 while the settings below ask for .mp4. The clash appears
        // only once the extension has been changed to suit the audio list, so that change must
        // come before the search for a free name.
        QFile old(QDir(temp.path()).filePath("hasil_vandrel.mp3"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        LoopJobInputs in;
        in.ffmpeg_path = test_media::ffmpeg_path();
        in.ffprobe_path = test_media::ffprobe_path();
        in.temp_dir = QDir(temp.path()).filePath("app/temp");
        in.items = items_of("aaa", 20.5);
        in.settings.loop_mode = LoopMode::Audio;
        in.settings.target_kind = LoopTarget::Count;
        in.settings.repeat_count = 3;
        in.settings.mute_audio = true;
        in.settings.output_name = "hasil_vandrel.mp4";
        in.settings.output_dir = temp.path();
        const PreparedLoopJob job = prepare_loop_job(in);
        QCOMPARE(job.output_path, QDir(temp.path()).filePath("hasil_vandrel_2.mp3"));
        // If no new name were reported, the fallback would be an empty string and the comparison
        // would fail, without reading an empty optional.
        QCOMPARE(job.output_name_update.value_or(QString()), QStringLiteral("hasil_vandrel_2.mp3"));
        // Three files of 20.5 s make a cycle of 61.5 s, and three cycles last 184.5 s. The log
        // line below cuts these to 00:01:01 and 00:03:04.
        QCOMPARE(job.target_duration, 184.5);
        QVERIFY(!job.mute_audio);
        // value() gives an empty string when the list is too short, so a missing line shows up as
        // a failed comparison and not as an access out of range.
        QCOMPARE(job.log_lines.value(0), QStringLiteral("Nama output sudah dipakai — disimpan sebagai: hasil_vandrel_2.mp3 (file lama tidak ditimpa)."));
        QCOMPARE(job.log_lines.value(1), QStringLiteral("[Loop] Gabung 3 file dulu (siklus 00:01:01) lalu ulang sampai 00:03:04."));

        // The same inputs are reused with only the target changed. This is the zero length that
        // the validators let through; preparing the job has to stop it.
        in.settings.target_kind = LoopTarget::Custom;
        in.settings.custom_text = "00:00:00";
        QCOMPARE(error_text([&] { prepare_loop_job(in); }), QStringLiteral("Durasi kustom harus lebih dari 0 detik."));
        // The zero length is still set, so two rules are broken now, and the mode message must
        // come first.
        in.items = items_of("ava", 3);
        QCOMPARE(error_text([&] { prepare_loop_job(in); }),
                 QStringLiteral("Mode Loop Audio: daftar hanya boleh file audio. Hapus file video atau ganti mode."));
    }
};

// Runs the tests without a GUI application, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLoopJob)
#include "tst_loop_job.moc"
