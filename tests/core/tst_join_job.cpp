/*
 * Checks how a join of clips is planned and then run: result length, repetition, encoder choice,
 * output name, notices and the ordered ffmpeg steps. Planning tests fill a JoinJobInputs with
 * invented media records, call plan_join_commands or prepare_join_job and compare the returned
 * PreparedJoinJob, so paths such as /m/a.mp4 need not exist. The run tests hand such a plan
 * through export_plan_for to an ExportJob, wait for its finished signal and probe the file it
 * wrote. Slots ending in _data fill a table, and QtTest runs the slot of the same name once for
 * each row. User messages are compared word for word, so a changed text in the planner has to be
 * changed here too.
 */
#include <QtTest>

#include "media_records.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/plans/command_builder.h"
#include "core/jobs/export_job.h"
#include "core/jobs/export_output.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/join_job.h"
#include "core/base/user_error.h"
#include "test_media.h"

// The tools are named as the platform names them.
#ifdef Q_OS_WIN
static const QString TOOLS_MISSING = QStringLiteral("ffmpeg.exe / ffprobe.exe belum tersedia.");
#else
static const QString TOOLS_MISSING = QStringLiteral("ffmpeg / ffprobe belum tersedia.");
#endif

Q_DECLARE_METATYPE(StepFailure)
Q_DECLARE_METATYPE(NoticeKind)

namespace {

using test_records::audio;
using test_records::backsound;
using test_records::video;


// Runs fn and gives the text of the UserError it throws, or an empty string when it returns
// normally. An empty result therefore means success, which lets one table column hold both
// outcomes. Another kind of exception is not caught here and ends the test.
QString error_text(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const UserError &e) {
        return e.text();
    }
    return QString();
}

// The status line expected while no detection result is stored: the three hardware encoders count
// as absent and libx264 as present. It serves twice, as the tail of the encoder log line and as
// encoder_info_line.
const QString CPU_ONLY_LINE = QStringLiteral(
    "NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | AMD AMF tidak tersedia | libx264 (CPU) tersedia");

// Paths compared by what they name, not by their spelling.
QStringList clean(const QStringList &paths)
{
    QStringList out;
    // fromNativeSeparators turns backslashes into "/" on Windows, then cleanPath folds doubled
    // slashes and "." parts. Neither looks at the disk, so the files need not exist and symbolic
    // links are not resolved.
    for (const QString &p : paths)
        out << QDir::cleanPath(QDir::fromNativeSeparators(p));
    return out;
}

// One text per step in running order, so comparing the list checks the number and the order of
// steps at once. Commands that run beside a step, its side_commands, do not show up here.
QStringList step_texts(const JobSteps &steps)
{
    QStringList texts;
    for (const JobStep &step : steps)
        texts << step.status_text;
    return texts;
}

// Keeps the order and any duplicates, which the shuffle test depends on when it compares play
// orders.
QStringList audio_paths(const QList<AudioItem> &audios)
{
    QStringList paths;
    for (const AudioItem &a : audios)
        paths << a.path;
    return paths;
}

} // namespace

// QtTest finds the private slots through the meta-object, so a renamed test must keep its name in
// step with its _data slot. m_dir is shared by the whole run and serves as a valid folder or as
// the parent of paths that do not exist. Slots that create files use a QTemporaryDir of their own,
// so no row finds the leftovers of another.
class TestJoinJob : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The common start of the planning tests: real tool paths, one folder for temporary files and
    // results, empty lists and no random generator. What is not set keeps the defaults of
    // JoinSettings, and tests rely on them: stream copy, automatic duration and the 1280x720
    // canvas are expected in places without being chosen.
    JoinJobInputs base_inputs(const QString &temp_dir) const
    {
        JoinJobInputs in;
        in.ffmpeg_path = test_media::ffmpeg_path();
        in.ffprobe_path = test_media::ffprobe_path();
        in.temp_dir = temp_dir;
        // Good enough while nothing runs. Tests that run an export point output_dir elsewhere,
        // because the job's temporary folder is deleted at the end and a result inside it would go
        // too.
        in.settings.output_dir = temp_dir;
        return in;
    }

private slots:
    // QtTest calls this before the other slots and runs none of them if it fails, so later code
    // may use m_dir without checking it again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The rule behind the rows: in automatic mode the summed track lengths count if they are above
    // 0, otherwise the summed clip lengths; in manual mode the given seconds count as they are and
    // must be above 0. First row: the tracks give 100 + 50.5 = 150.5, and the clips' 90 s play no
    // part.
    void target_duration_data()
    {
        QTest::addColumn<QList<double>>("video_durations");
        QTest::addColumn<QList<double>>("audio_durations");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("manual");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("error");
        QTest::newRow("auto follows the audio") << QList<double>{60, 30} << QList<double>{100, 50.5} << true << 0
                                                << 150.5 << QString();
        // The manual value 999 is there to be ignored: automatic mode without tracks gives 60 +
        // 30.25 = 90.25.
        QTest::newRow("auto without audio follows the clips") << QList<double>{60, 30.25} << QList<double>{}
                                                              << true << 999 << 90.25 << QString();
        // A listed track of length 0 gives nothing to follow, so the clips decide as if the list
        // were empty.
        QTest::newRow("auto with silent-length audio follows the clips") << QList<double>{12} << QList<double>{0}
                                                                         << true << 0 << 12.0 << QString();
        // An unknown length is not an error at this level: the function returns 0, and
        // join_repeat_count turns such a target into one pass.
        QTest::newRow("auto with nothing known is 0") << QList<double>{0} << QList<double>{} << true << 0 << 0.0
                                                      << QString();
        QTest::newRow("manual ignores the lists") << QList<double>{60} << QList<double>{150} << false << 5400
                                                  << 5400.0 << QString();
        // Rows with an error text carry 0.0 as expected length only to fill the column; the test
        // does not compare it.
        QTest::newRow("manual 0 refused") << QList<double>{60} << QList<double>{} << false << 0 << 0.0
                                          << QStringLiteral("Durasi hasil (manual) harus lebih dari 0 detik.");
        QTest::newRow("manual negative refused") << QList<double>{60} << QList<double>{} << false << -3 << 0.0
                                                 << QStringLiteral("Durasi hasil (manual) harus lebih dari 0 detik.");
    }

    void target_duration()
    {
        QFETCH(QList<double>, video_durations);
        QFETCH(QList<double>, audio_durations);
        QFETCH(bool, automatic);
        QFETCH(int, manual);
        QFETCH(double, expected);
        QFETCH(QString, error);
        QList<VideoItem> videos;
        for (double d : video_durations)
            videos << video(QStringLiteral("v%1.mp4").arg(videos.size()), d);
        QList<AudioItem> audios;
        for (double d : audio_durations)
            audios << audio(QStringLiteral("a%1.mp3").arg(audios.size()), d);
        // No row expects -1, so a result that was not assigned cannot pass for a right one. When
        // the call throws, the assignment in the lambda does not happen and got keeps this value,
        // which is why the length is compared only in rows without an error.
        double got = -1;
        const QString err =
            error_text([&] { got = compute_join_target_duration(videos, audios, automatic, manual); });
        QCOMPARE(err, error);
        if (error.isEmpty())
            QCOMPARE(got, expected);
    }

    // Passes are target divided by the length of the whole sequence, rounded up, and at least 1.
    // For 150 s over a 60 s clip that is 2.5, so 3 passes; the export cuts the surplus at the
    // target.
    void repetition_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<int>("repeat");
        QTest::newRow("60 s clip to 150 s of audio") << 150.0 << QList<double>{60} << 3;
        // Rounding up must not add a pass when the division comes out even: 120 / 60 stays 2.
        QTest::newRow("exact multiple") << 120.0 << QList<double>{60} << 2;
        // One millisecond over is enough for another pass. A tolerance in the rounding would leave
        // the end of the target without picture.
        QTest::newRow("just over") << 60.001 << QList<double>{60} << 2;
        QTest::newRow("shorter target") << 30.0 << QList<double>{60} << 1;
        // Target 0 stands for an unknown length. The clip is still played once, as zero passes
        // would give an empty list.
        QTest::newRow("no target") << 0.0 << QList<double>{60} << 1;
        // Both lengths are 0, so the sequence length is 0 and must not be divided by; the answer
        // falls back to one pass.
        QTest::newRow("no clip length") << 150.0 << QList<double>{0, 0} << 1;
        // The sequence counts as a whole: 10 + 5 = 15 s, and 25 / 15 is about 1.7, so both clips
        // come twice.
        QTest::newRow("sequence of two") << 25.0 << QList<double>{10, 5} << 2;
    }

    void repetition()
    {
        QFETCH(double, target);
        QFETCH(QList<double>, durations);
        QFETCH(int, repeat);
        QList<VideoItem> videos;
        QStringList once;
        double base = 0;
        for (double d : durations) {
            // The argument is built before the append, so the number is the old size and the clips
            // are named c0, c1 and so on. Different names are needed to tell a repeated sequence
            // from repeated single clips.
            videos << video(QStringLiteral("/clips/c%1.mp4").arg(videos.size()), d);
            once << videos.last().path;
            base += d;
        }
        // The count is asked for with the sum made here, while repeated_video_paths below works
        // from the video records. Both have to agree, since a plan reports the one and lists the
        // other.
        QCOMPARE(join_repeat_count(target, base), repeat);
        // For two clips and two passes this becomes c0, c1, c0, c1. Repeating clip by clip would
        // give c0, c0, c1, c1, with the same length but the wrong film.
        QStringList expected;
        for (int i = 0; i < repeat; ++i)
            expected << once;  // whole sequence repeated, never clip by clip
        QCOMPARE(repeated_video_paths(videos, target), expected);
    }

    // Stream copy survives only for a single clip whose codec may go into MP4. Otherwise the mode
    // becomes Encode, force_normalize is set and the first log line gives the reason. If Encode
    // was chosen by the user, nothing is overridden: force_normalize stays false and no reason is
    // logged. An entry in resolutions is a size, optionally followed by a blank and a codec.
    void fast_mode_override_data()
    {
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<QStringList>("resolutions");
        QTest::addColumn<ProcessMode>("expected_mode");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QStringList>("log");
        // The first of the two lines each re-encoding decision logs: the encoder taken, the
        // preference asked for and the detection status. The canvas line follows it.
        const QString encoder_line = QStringLiteral("Mode encoder VGA: video → libx264 (prioritas: auto) — ") + CPU_ONLY_LINE;
        const QString canvas_line = QStringLiteral("[Normalize] Target canvas 1280x720 @30fps (scale+pad+setsar)");
        // No log at all: with stream copy neither an encoder nor a canvas is used, so there is
        // nothing to tell.
        QTest::newRow("one clip keeps stream copy") << ProcessMode::Fast << QStringList{"1280x720"} << ProcessMode::Fast << false
                                                    << QStringList{};
        QTest::newRow("two clips same size") << ProcessMode::Fast << QStringList{"1280x720", "1280x720"} << ProcessMode::Encode
                                             << true
                                             << QStringList{QStringLiteral("[Concat] Multi-video (beberapa file digabung) — normalize otomatis (tanpa ubah Mode Cepat di UI)."),
                                                            encoder_line, canvas_line};
        QTest::newRow("two clips different sizes") << ProcessMode::Fast << QStringList{"1280x720", "1080x1920"} << ProcessMode::Encode
                                                   << true
                                                   << QStringList{QStringLiteral("[Concat] Multi-video (resolusi berbeda) — normalize otomatis (tanpa ubah Mode Cepat di UI)."),
                                                                  encoder_line, canvas_line};
        // One clip would normally be copied, but its codec forces the re-encode. The reason line
        // names the file, c0.mp4, as the test numbers its clips from 0.
        QTest::newRow("one motion jpeg clip") << ProcessMode::Fast << QStringList{"640x480 mjpeg"} << ProcessMode::Encode << true
                                              << QStringList{QStringLiteral("Gambar c0.mp4 (mjpeg) tidak bisa disalin ke MP4: video di-encode ulang."),
                                                             encoder_line, canvas_line};
        QTest::newRow("re-encode chosen, one clip") << ProcessMode::Encode << QStringList{"640x480"} << ProcessMode::Encode << false
                                                    << QStringList{encoder_line, canvas_line};
        // The sizes differ as in an earlier row, yet force_normalize is false, because the user's
        // own choice already leads to re-encoding.
        QTest::newRow("re-encode chosen, two clips") << ProcessMode::Encode << QStringList{"640x480", "1280x720"}
                                                     << ProcessMode::Encode << false << QStringList{encoder_line, canvas_line};
    }

    void fast_mode_override()
    {
        QFETCH(ProcessMode, mode);
        QFETCH(QStringList, resolutions);
        QFETCH(ProcessMode, expected_mode);
        QFETCH(bool, forced);
        QFETCH(QStringList, log);
        QList<VideoItem> videos;
        for (const QString &r : resolutions) {
            // section(' ', 0, 0) takes the part before the first blank, so "640x480 mjpeg" gives
            // the size 640x480. Without a blank it returns the whole text.
            videos << video(QStringLiteral("c%1.mp4").arg(videos.size()), 10, r.section(' ', 0, 0));
            // Only an entry with a second part replaces the codec; "640x480 mjpeg" sets mjpeg. The
            // other clips keep the codec that the record helper gives them, which has to be one
            // that can be copied.
            if (r.contains(' '))
                videos.last().video_codec = r.section(' ', 1);
        }
        // The empty EncoderStatus stands for a start before any detection. The decision has to
        // fill in the CPU default for it rather than fail.
        const JoinEncoderDecision d = decide_join_encoder(videos, mode, JoinQuality::Balanced,
                                                          QStringLiteral("auto"), EncoderStatus());
        QCOMPARE(d.mode, expected_mode);
        QCOMPARE(d.force_normalize, forced);
        QCOMPARE(d.log_lines, log);
        // Holds in the stream copy row too: the field names an encoder even when none will run.
        QCOMPARE(d.encoder, QStringLiteral("libx264"));
        // Three outputs switch together with the mode: the hints for the user, the use of the
        // detection status and the presence of the info line.
        const bool encoding = expected_mode == ProcessMode::Encode;
        QCOMPARE(d.show_encoder_hints, encoding);
        QCOMPARE(d.encoder_status_used, encoding);
        // Checked before the value is read below. QCOMPARE leaves the test on a mismatch, so the
        // optional is dereferenced only when it holds a line.
        QCOMPARE(d.encoder_info_line.has_value(), encoding);
        if (encoding) {
            QCOMPARE(*d.encoder_info_line, CPU_ONLY_LINE);
            QCOMPARE(d.status, default_encoder_status());  // no detection yet: the CPU default
        }
    }

    // The stored status, the preference and the quality text lead either to an encoder and a
    // canvas or to a refusal. "auto" takes usable hardware first, "cpu" leaves it alone, and a
    // named maker must be usable. The tier sets the canvas: High Quality 1920x1080 at 30 fps,
    // Balanced 1280x720 at 30, Small Size 854x480 at 24.
    void encoder_choice_data()
    {
        QTest::addColumn<EncoderStatus>("stored");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("canvas_log");
        QTest::addColumn<QString>("error_start");
        // Starts from the CPU-only default and switches on a single hardware encoder, so the rows
        // can tell "usable" from "named but not usable" with the same status.
        EncoderStatus qsv = default_encoder_status();
        qsv[QStringLiteral("h264_qsv")] = true;
        QTest::newRow("auto picks the hardware encoder") << qsv << "auto" << "High Quality" << "h264_qsv"
                                                         << "[Normalize] Target canvas 1920x1080 @30fps (scale+pad+setsar)"
                                                         << QString();
        // The hardware encoder is usable here, so getting libx264 shows that the preference wins
        // over detection.
        QTest::newRow("cpu forced") << qsv << "cpu" << "Small Size" << "libx264"
                                    << "[Normalize] Target canvas 854x480 @24fps (scale+pad+setsar)" << QString();
        // An unknown quality text is not an error. It falls to the Balanced canvas, while the
        // encoder choice is not affected.
        QTest::newRow("unknown tier is Balanced") << qsv << "intel" << "Ultra" << "h264_qsv"
                                                  << "[Normalize] Target canvas 1280x720 @30fps (scale+pad+setsar)"
                                                  << QString();
        // A maker asked for by name is not quietly exchanged for the CPU: if it is not known to be
        // usable, the decision throws. An empty status counts as not usable.
        QTest::newRow("nvidia before any detection") << EncoderStatus() << "nvidia" << "Balanced" << QString()
                                                     << QString() << "NVIDIA NVENC tidak tersedia atau gagal uji.";
        QTest::newRow("amd not usable") << qsv << "amd" << "Balanced" << QString() << QString()
                                        << "AMD AMF tidak tersedia atau gagal uji.";
    }

    void encoder_choice()
    {
        QFETCH(EncoderStatus, stored);
        QFETCH(QString, preference);
        QFETCH(QString, quality);
        QFETCH(QString, encoder);
        QFETCH(QString, canvas_log);
        QFETCH(QString, error_start);
        const QList<VideoItem> videos{video("a.mp4", 5)};
        JoinEncoderDecision d;
        // Starts from ProcessMode::Encode, so the log has no reason line for an override and the
        // encoder line comes first.
        const QString err = error_text(
            [&] { d = decide_join_encoder(videos, ProcessMode::Encode, join_quality_for_text(quality), preference, stored); });
        // Only the start of the message is fixed here, so its ending may change freely. The test
        // stops after that, because d was not assigned when the call threw.
        if (!error_start.isEmpty()) {
            QVERIFY2(err.startsWith(error_start), qPrintable(err));
            return;
        }
        QCOMPARE(err, QString());
        QCOMPARE(d.encoder, encoder);
        // The number of lines is checked before they are read by index, since at() past the end of
        // a list would abort the program instead of failing one row.
        QCOMPARE(d.log_lines.size(), 2);
        QCOMPARE(d.log_lines.at(0), QStringLiteral("Mode encoder VGA: video → ") + encoder + " (prioritas: "
                                        + preference + ") — " + format_encoder_status_line_for_test(stored));
        QCOMPARE(d.log_lines.at(1), canvas_log);
    }

    // The typed name is trimmed, stripped of folders, cleaned of forbidden characters, given the
    // right extension and then numbered until it is free. The name field is rewritten only after a
    // character was replaced or a number added; a changed extension or a dropped folder leaves it
    // alone.
    void output_path_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("forced_ext");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("field");  // empty: the field is left alone
        QTest::addColumn<QStringList>("log");
        const QString forbidden =
            QStringLiteral("Nama file disesuaikan (Windows melarang karakter seperti | : * ? \" < >).");
        QTest::newRow("no extension") << "hasil" << QStringList{} << QString() << "hasil.mp4" << QString()
                                      << QStringList{};
        // The blanks around the name go, and the extension is recognised without regard to case,
        // so it is not turned into "hasil.MP4.mp4".
        QTest::newRow("upper-case mp4 kept") << "  hasil.MP4 " << QStringList{} << QString() << "hasil.MP4"
                                             << QString() << QStringList{};
        // Here a foreign extension is replaced. The planner treats the same kind of name
        // differently: it appends .mp4 to it, as the_join_writes_mp4 shows.
        QTest::newRow("other extension replaced") << "clip.mkv" << QStringList{} << QString() << "clip.mp4"
                                                  << QString() << QStringList{};
#ifdef Q_OS_WIN
        QTest::newRow("typed folders dropped") << "sub/dir\\clip.mp4" << QStringList{} << QString() << "clip.mp4"
                                               << QString() << QStringList{};
#else
        // Outside Windows only "/" separates folders: a backslash is part of the name.
        QTest::newRow("typed folders dropped") << "sub/dir\\clip.mp4" << QStringList{} << QString() << "dir\\clip.mp4"
                                               << QString() << QStringList{};
        QTest::newRow("backslash before a blank kept") << "a\\ back.mp4" << QStringList{} << QString()
                                                       << "a\\ back.mp4" << QString() << QStringList{};
#endif
        // Each forbidden character becomes "_", so "ab:c" turns into "ab_c". The user typed
        // something else, hence both the new field text and the log line.
        QTest::newRow("forbidden character") << "ab:c.mp4" << QStringList{} << QString() << "ab_c.mp4"
                                             << "ab_c.mp4" << QStringList{forbidden};
        // Numbering starts at 2, placed before the extension. The existing file is left as it is.
        QTest::newRow("name taken") << "hasil_vandrel.mp4" << QStringList{"hasil_vandrel.mp4"} << QString()
                                    << "hasil_vandrel_2.mp4" << "hasil_vandrel_2.mp4"
                                    << QStringList{QStringLiteral("Nama output sudah dipakai — disimpan sebagai: hasil_vandrel_2.mp4 (file lama tidak ditimpa).")};
        // Both corrections in one row: "ab|c" becomes ab_c.mp4, which is taken, ab_c_2.mp4 is
        // taken as well, so ab_c_3.mp4 is used. The log tells them in the order in which they
        // happened.
        QTest::newRow("forbidden and taken twice") << "ab|c" << QStringList{"ab_c.mp4", "ab_c_2.mp4"} << QString()
                                                   << "ab_c_3.mp4" << "ab_c_3.mp4"
                                                   << QStringList{forbidden, QStringLiteral("Nama output sudah dipakai — disimpan sebagai: ab_c_3.mp4 (file lama tidak ditimpa).")};
        // An extension given by the caller takes the place of .mp4. The field still shows the
        // typed name, as an extension change is not reported.
        QTest::newRow("loop extension replaces mp4") << "hasil_vandrel.mp4" << QStringList{} << ".mp3"
                                                     << "hasil_vandrel.mp3" << QString() << QStringList{};
        // A clash is looked for with the final extension: hasil.mp3 does not stand in the way of
        // hasil.mp4, so no number is added.
        QTest::newRow("existing of another extension is no clash") << "hasil" << QStringList{"hasil.mp3"}
                                                                   << QString() << "hasil.mp4" << QString()
                                                                   << QStringList{};
    }

    void output_path()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QString, forced_ext);
        QFETCH(QString, file_name);
        QFETCH(QString, field);
        QFETCH(QStringList, log);
        QTemporaryDir dir;
        for (const QString &name : existing) {
            // The file object leaves scope at the end of each turn, which closes the file and puts
            // its text on disk before the output name is worked out.
            QFile f(QDir(dir.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // An unset optional means the normal .mp4 rule, which is not the same as passing an empty
        // extension. The table has no optional column, so an empty string stands for "not given".
        std::optional<QString> ext;
        if (!forced_ext.isEmpty())
            ext = forced_ext;
        // The folder is passed with blanks around it on purpose: it has to be trimmed before use,
        // or it would not be found.
        const ResolvedOutputPath r = resolve_output_path(typed, "  " + dir.path() + " ", ext);
        QCOMPARE(r.path, QDir(dir.path()).filePath(file_name));
        // value_or folds "no update" into an empty string, to match the column. An update to an
        // empty name would look the same here.
        QCOMPARE(r.output_name_update.value_or(QString()), field);
        QCOMPARE(r.log_lines, log);
        for (const QString &name : existing) {  // nothing is touched
            QFile f(QDir(dir.path()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("old"));
        }
    }

    // The name is checked with a valid folder and the folder with a valid name, so each message
    // has a single possible cause.
    void output_path_errors()
    {
        const QString missing = QDir(m_dir.path()).filePath("nope");
        QCOMPARE(error_text([&] { resolve_output_path("   ", m_dir.path()); }),
                 QStringLiteral("Nama file output tidak boleh kosong."));
        QCOMPARE(error_text([&] { resolve_output_path("a.mp4", missing); }),
                 QStringLiteral("Folder output tidak valid."));
        // A folder of blanks is refused. Taken as an empty path after trimming, it could otherwise
        // end up meaning the current directory.
        QCOMPARE(error_text([&] { resolve_output_path("a.mp4", "  "); }),
                 QStringLiteral("Folder output tidak valid."));
        // An existing file in place of the folder: it is not enough that the path exists, it has
        // to be a directory.
        const QString file = test_media::wav();
        QCOMPARE(error_text([&] { resolve_output_path("a.mp4", file); }),
                 QStringLiteral("Folder output tidak valid."));
    }

    // The name offered by the join dialog ends in .mp4 in every row: a fitting extension is kept
    // as typed, another one replaced, and an empty text becomes the default name.
    void modal_output_name_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept") << "hasil.mp4" << "hasil.mp4";
        QTest::newRow("any case kept") << "Hasil.Mp4" << "Hasil.Mp4";
        // The blanks are trimmed before the extension is read; otherwise the trailing blank would
        // count as part of it.
        QTest::newRow("audio extension from a loop export") << " hasil_vandrel.mp3 " << "hasil_vandrel.mp4";
        QTest::newRow("no extension") << "klip" << "klip.mp4";
        QTest::newRow("empty") << "   " << "hasil_vandrel.mp4";
        // Only the part after the last dot is the extension. The earlier dot belongs to the name
        // and stays.
        QTest::newRow("several dots") << "video.final.mov" << "video.final.mp4";
    }

    void modal_output_name()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(join_modal_output_name(text), expected);
    }

    // Two checks over the same state. validate_join_can_start looks at the tools and the clips;
    // validate_join_before_export repeats both and goes on with the name, the manual duration and
    // the folder. Each stops at its first finding, and the rows fix the order by making later
    // points wrong as well.
    void checks_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<int>("clips");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("manual");
        QTest::addColumn<bool>("folder_ok");
        QTest::addColumn<QString>("can_start");
        QTest::addColumn<QString>("before_export");
        const QString tools_msg = TOOLS_MISSING;
        QTest::newRow("all fine") << true << 1 << "a.mp4" << true << 0 << true << QString() << QString();
        // Everything is wrong in this row, and both checks name the tools, so they come first.
        QTest::newRow("tools missing first") << false << 0 << "" << false << 0 << false << tools_msg << tools_msg;
        QTest::newRow("no clip") << true << 0 << "" << true << 0 << true << "Minimal harus ada 1 video."
                                 << "Minimal harus ada 1 video.";
        // Name, duration and folder are all bad. The start check does not look at them and passes,
        // while the export check reports the name.
        QTest::newRow("empty name") << true << 2 << "  " << false << 0 << false << QString()
                                    << "Nama output tidak boleh kosong.";
        // With a good name, the duration is reported ahead of the bad folder.
        QTest::newRow("manual zero") << true << 1 << "a.mp4" << false << 0 << false << QString()
                                     << "Isi durasi hasil: pilih preset atau isi Jam:Menit:Detik (minimal 1 detik).";
        // A manual duration of 1800 s passes, which leaves the folder as the last point to be
        // checked.
        QTest::newRow("manual set, bad folder") << true << 1 << "a.mp4" << false << 1800 << false << QString()
                                                << "Folder output tidak valid.";
    }

    void checks()
    {
        QFETCH(bool, tools);
        QFETCH(int, clips);
        QFETCH(QString, name);
        QFETCH(bool, automatic);
        QFETCH(int, manual);
        QFETCH(bool, folder_ok);
        QFETCH(QString, can_start);
        QFETCH(QString, before_export);
        // Only the ffmpeg path is made invalid and ffprobe stays the real one, so a single absent
        // tool is enough for the message that names both.
        const QString ffmpeg = tools ? test_media::ffmpeg_path() : QDir(m_dir.path()).filePath("ffmpeg.exe");
        QList<VideoItem> videos;
        for (int i = 0; i < clips; ++i)
            videos << video(QStringLiteral("c%1.mp4").arg(i), 3);
        JoinSettings s;
        s.output_name = name;
        s.auto_duration = automatic;
        s.manual_duration_seconds = manual;
        // The bad folder is a path inside m_dir that is not created, so it cannot exist by chance
        // on the machine that runs the test.
        s.output_dir = folder_ok ? m_dir.path() : QDir(m_dir.path()).filePath("missing");
        QCOMPARE(error_text([&] { validate_join_can_start(ffmpeg, test_media::ffprobe_path(), videos); }),
                 can_start);
        QCOMPARE(error_text([&] { validate_join_before_export(ffmpeg, test_media::ffprobe_path(), videos, s); }),
                 before_export);
    }

    // The tracks' join and the export are separate commands; no argument is ever taken for a
    // separator, whatever text the output name holds.
    void commands_are_never_split_inside_an_argument()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/media/clip.mp4", 10)};
        in.audios = {audio("/media/song.mp3", 10)};
        // The output name holds text that looks like a marker between commands. It must come out
        // as one untouched argument.
        const QString out = QDir(temp.path()).filePath("x__NEXT__.mp4");
        const PreparedJoinJob job = plan_join_commands(in, out, 10);
        // step_commands gives the commands of the steps in order, so the export's is the last one.
        const FFmpegJob commands = step_commands(job.steps);
        // The tracks' join and the export. At 10 s the sound is encoded within the export; the 150
        // s case in one_clip_with_longer_audio_gives_two_commands gets an extra step that prepares
        // it first.
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.last().last(), out);
        // The path may occur once only, as ffmpeg would take a second bare mention of it for
        // another output.
        QCOMPARE(commands.last().count(out), 1);
    }

    // A join writes MP4 whatever the name given to the planner says, copied or re-encoded, and
    // the plan's output is the name its export step writes.
    void the_join_writes_mp4_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        // The planner adds the extension to a foreign one instead of replacing it. Callers
        // therefore have to use job.output_path and not the path they passed in.
        QTest::newRow("mkv gets .mp4") << "hasil.mkv" << "hasil.mkv.mp4";
        QTest::newRow("upper-case MP4 kept") << "HASIL.MP4" << "HASIL.MP4";
        QTest::newRow("no suffix") << "hasil" << "hasil.mp4";
    }
    void the_join_writes_mp4()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/media/clip.mp4", 10)};
        // Both modes go through the same checks, since the stream copy and the re-encode build
        // different export commands.
        for (const ProcessMode mode : {ProcessMode::Fast, ProcessMode::Encode}) {
            in.settings.mode_proses = mode;
            const PreparedJoinJob job = plan_join_commands(in, QDir(temp.path()).filePath(name), 10);
            QCOMPARE(job.output_path, QDir(temp.path()).filePath(written));
            // The step that writes the result is marked by writes_output and comes last. Its
            // command ends with the path reported as the job's output, so the two cannot drift
            // apart.
            QVERIFY(job.steps.last().writes_output);
            QCOMPARE(job.steps.last().command.last(), job.output_path);
        }
    }

    void one_clip_with_longer_audio_gives_two_commands()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/media/clip.mp4", 60)};
        in.audios = {audio("/media/song.mp3", 150)};
        // A 60 s clip under a 150 s track: 150 / 60 = 2.5, so the picture is listed three times
        // and cut at the target.
        const PreparedJoinJob job = plan_join_commands(in, QDir(m_dir.path()).filePath("out.mp4"), 150);

        QCOMPARE(job.repeat, 3);
        // The repetition happens in the list file by naming the same path again, so one pass more
        // costs one line and not another ffmpeg input.
        QCOMPARE(job.built.video_list_entries, QStringList({"/media/clip.mp4", "/media/clip.mp4", "/media/clip.mp4"}));
        QCOMPARE(audio_paths(job.builder_options.audios), QStringList{"/media/song.mp3"});
        // Two and a half minutes of sound: made ahead in two parts side by side, then copied.
        QCOMPARE(step_texts(job.steps), (QStringList{"Menggabungkan audio", "Menyiapkan suara", "Export"}));
        // Without music each step is needed for the result, so any failure ends the job. A share
        // of 0 would leave a step without a part of the progress bar.
        for (const JobStep &step : job.steps) {
            QCOMPARE(step.command.first(), in.ffmpeg_path);
            QCOMPARE(step.on_failure, StepFailure::FailJob);
            QVERIFY(step.share > 0.0);
        }
        // The files the steps hand to each other: the joined tracks, the two encoded parts and the
        // list that names the parts for the export.
        const QString joined = QDir(temp.path()).filePath("combined_audio.flac");
        const QString part1 = QDir(temp.path()).filePath("join_sound_part1.aac");
        const QString part2 = QDir(temp.path()).filePath("join_sound_part2.aac");
        const QString parts = QDir(temp.path()).filePath("join_sound_parts.txt");
        QCOMPARE(clean({job.steps.at(0).command.last()}), clean({joined}));
        // The audio step writes the tracks' 150 s; the sound step's progress is its first part's.
        QCOMPARE(job.steps.at(0).output_seconds, 150.0);
        QCOMPARE(clean({job.steps.at(1).command.last()}), clean({part1}));
        // The second part is made by a side command that runs beside the step's main command, so
        // the step has one progress value although two processes work.
        QCOMPARE(job.steps.at(1).side_commands.size(), 1);
        QCOMPARE(clean({job.steps.at(1).side_commands.first().last()}), clean({part2}));
        // AAC packs 1024 samples into a frame, and a part is cut at whole frames so that the parts
        // can be put together again. 3554 frames are 3,639,296 samples, at 44100 Hz about 82.5 s.
        // The division needs the 44100.0, since whole numbers would drop the fraction.
        QCOMPARE(job.steps.at(1).output_seconds, 3554 * 1024 / 44100.0);
        // With the concatf protocol ffmpeg reads the file names from the list and joins the files
        // byte after byte into one input, so the finished sound can be copied without a second
        // encoding.
        QVERIFY(job.steps.at(2).command.contains("concatf:" + parts));
        // The order is part of the comparison: first the lists, then the files the steps make.
        // Both parts are in it, including the one written by the side command.
        QCOMPARE(clean(job.temp_files),
                 clean({QDir(temp.path()).filePath("video_list.txt"), parts, joined, part1, part2}));
        QCOMPARE(job.builder_options.mode_proses, ProcessMode::Fast);  // one clip: stream copy stays
        QCOMPARE(job.builder_options.encoder, QStringLiteral("libx264"));
        // A track takes the place of the clip's own sound, so both flags are set together; without
        // tracks or music both stay off.
        QVERIFY(job.builder_options.replace_audio);
        QVERIFY(job.builder_options.mute_audio_asli);
        QCOMPARE(job.builder_options.target_duration, 150.0);
        // The command builder gets the very list that will be written to the file, passes
        // included.
        QCOMPARE(job.builder_options.video_paths.value_or(QStringList()), job.built.video_list_entries);
        QVERIFY(!job.encoder.show_encoder_hints);
        QVERIFY(job.log_lines.isEmpty());
        QVERIFY(job.notices.isEmpty());
        QVERIFY(job.builder_options.backsound_path.value_or(QString()).isEmpty());
        // The picture runs to the target; the tracks make a sound of the same length.
        QVERIFY(job.expected.picture && job.expected.sound);
        QCOMPARE(job.expected.picture_seconds, 150.0);
        QCOMPARE(job.expected.sound_seconds, 150.0);
        // A source is named once, however often its clip is repeated. The extra parentheses keep
        // the macro from reading the comma between the braces as the start of another argument.
        QCOMPARE(job.source_paths, (QStringList{"/media/clip.mp4", "/media/song.mp3"}));
        // Planning writes nothing.
        QCOMPARE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Two short clips to one hour, re-encoded: each clip onto the canvas once, the passes as
    // lines of a list. No command grows with the target (before: 1,440 inputs and a 471 KB
    // filter graph, refused by Linux and far past the 32,767 characters of Windows).
    void one_hour_reencoded_join_plan_data()
    {
        // The two rows differ in where the sound comes from. Without tracks it is made from the
        // clips and repeated as a block; with a track the joined tracks are encoded ahead in
        // parts.
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("clips' own sound") << false
                                          << QStringList{"Menyiapkan klip 1/2", "Menyiapkan klip 2/2",
                                                         "Menyiapkan suara klip", "Export"};
        QTest::newRow("replacement track") << true
                                           << QStringList{"Menggabungkan audio", "Menyiapkan klip 1/2",
                                                          "Menyiapkan klip 2/2", "Menyiapkan suara", "Export"};
    }
    void one_hour_reencoded_join_plan()
    {
        QFETCH(bool, tracks);
        QFETCH(QStringList, texts);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        // Different sizes and two clips: the default stream copy is given up, so the clips are
        // first brought to the same canvas.
        in.videos = {video("/m/a.mp4", 2.0, "1280x720"), video("/m/b.mp4", 3.0, "640x360")};
        if (tracks)
            in.audios = {audio("/m/lagu.mp3", 3600)};
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", 3600);
        QCOMPARE(step_texts(job.steps), texts);
        // These limits would break if any command listed its inputs pass by pass: 720 passes of
        // two clips need 1440 entries, far more than two inputs and 1500 characters can hold.
        for (const JobStep &step : job.steps) {
            QVERIFY(step.command.count("-i") <= 2);
            QVERIFY2(step.command.join(' ').size() < 1500, qPrintable(step.command.join(' ')));
            QVERIFY(step.share > 0.0);
        }
        // Each clip step makes its clip's own length; the block step 8 passes of sound (whole
        // AAC frames).
        const JobStep &first_clip = job.steps.at(tracks ? 1 : 0);
        // With a track the audio join comes first and moves the clip steps back by one, hence the
        // index chosen above. The first clip lasts 2 s and is converted once, not once per pass.
        QCOMPARE(first_clip.output_seconds, 2.0);
        if (!tracks)
            QCOMPARE(job.steps.at(2).output_seconds, 40.0);
        // 5 s a pass on the canvas: 720 passes, one list line each.
        QCOMPARE(job.repeat, 720);
        // Two clips in each of the 720 passes give 1440 entries. They name the converted files in
        // the temporary folder, not the sources.
        QCOMPARE(job.built.video_list_entries.size(), 1440);
        QCOMPARE(job.built.video_list_entries.mid(0, 2), (QStringList{QDir(temp.path()).filePath("join_clip_1.mp4"),
                                                                QDir(temp.path()).filePath("join_clip_2.mp4")}));
        QCOMPARE(job.expected.picture_seconds, 3600.0);
        QCOMPARE(job.expected.sound_seconds, 3600.0);
        // Every file the steps make is deleted with the job.
        for (const QString &name : {"join_clip_1.mp4", "join_clip_2.mp4", "video_list.txt"})
            QVERIFY(job.temp_files.contains(QDir(temp.path()).filePath(name)));
        // Which sound files exist depends on the row: the clips' sounds and their block only when
        // no track replaces them, the parts of the mixed sound only with a track. Names that no
        // step makes must not be listed.
        QCOMPARE(job.temp_files.contains(QDir(temp.path()).filePath("join_clip_1.wav")), !tracks);
        QCOMPARE(job.temp_files.contains(QDir(temp.path()).filePath("clip_sound_block.aac")), !tracks);
        QCOMPARE(job.temp_files.contains(QDir(temp.path()).filePath("join_sound_part2.aac")), tracks);

        // Planning has only worked out paths and entries. This call puts the list files on disk,
        // and the checks below read them back.
        write_join_lists(job);
        QFile list(job.builder_options.video_list_path);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The entries are separated by line breaks and the last one has none after it: 1440
        // entries, 1439 breaks.
        QCOMPARE(list.readAll().count('\n'), 1439);
        if (!tracks) {
            // The sequence's sound once, then its block listed as often as the hour needs.
            QFile sound(job.built.sound_list_path), blocks(job.built.block_list_path);
            QVERIFY(sound.open(QIODevice::ReadOnly) && blocks.open(QIODevice::ReadOnly));
            // Two clips give two entries and so one break, by the same rule as the clip list.
            QCOMPARE(sound.readAll().count('\n'), 1);
            // 90 blocks of 40 s make up the 3600 s exactly. The list goes past that, so the sound
            // does not run out before the picture is cut at the target.
            QCOMPARE(blocks.readAll().count('\n'), 91);
        } else {
            // The hour of mixed sound in two parts, read back as one.
            QFile parts(job.built.sound_parts_list_path);
            QVERIFY(parts.open(QIODevice::ReadOnly));
            // Two parts and two breaks: in this list each name is followed by a break, unlike in
            // the clip list.
            QCOMPARE(parts.readAll().count('\n'), 2);
        }
    }

    // A track or music file that cannot play is named before anything runs; a pipe is named
    // without being opened (opening it would wait for a writer for ever).
    void bad_tracks_are_named_data()
    {
        // The kind picks what the test puts at the path, and music decides whether it is offered
        // as a track or as background music. The message has to name the role and the bare file
        // name, without its folder.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing track") << "missing" << false << "File audio tidak ditemukan: hilang.mp3";
        QTest::newRow("missing music") << "missing" << true << "File backsound tidak ditemukan: hilang.mp3";
        // A folder can carry a name like a track. That it exists is not enough; it must be a
        // regular file.
        QTest::newRow("folder") << "folder" << false << "File audio bukan file biasa: folder.mp3";
#ifndef Q_OS_WIN
        // Pipes and files without read permission are made with Unix means, so these rows are left
        // out on Windows.
        QTest::newRow("pipe as track") << "fifo" << false << "File audio bukan file biasa: pipa.mp3";
        QTest::newRow("pipe as music") << "fifo" << true << "File backsound bukan file biasa: pipa.mp3";
        QTest::newRow("unreadable") << "unreadable" << false << "File audio tidak bisa dibaca: terkunci.mp3";
#endif
        // Here a music file without sound is an error. The planner is milder with the same record:
        // it leaves the file out and says so in a notice.
        QTest::newRow("no sound") << "silent" << true << "File backsound tidak berisi suara: gambar.mp4";
        QTest::newRow("usable") << "good" << true << QString();
    }
    void bad_tracks_are_named()
    {
        QFETCH(QString, kind);
        QFETCH(bool, music);
        QFETCH(QString, error);
        QTemporaryDir temp;
        // The start value is a file that does not exist, which is already all the "missing" rows
        // need. The other kinds replace the path.
        QString path = QDir(temp.path()).filePath("hilang.mp3");
        QString codec = QStringLiteral("mp3");
        if (kind == "folder") {
            path = QDir(temp.path()).filePath("folder.mp3");
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "fifo") {
            path = QDir(temp.path()).filePath("pipa.mp3");
            // Qt has no call for making a pipe, so the system's tool does it. Its exit code is
            // checked, or the row would test an absent file instead.
            QCOMPARE(QProcess::execute("mkfifo", {path}), 0);
        } else if (kind == "unreadable") {
            path = QDir(temp.path()).filePath("terkunci.mp3");
            QVERIFY(QFile::copy(test_media::wav(), path));
            // Taking the read permission away does not stop a user who may read everything. The
            // file is therefore opened as a trial, and the row is skipped if that works.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("this user reads every file (root)");
        } else if (kind == "silent") {
            path = QDir(temp.path()).filePath("gambar.mp4");
            QVERIFY(QFile::copy(test_media::clip_silent(), path));
            // "-" is the codec text these tests give to a file in which no sound was found. The
            // path alone does not tell it; the record has to.
            codec = QStringLiteral("-");
        } else if (kind == "good") {
            path = test_media::wav();
        }
        AudioItem track = audio(path, 2);
        track.audio_codec = codec;
        BacksoundItem bg = backsound(path, codec);
        // The file goes into one of the two lists and the other stays empty, so the message can
        // come from no other entry.
        const QString text = music ? error_text([&] { validate_join_tracks({}, {bg}); })
                                   : error_text([&] { validate_join_tracks({track}, {}); });
        QCOMPARE(text, error);
    }

    // The simplest plan: target and clip are both 60 s long, so there is one pass, nothing to
    // prepare and no file to clean up except the list.
    void one_clip_alone_is_one_command()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/media/clip.mp4", 60)};
        const PreparedJoinJob job = plan_join_commands(in, QDir(m_dir.path()).filePath("out.mp4"), 60);
        QCOMPARE(step_texts(job.steps), QStringList{"Export"});
        QCOMPARE(job.temp_files, QStringList{QDir(temp.path()).filePath("video_list.txt")});
        // Without tracks or music the clip's own sound goes along with the picture, so it is
        // neither replaced nor muted.
        QVERIFY(!job.builder_options.replace_audio);
        QVERIFY(!job.builder_options.mute_audio_asli);
        QCOMPARE(job.builder_options.encoder, QStringLiteral("libx264"));
        QVERIFY(!job.encoder.force_normalize);
        // A copied clip's own sound only has to be there.
        QVERIFY(job.expected.picture && job.expected.sound);
        QCOMPARE(job.expected.picture_seconds, 60.0);
        QCOMPARE(job.expected.sound_seconds, 0.0);
    }

    // What the result must hold follows the clips: a picture that ends before its clip's sound
    // ends the repeated picture early, a silent clip copied as it is has no sound to check.
    void expected_result_data()
    {
        // Each clip is 10 s long in the records, while the picture inside it may be shorter. An
        // expected sound length of 0.0 with sound set means that the sound must be there but its
        // length is not fixed.
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<QList<double>>("picture_lengths");   // 0: unknown, the clip's length counts
        QTest::addColumn<bool>("clip_sound");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("picture_seconds");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<double>("sound_seconds");
        // The passes follow the clip's length: 25 / 10 gives 3. The picture then lasts 3 x 9.5 =
        // 28.5 s, more than enough, so the full 25 s are expected.
        QTest::newRow("copy, picture shorter than the clip")
            << ProcessMode::Fast << QList<double>{9.5} << true << 25.0 << 25.0 << true << 0.0;
        // 20 / 10 gives 2 passes, and their picture lasts 2 x 9.5 = 19 s. Demanding 20 s here
        // would reject a result that is as long as it can be.
        QTest::newRow("copy, picture shorter than the clip, short target")
            << ProcessMode::Fast << QList<double>{9.5} << true << 20.0 << 19.0 << true << 0.0;
        // The picture length is unknown, so the clip's 10 s count and three passes fill 30 s. A
        // copy adds no sound to a silent clip, so none is expected.
        QTest::newRow("copy of a silent clip") << ProcessMode::Fast << QList<double>{0.0} << false << 30.0 << 30.0 << false << 0.0;
        // Re-encoding gives silent clips a sound that runs as long as the picture, so both
        // presence and length can be checked. Two clips of 10 s need two passes for 40 s.
        QTest::newRow("re-encoded silent clips get a sound")
            << ProcessMode::Encode << QList<double>{0.0, 0.0} << false << 40.0 << 40.0 << true << 40.0;
    }
    void expected_result()
    {
        QFETCH(ProcessMode, mode);
        QFETCH(QList<double>, picture_lengths);
        QFETCH(bool, clip_sound);
        QFETCH(double, target);
        QFETCH(double, picture_seconds);
        QFETCH(bool, sound);
        QFETCH(double, sound_seconds);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        for (int i = 0; i < picture_lengths.size(); ++i) {
            in.videos << video(QStringLiteral("/m/c%1.mp4").arg(i), 10, "1280x720", clip_sound);
            // Set after the record is made, as the helper takes no separate picture length.
            in.videos.last().picture_duration = picture_lengths.at(i);
        }
        in.settings.mode_proses = mode;
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", target);
        QVERIFY(job.expected.picture);
        QCOMPARE(job.expected.picture_seconds, picture_seconds);
        QCOMPARE(job.expected.sound, sound);
        QCOMPARE(job.expected.sound_seconds, sound_seconds);
    }

    void two_clips_in_fast_mode_are_normalised()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        // Same size and same length: the mere fact that there are two clips is enough to give up
        // stream copy.
        in.videos = {video("/m/a.mp4", 10), video("/m/b.mp4", 10)};
        in.settings.mode_proses = ProcessMode::Fast;
        const PreparedJoinJob job = plan_join_commands(in, QDir(m_dir.path()).filePath("out.mp4"), 20);
        QVERIFY(job.encoder.force_normalize);
        QCOMPARE(job.builder_options.mode_proses, ProcessMode::Encode);
        QCOMPARE(in.settings.mode_proses, ProcessMode::Fast);  // the panel's value is not changed
        const QString line = QStringLiteral("[Concat] Multi-video (beberapa file digabung) — normalize otomatis (tanpa ubah Mode Cepat di UI).");
        // The same text goes into the log and, further down, into a notice of kind Reencode, so
        // the two have to stay identical.
        QCOMPARE(job.log_lines.first(), line);
        // Re-encoding although stream copy was chosen is told as such.
        QCOMPARE(job.notices, (QList<JobNotice>{{NoticeKind::Reencode, line}}));
        QVERIFY(job.encoder.encoder_status_used);
    }

    // The refusal of decide_join_encoder passes through the planner unchanged: no steps are
    // returned, and there is no fallback to the CPU when a maker was asked for by name.
    void forced_encoder_missing_stops_the_plan()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/a.mp4", 10)};
        in.settings.mode_proses = ProcessMode::Encode;
        in.settings.encoder_preference = "nvidia";
        const QString err = error_text([&] { plan_join_commands(in, "/tmp/x.mp4", 10); });
        QVERIFY2(err.startsWith("NVIDIA NVENC tidak tersedia atau gagal uji."), qPrintable(err));
    }

    // List and Manual both keep the order of the list as it is; only Shuffle draws a new one and
    // reports it through audios_shuffled.
    void audio_order_data()
    {
        QTest::addColumn<AudioOrder>("order");
        QTest::addColumn<bool>("shuffled");
        QTest::newRow("list") << AudioOrder::List << false;
        QTest::newRow("manual") << AudioOrder::Manual << false;
        QTest::newRow("shuffle") << AudioOrder::Shuffle << true;
    }

    void audio_order()
    {
        QFETCH(AudioOrder, order);
        QFETCH(bool, shuffled);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/a.mp4", 10)};
        for (int i = 0; i < 8; ++i)
            in.audios << audio(QStringLiteral("/m/t%1.mp3").arg(i), 10);
        in.settings.audio_order = order;
        // A fixed seed makes the shuffle repeatable. The inputs hold only a pointer, so the
        // generator has to outlive the planning call.
        QRandomGenerator rng(1234);
        in.rng = &rng;
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", 80);

        QList<AudioItem> expected = in.audios;
        if (shuffled) {
            // A second generator with the same seed repeats the draw on a copy. This matches only
            // while the planner takes no other random number from its generator before the
            // shuffle.
            QRandomGenerator same(1234);
            shuffle_audio_items(expected, same);
            QVERIFY(audio_paths(expected) != audio_paths(in.audios));  // this seed really moves tracks
        }
        QCOMPARE(job.audios_shuffled, shuffled);
        QCOMPARE(audio_paths(job.builder_options.audios), audio_paths(expected));
        // The tracks are joined in that order.
        QStringList joined;
        // Collects the argument after each "-i" of the audio join, which shows the order ffmpeg
        // really gets and not just the one in the options.
        for (const JobStep &step : job.steps) {
            if (step.status_text != JOIN_STEP_AUDIO_TEXT)
                continue;
            // The bound i + 1 keeps the look at the following argument inside the list, even if a
            // command ended with "-i".
            for (int i = 0; i + 1 < step.command.size(); ++i)
                if (step.command.at(i) == "-i")
                    joined << step.command.at(i + 1);
        }
        QCOMPARE(joined, audio_paths(expected));
        QStringList sorted = audio_paths(job.builder_options.audios);
        // The tracks are named t0 to t7, so sorting by text gives back the original order. With
        // ten or more, t10 would sort before t2.
        sorted.sort();
        QCOMPARE(sorted, audio_paths(in.audios));  // a permutation: nothing lost or doubled
    }

    // Music is planned only if it is switched on and at least one file is listed. Switched on with
    // an empty list is no error; the export then simply has no music.
    void backsound_plan_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("active");
        QTest::newRow("on with files") << true << 2 << true;
        QTest::newRow("on without files") << true << 0 << false;
        QTest::newRow("off with files") << false << 1 << false;
    }

    void backsound_plan()
    {
        QFETCH(bool, enabled);
        QFETCH(int, files);
        QFETCH(bool, active);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/a.mp4", 10)};
        in.settings.backsound_enabled = enabled;
        in.settings.backsound_volume = 45;
        for (int i = 0; i < files; ++i)
            in.backsounds << backsound(QStringLiteral("/m/bg%1.mp3").arg(i));
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", 10);
        // Several music files or one, the export reads a single file with this name, so the export
        // command does not depend on their number.
        const QString joined = QDir(temp.path()).filePath("combined_backsound.flac");
        QCOMPARE(job.builder_options.backsound_path.value_or(QString()), active ? joined : QString());
        QCOMPARE(job.steps.first().status_text, active ? QStringLiteral("Menyiapkan musik latar") : QStringLiteral("Export"));
        // Checked besides the text above, because an optional holding an empty path would look
        // like no music there but count as music to code that asks has_value.
        QCOMPARE(job.builder_options.backsound_path.has_value(), active);
        // Music in use sets this flag although no track replaces the sound here.
        QCOMPARE(job.builder_options.mute_audio_asli, active);
        // The volume is passed on in each row, also when no music is in use.
        QCOMPARE(job.builder_options.backsound_volume, 45);
        // The music file is temporary from the plan on: a failed join may leave half of it.
        QCOMPARE(job.temp_files.contains(joined), active);
        // The music is read until the end like the clips.
        QCOMPARE(job.source_paths.filter(QRegularExpression("^/m/bg\\d\\.mp3$")).size(), active ? files : 0);
        // Only with music is there a path to dereference and a step of its own, whose last
        // argument is the file the export will read.
        if (active) {
            QCOMPARE(*job.builder_options.backsound_path, joined);
            QCOMPARE(job.steps.first().command.last(), joined);
        }
    }

    // One file is converted directly, several go through a filter graph. -vn leaves out cover
    // pictures, FLAC keeps the sound unchanged for the later encoding, and a length limit above 0
    // adds -t just before the output.
    void backsound_command_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<double>("max_seconds");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one file") << 1 << 0.0
                                  << QStringList{"ffmpeg", "-y", "-fflags", "+genpts", "-i", "/m/bg0.mp3", "-vn",
                                                 "-c:a", "flac", "/t/combined_backsound.flac"};
        // With -t before the output name ffmpeg stops writing after 90.5 s, so long music is not
        // converted far beyond the end of the export.
        QTest::newRow("one file, no longer than the export")
            << 1 << 90.5
            << QStringList{"ffmpeg", "-y", "-fflags", "+genpts", "-i", "/m/bg0.mp3", "-vn", "-c:a", "flac",
                           "-t", "90.5", "/t/combined_backsound.flac"};
        // The concat filter needs the same sample format, rate and channel layout in each part, so
        // every input is brought to these before joining.
        const QString norm = "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo,aresample=44100";
        QTest::newRow("two files")
            << 2 << 0.0
            << QStringList{"ffmpeg", "-y", "-fflags", "+genpts", "-i", "/m/bg0.mp3", "-i", "/m/bg1.mp3",
                           "-filter_complex",
                           "[0:a]" + norm + "[a0];[1:a]" + norm + "[a1];[a0][a1]concat=n=2:v=0:a=1[aout]",
                           "-map", "[aout]", "-vn", "-c:a", "flac", "/t/combined_backsound.flac"};
        // The limit comes after the graph and applies to the joined sound, not to each file. A
        // whole number is written with one decimal, 3600.0.
        QTest::newRow("two files, an hour at most")
            << 2 << 3600.0
            << QStringList{"ffmpeg", "-y", "-fflags", "+genpts", "-i", "/m/bg0.mp3", "-i", "/m/bg1.mp3",
                           "-filter_complex",
                           "[0:a]" + norm + "[a0];[1:a]" + norm + "[a1];[a0][a1]concat=n=2:v=0:a=1[aout]",
                           "-map", "[aout]", "-vn", "-c:a", "flac", "-t", "3600.0",
                           "/t/combined_backsound.flac"};
        // An empty expectation sends the test to checks on parts of the graph, as the full command
        // for twelve files would be hard to read.
        QTest::newRow("twelve files") << 12 << 0.0 << QStringList{};
    }

    void backsound_command()
    {
        QFETCH(int, files);
        QFETCH(double, max_seconds);
        QFETCH(QStringList, expected);
        QList<BacksoundItem> items;
        for (int i = 0; i < files; ++i)
            items << backsound(QStringLiteral("/m/bg%1.mp3").arg(i));
        // The result may be empty, namely for an empty list of files. It is checked before it is
        // dereferenced.
        const auto cmd = build_backsound_concat_command("ffmpeg", items, "/t/combined_backsound.flac", max_seconds);
        QVERIFY(cmd);
        if (!expected.isEmpty()) {
            QCOMPARE(*cmd, expected);
            return;
        }
        // The graph is the argument after its switch. Were the switch absent, indexOf would give
        // -1 and this would read the program name, on which the checks below fail.
        const QString graph = cmd->at(cmd->indexOf("-filter_complex") + 1);
        QVERIFY(graph.contains("[11:a]aformat=") && graph.contains("[a11]"));
        // The labels follow the number of the input and not the alphabet, where a10 would come
        // before a2 and the files would play in the wrong order.
        QVERIFY(graph.endsWith("[a0][a1][a2][a3][a4][a5][a6][a7][a8][a9][a10][a11]concat=n=12:v=0:a=1[aout]"));
        // No files, no command, with and without a length limit. These two checks run only in the
        // row with twelve files, since the other rows have returned by now.
        QVERIFY(!build_backsound_concat_command("ffmpeg", {}, "/t/x.m4a"));
        QVERIFY(!build_backsound_concat_command("ffmpeg", {}, "/t/x.m4a", 10.0));
    }

    // The music step alone with the real tool: files of other rates, channel counts and a cover
    // picture become one sound stream.
    void music_step_runs_ffmpeg()
    {
        const QString mp3 = test_media::mp3_with_cover();  // mono, with a cover picture
        const QString wav = test_media::wav();             // stereo
        QVERIFY(!mp3.isEmpty() && !wav.isEmpty());
        QTemporaryDir temp;
        const QString out = QDir(temp.path()).filePath("combined_backsound.flac");
        JobStep step;
        step.status_text = JOIN_STEP_MUSIC_TEXT;
        step.command = *build_backsound_concat_command(test_media::ffmpeg_path(), {backsound(mp3), backsound(wav)}, out);
        FFmpegRunner runner;
        // The spy is connected before the start, so the signal cannot be missed.
        QSignalSpy finished(&runner, &FFmpegRunner::finished_signal);
        runner.run_steps({step}, 5.0);
        // wait() runs the event loop, which the runner needs to hear from its process, and gives
        // up after 60 s. It counts on the signal being sent after run_steps has returned.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().at(0).value<JobResult>().status, JobStatus::Done);
        const double d = test_media::probe_duration(out);
        // The two files last about 5 s together. A result near the length of one of them would
        // mean that the other was not joined; the margin allows for the padding of MP3.
        QVERIFY2(d > 4.8 && d < 5.3, qPrintable(QString::number(d)));
        const QJsonArray streams = test_media::probe_json(out).value("streams").toArray();
        QCOMPARE(streams.size(), 1);  // no picture stream from the cover
        QCOMPARE(streams.at(0).toObject().value("codec_name").toString(), QStringLiteral("flac"));
    }

    // A join with music names each step for the user, and its music step may fail: then the
    // steps without the music run, with the clips' own sound where no tracks replace it.
    void join_steps_with_music_data()
    {
        // Each row has two step lists: the normal one and the one that runs if the music step
        // fails. The second is the first without the music step, but its export command is a
        // different one, since it must not read the music file.
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("instead_texts");
        QTest::newRow("tracks and music") << true << ProcessMode::Fast
                                          << QStringList{"Menyiapkan musik latar", "Menggabungkan audio", "Export"}
                                          << QStringList{"Menggabungkan audio", "Export"};
        // Repeated, the clip's sound is laid pass by pass on its picture first.
        QTest::newRow("music over a copied clip") << false << ProcessMode::Fast
                                                  << QStringList{"Menyiapkan musik latar", "Menyiapkan suara klip", "Export"}
                                                  << QStringList{"Menyiapkan suara klip", "Export"};
        QTest::newRow("music over a re-encoded clip") << false << ProcessMode::Encode
                                                      << QStringList{"Menyiapkan musik latar", "Menyiapkan klip", "Export"}
                                                      << QStringList{"Menyiapkan klip", "Export"};
    }
    void join_steps_with_music()
    {
        QFETCH(bool, tracks);
        QFETCH(ProcessMode, mode);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, instead_texts);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/clip.mp4", 10)};
        if (tracks)
            in.audios = {audio("/m/track.mp3", 25)};
        in.settings.mode_proses = mode;
        in.settings.backsound_enabled = true;
        BacksoundItem music = backsound("/m/music.mp3");
        // Shorter than the 25 s of the export, so the checks below can tell the limit of the
        // command from the length the step really produces.
        music.duration = 12;
        in.backsounds = {music};
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", 25);
        const QString joined = QDir(temp.path()).filePath("combined_backsound.flac");

        QCOMPARE(step_texts(job.steps), texts);
        const JobStep &step = job.steps.first();
        // -t carries the length of the export, 25 s, and not the 12 s of the music. A limit longer
        // than the file changes nothing.
        QCOMPARE(step.command, (QStringList{in.ffmpeg_path, "-y", "-fflags", "+genpts", "-i", "/m/music.mp3", "-vn",
                                            "-c:a", "flac", "-t", "25.0", joined}));
        // Progress is measured against what will be written: the smaller of 12 and 25. Measured
        // against 25, the step would end at about half of its share.
        QCOMPARE(step.output_seconds, 12.0);   // the music is shorter than the export
        // Of the steps compared here, this is the one whose failure does not end the job. The
        // notice to show in that case is stored with the step, as the runner knows nothing about
        // music.
        QCOMPARE(step.on_failure, StepFailure::SkipWithNotice);
        QCOMPARE(step.skip_notice.kind, NoticeKind::MusicLeftOut);
        QCOMPARE(step.skip_notice.text, QStringLiteral("[Backsound] Musik latar dilewati — export berjalan tanpa backsound."));
        // After a skip the remaining steps are dropped and instead_if_skipped takes their place.
        // Carrying on with them would fail, because the export reads the file that was not made.
        QVERIFY(step.replace_rest_if_skipped);
        // With the music, the export reads it; without it, nothing does.
        QVERIFY(job.steps.last().command.contains(joined));
        const JobSteps instead(step.instead_if_skipped.cbegin(), step.instead_if_skipped.cend());
        QCOMPARE(step_texts(instead), instead_texts);
        for (const JobStep &other : instead) {
            QVERIFY2(!other.command.contains(joined), qPrintable(other.command.join(' ')));
            // There is no second way out: a failure in one of these steps ends the job.
            QCOMPARE(other.on_failure, StepFailure::FailJob);
        }
        const FFmpegCommand export_without = instead.last().command;
        // Both versions write the same output path, so checking and naming the result work alike
        // whether the music was skipped or not.
        QCOMPARE(export_without.last(), QStringLiteral("/tmp/out.mp4"));
        // -an would drop the sound altogether. Leaving out the music must not make the result
        // silent.
        QVERIFY(!export_without.contains("-an"));
        if (tracks) {
            QVERIFY(export_without.contains(QDir(temp.path()).filePath("combined_audio.flac")));
        } else if (mode == ProcessMode::Fast) {
            // The clip's picture is copied pass after pass, its sound laid pass by pass beside it.
            QVERIFY(instead.first().command.contains("flac"));
            // From the first -map on: the picture comes from input 0 and is copied, the sound from
            // input 1 and is encoded to AAC.
            QCOMPARE(export_without.mid(export_without.indexOf("-map"), 8),
                     (QStringList{"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac"}));
        } else {
            // The clip's own sound, made beside its picture on the canvas.
            QVERIFY(instead.first().command.contains("pcm_s16le"));
            QCOMPARE(export_without.mid(export_without.indexOf("-map"), 4),
                     (QStringList{"-map", "0:v:0", "-map", "1:a:0"}));
        }
    }

    // A music file without readable sound is named and left out at planning; the rest plays.
    void unreadable_music_is_named_and_left_out_data()
    {
        // Codec "-" marks a file without readable sound. Unlike a music step that fails while
        // running, these files are already known when the plan is made, so no step is wasted on
        // them.
        QTest::addColumn<QStringList>("codecs");    // one music file each, named m0.mp3, m1.mp3 …
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("joined");            // files in the music join; 0: no music at all
        QTest::newRow("one of two unreadable")
            << QStringList{"-", "mp3"} << QStringList{"[Backsound] File musik tidak terbaca, dilewati: m0.mp3"} << 1;
        // Two notices in this order: first the files by name, gathered in one line, then the news
        // that the export runs without music at all.
        QTest::newRow("all unreadable")
            << QStringList{"-", "-"}
            << QStringList{"[Backsound] File musik tidak terbaca, dilewati: m0.mp3, m1.mp3",
                           "[Backsound] Musik latar dilewati — export berjalan tanpa backsound."}
            << 0;
        QTest::newRow("all fine") << QStringList{"aac", "mp3"} << QStringList{} << 2;
    }

    void unreadable_music_is_named_and_left_out()
    {
        QFETCH(QStringList, codecs);
        QFETCH(QStringList, notices);
        QFETCH(int, joined);
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/a.mp4", 10)};
        in.settings.backsound_enabled = true;
        for (int i = 0; i < codecs.size(); ++i)
            in.backsounds << backsound(QStringLiteral("/m/m%1.mp3").arg(i), codecs.at(i));
        const PreparedJoinJob job = plan_join_commands(in, "/tmp/out.mp4", 10);
        QStringList texts;
        for (const JobNotice &notice : job.notices) {
            texts << notice.text;
            QCOMPARE(notice.kind, NoticeKind::MusicLeftOut);
        }
        QCOMPARE(texts, notices);
        for (const QString &line : notices)
            QVERIFY(job.log_lines.contains(line));
        // The first step tells whether music is made, since its step comes before the others. One
        // readable file is enough for it.
        const bool music_step = job.steps.first().status_text == JOIN_STEP_MUSIC_TEXT;
        QCOMPARE(music_step, joined > 0);
        // Counts the music paths among the arguments: a file that was left out must not reach
        // ffmpeg, or the step would fail for the others too.
        if (joined > 0)
            QCOMPARE(job.steps.first().command.filter(QRegularExpression("^/m/m\\d\\.mp3$")).size(), joined);
        // Without any music the clip keeps its own sound.
        QCOMPARE(job.builder_options.mute_audio_asli, joined > 0);
        // Said once, as a notice, when the export starts.
        const ExportPlan plan = export_plan_for(job, nullptr, test_media::ffprobe_path());
        // The texts are in the job's log lines as well as in its notices. export_plan_for takes
        // them out of the log lines, because the export reports each notice itself and the user
        // would read them twice.
        QCOMPARE(plan.notices.size(), notices.size());
        for (const QString &line : notices)
            QVERIFY(!plan.log_lines.contains(line));
    }

    // The export writes the lists when it starts (and runs nothing then); the music is made by
    // its first step.
    void export_plan_writes_the_lists_at_the_start()
    {
        QTemporaryDir temp;
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video(test_media::clip_with_sound(), 2)};
        in.audios = {audio(test_media::wav(), 2)};
        in.settings.backsound_enabled = true;
        in.backsounds = {backsound(test_media::wav())};
        const PreparedJoinJob job = plan_join_commands(in, QDir(temp.path()).filePath("out.mp4"), 2);
        const QString joined = QDir(temp.path()).filePath("combined_backsound.flac");
        // The joined music is named last among the temporary files although its step runs first.
        QCOMPARE(job.temp_files.last(), joined);
        QCOMPARE(job.temp_files.size(), 3);  // the clips' list, joined tracks, joined music
        const ExportPlan plan = export_plan_for(job, nullptr, test_media::ffprobe_path());
        QCOMPARE(step_commands(plan.steps), step_commands(job.steps));
        QCOMPARE(plan.temp_files, job.temp_files);
        QCOMPARE(plan.ffprobe_path, test_media::ffprobe_path());
        // The policy keeps a file that appears under the output name between planning and the end
        // of the export.
        QCOMPARE(plan.output_policy, OutputPolicy::KeepExisting);
        QCOMPARE(plan.source_paths, job.source_paths);
        // The list writing is handed over as a function. It is tested for being set before it is
        // called below.
        QVERIFY(plan.prepare);
        // Still no file after making the export plan. A plan that is dropped before its start
        // therefore leaves nothing behind.
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
        plan.prepare();
        // The tracks are inputs of their own join step: only the clips need a list.
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files, QDir::Name), QStringList{"video_list.txt"});
        QFile vl(job.builder_options.video_list_path);
        QVERIFY(vl.open(QIODevice::ReadOnly));
        // Only the file name is looked for, as the way the list spells and quotes the full path is
        // not the subject here.
        QVERIFY(QString::fromUtf8(vl.readAll()).contains(QFileInfo(test_media::clip_with_sound()).fileName()));
    }

    // The music step fails for real while the export runs: the export goes on without it, the
    // user is told, and the result keeps the sound it would have without music.
    void failed_music_step_leaves_the_music_out_data()
    {
        // "gone" deletes the music file and lets the real ffmpeg fail on it. Any other text is
        // shell code that runs in place of ffmpeg for the music step only.
        QTest::addColumn<QString>("failure");   // "gone": real ffmpeg; else the music step's script
        QTest::addColumn<bool>("track");
        QTest::newRow("music file gone before the start") << "gone" << false;
        QTest::newRow("music file gone, a replacement track plays") << "gone" << true;
        // The shell kills itself, so the process ends by a signal and not with an exit code of its
        // own choice. That has to be handled like an ordinary failure.
        QTest::newRow("music step crashes") << "kill -9 $$" << false;
        // A hundred lines on the error output, then exit code 1: long output from the tool must
        // neither block the step nor hide the notice.
        QTest::newRow("music step fails with a long error")
            << "i=0; while [ $i -lt 100 ]; do printf 'line %03d of noise\\n' $i >&2; i=$((i+1)); done; exit 1" << false;
    }
    void failed_music_step_leaves_the_music_out()
    {
        QFETCH(QString, failure);
        QFETCH(bool, track);
        QTemporaryDir temp;
        // A copy of its own, because the "gone" rows delete it and other tests share the original.
        const QString music = QDir(temp.path()).filePath("musik.wav");
        QVERIFY(QFile::copy(test_media::wav(), music));
        auto folder = JobTempFolder::create(QDir(temp.path()).filePath("app/temp"));
        JoinJobInputs in = base_inputs(folder->path());
        // The loop in the script leaves the last argument, the output path, in $last. If it is the
        // music file the failing code runs; otherwise exec hands over to the real tool with the
        // same arguments. arg() with two values fills both places in one pass, so a %03d inside
        // the failure text is not taken for a place to fill.
        if (failure != "gone") {
            // Only the music step fails; every other command is the real tool's.
            in.ffmpeg_path = test_media::write_script(
                temp.path(), "ffmpeg",
                QStringLiteral("for last; do :; done\ncase \"$last\" in *combined_backsound.flac) %1;; esac\nexec '%2' \"$@\"\n")
                    .arg(failure, test_media::ffmpeg_path()));
        }
        in.settings.output_dir = temp.path();
        in.settings.output_name = "hasil.mp4";
        in.settings.backsound_enabled = true;
        // Probed with the real ffprobe, as this plan is going to run and its result is checked
        // against what the records say.
        in.videos = {build_video_item(in.ffprobe_path, test_media::clip_with_sound())};
        if (track)
            in.audios = {build_audio_item(in.ffprobe_path, test_media::wav())};
        const AudioItem probed = build_audio_item(in.ffprobe_path, music);
        // The fields are filled by position, so this line depends on their order in BacksoundItem:
        // path, name, length, codec.
        in.backsounds = {BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec}};
        const PreparedJoinJob job = prepare_join_job(in);
        QCOMPARE(job.steps.first().status_text, QStringLiteral("Menyiapkan musik latar"));
        // The file is removed after the plan was made, so the plan still holds its music step, and
        // the failure comes while the export runs.
        if (failure == "gone")
            QVERIFY(QFile::remove(music));   // ffprobe read it; ffmpeg will not find it
        ExportPlan plan = export_plan_for(job, folder, in.ffprobe_path);
        // The path is noted while the folder object is still held, to look for the folder after
        // the job has ended.
        const QString job_folder = folder->path();
        // Gives up the test's own hold on the folder. The plan keeps the other one, so the folder
        // lasts until the job lets go of it.
        folder.reset();

        ExportJob export_job(std::move(plan));
        QSignalSpy notices(&export_job, &ExportJob::notice_signal);
        QSignalSpy finished(&export_job, &ExportJob::finished_signal);
        QStringList statuses;
        QStringList logs;
        // Progress arrives many times for one step, so only the first sight of each text is kept.
        // That gives the order of the steps, but a text that came back later would not show.
        connect(&export_job, &ExportJob::progress_signal, this, [&](int, const QString &status) {
            if (!statuses.contains(status))
                statuses << status;
        });
        connect(&export_job, &ExportJob::log_signal, this, [&](const QString &line) { logs << line; });
        export_job.start();
        QVERIFY(finished.wait(120000));
        // Skipping a step and swapping the rest must not make the job report its end twice.
        QCOMPARE(finished.size(), 1);
        const JobResult result = finished.first().at(0).value<JobResult>();
        // An export without its music still counts as done. The loss is told by the notice and not
        // by the status or the failure kind.
        QVERIFY2(result.status == JobStatus::Done, qPrintable(result.message));
        QCOMPARE(result.failure, FailureKind::None);

        const JobNotice left_out{NoticeKind::MusicLeftOut,
                                 QStringLiteral("[Backsound] Musik latar dilewati — export berjalan tanpa backsound.")};
        // One notice in total, the same through the signal and through notices(), so a window
        // opened later can still show it.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).value<JobNotice>(), left_out);
        QCOMPARE(export_job.notices(), QList<JobNotice>{left_out});
        // The log keeps the technical side: the code, which is not 0 and may be negative, and the
        // text of the skipped step.
        QVERIFY2(!logs.filter(QRegularExpression("^FFmpeg gagal \\(kode -?[1-9][0-9]*\\); tahap dilewati: Menyiapkan musik latar$")).isEmpty(),
                 qPrintable(logs.join('\n')));
        const QString dots = QString(QChar(0x2026));
        // The texts of the steps that ran, each with an ellipsis, then the check of the result and
        // the closing text. The music step appears because it was started, and the steps after it
        // come from the replacement list.
        QStringList expected_statuses{"Menyiapkan musik latar" + dots};
        if (track)
            expected_statuses << "Menggabungkan audio" + dots;
        expected_statuses << "Export" + dots << "Memeriksa hasil" + dots << "Selesai";
        QCOMPARE(statuses, expected_statuses);

        // The clip's own sound (or the track) is there for the whole result.
        const QString out = QDir(temp.path()).filePath("hasil.mp4");
        QCOMPARE(export_job.output_path(), out);
        QStringList kinds;
        for (const QJsonValue &st : test_media::probe_json(out).value("streams").toArray())
            kinds << st.toObject().value("codec_type").toString();
        // Sorted, so the test does not depend on which stream comes first in the file.
        kinds.sort();
        QCOMPARE(kinds, QStringList({"audio", "video"}));
        // Clip and track are both 2 s long. The margin covers whole frames at the end of picture
        // and sound.
        QVERIFY(qAbs(test_media::probe_duration(out) - 2.0) < 0.3);
        // export_job still exists at this point, so the folder goes when the job ends and not when
        // the object is destroyed.
        QVERIFY(!QFileInfo::exists(job_folder));
        QVERIFY(!QFileInfo::exists(job.builder_options.backsound_path.value_or(QString())));
    }

    // The expected length follows the automatic rule: in the first row the two tracks with 5 s in
    // total, in the second the two clips with 4 s, as there are no tracks. The MP3 carries a cover
    // picture, which must not become a second picture stream.
    void assembled_job_runs_data()
    {
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<double>("expected_duration");
        QTest::newRow("one clip repeated under two tracks and music")
            << QStringList{test_media::clip_with_sound()} << QStringList{test_media::wav(), test_media::mp3_with_cover()}
            << 5.0;
        QTest::newRow("two clips, one silent, with music")
            << QStringList{test_media::clip_silent(), test_media::clip_with_sound()} << QStringList{} << 4.0;
    }

    // The whole road with the real tools: plan, then the export job writes the lists, makes the
    // music, runs the steps, checks the result and names it.
    void assembled_job_runs()
    {
        QFETCH(QStringList, clips);
        QFETCH(QStringList, tracks);
        QFETCH(double, expected_duration);
        QTemporaryDir temp;
        auto folder = JobTempFolder::create(QDir(temp.path()).filePath("app/temp"));
        JoinJobInputs in = base_inputs(folder->path());
        // The result goes outside the job's folder, which is deleted at the end.
        in.settings.output_dir = temp.path();
        in.settings.output_name = "hasil";
        in.settings.quality = JoinQuality::Small;
        in.settings.backsound_enabled = true;
        in.backsounds = {backsound(test_media::wav())};
        for (const QString &c : clips) {
            // The lengths are probed because the plan computes the target and the passes from
            // them, and an invented length would make the check of the real result fail.
            in.videos << video(c, test_media::probe_duration(c), QStringLiteral("320x240"));
            // The planner must know which clip has no sound of its own, or it would ask ffmpeg for
            // a stream that is not there.
            in.videos.last().has_audio = c != test_media::clip_silent();
        }
        for (const QString &t : tracks)
            in.audios << audio(t, test_media::probe_duration(t));

        const PreparedJoinJob job = prepare_join_job(in);
        QStringList texts{"Menyiapkan musik latar"};
        if (!tracks.isEmpty())
            texts << "Menggabungkan audio";
        // Several clips: each brought onto the canvas once, named for the user.
        if (clips.size() > 1)
            texts << "Menyiapkan klip 1/2" << "Menyiapkan klip 2/2";
        texts << "Export";
        QCOMPARE(step_texts(job.steps), texts);
        const QString job_folder = folder->path();
        // The plan takes a share of the folder before the test gives up its own on the next line.
        // In the other order the folder could be gone before the job starts.
        ExportJob export_job(export_plan_for(job, folder, in.ffprobe_path));
        folder.reset();
        QSignalSpy finished(&export_job, &ExportJob::finished_signal);
        QSignalSpy notices(&export_job, &ExportJob::notice_signal);
        export_job.start();
        QVERIFY(finished.wait(180000));
        QVERIFY2(finished.first().at(0).value<JobResult>().status == JobStatus::Done,
                 qPrintable(finished.first().at(0).value<JobResult>().message));
        // Other notices are allowed: the row with two clips leaves the default stream copy, which
        // is told as a re-encode.
        for (const QList<QVariant> &notice : notices)
            QVERIFY(notice.at(0).value<JobNotice>().kind != NoticeKind::MusicLeftOut);
        QCOMPARE(job.output_path, QDir(temp.path()).filePath("hasil.mp4"));
        QCOMPARE(export_job.output_path(), job.output_path);
        const double d = test_media::probe_duration(job.output_path);
        // The margin is there because the result ends at whole frames of picture and sound, not at
        // the exact second.
        QVERIFY2(qAbs(d - expected_duration) < 0.35, qPrintable(QString::number(d)));
        QStringList kinds;
        for (const QJsonValue &st : test_media::probe_json(job.output_path).value("streams").toArray())
            kinds << st.toObject().value("codec_type").toString();
        kinds.sort();
        QCOMPARE(kinds, QStringList({"audio", "video"}));
        // Everything temporary went with the job's folder.
        for (const QString &f : job.temp_files)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        QVERIFY(!QFileInfo::exists(job_folder));
    }

    void prepare_puts_the_log_in_road_order()
    {
        QTemporaryDir temp;
        // The file carries the name that "ab:c" has after cleaning, so the test also shows that
        // the search for a free name uses the cleaned name.
        QFile old(QDir(temp.path()).filePath("ab_c.mp4"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        JoinJobInputs in = base_inputs(temp.path());
        in.videos = {video("/m/a.mp4", 10, "1280x720"), video("/m/b.mp4", 20, "640x480")};
        in.audios = {audio("/m/s.mp3", 45)};
        in.settings.output_name = "ab:c";
        const PreparedJoinJob job = prepare_join_job(in);
        QCOMPARE(job.output_path, QDir(temp.path()).filePath("ab_c_2.mp4"));
        QCOMPARE(job.output_name_update.value_or(QString()), QStringLiteral("ab_c_2.mp4"));
        // Automatic duration is the default, so the 45 s track decides and not the 30 s of clips.
        QCOMPARE(job.target_duration, 45.0);
        // One pass of both clips lasts 10 + 20 = 30 s, and 45 / 30 = 1.5 is rounded up to 2.
        QCOMPARE(job.repeat, 2);
        // First the lines about the output name, then the reason for re-encoding, the encoder and
        // the canvas. A line added anywhere in planning changes this count.
        QCOMPARE(job.log_lines.size(), 5);
        QVERIFY(job.log_lines.at(0).startsWith("Nama file disesuaikan"));
        QVERIFY(job.log_lines.at(1).startsWith("Nama output sudah dipakai"));
        QVERIFY(job.log_lines.at(2).startsWith("[Concat] Multi-video (resolusi berbeda)"));
        QVERIFY(job.log_lines.at(3).startsWith("Mode encoder VGA: video → libx264"));
        QVERIFY(job.log_lines.at(4).startsWith("[Normalize] Target canvas 1280x720 @30fps"));

        // The same inputs with a manual duration of 0. The text is that of
        // validate_join_before_export and not the one compute_join_target_duration has for the
        // same value, so the validation runs first.
        in.settings.auto_duration = false;
        in.settings.manual_duration_seconds = 0;
        QCOMPARE(error_text([&] { prepare_join_job(in); }),
                 QStringLiteral("Isi durasi hasil: pilih preset atau isi Jam:Menit:Detik (minimal 1 detik)."));
    }

private:
    // Builds the expected status line from the stored detection, so the rows of encoder_choice
    // need not spell it out. An empty status is read as the CPU default, as the decision does.
    static QString format_encoder_status_line_for_test(const EncoderStatus &stored)
    {
        const EncoderStatus s = stored.isEmpty() ? default_encoder_status() : stored;
        QStringList parts;
        // Keys and labels belong together by position, and their order is the order in the line. A
        // new encoder needs an entry in both lists and a higher bound in the loop.
        const QStringList keys{"h264_nvenc", "h264_qsv", "h264_amf", "libx264"};
        const QStringList labels{"NVIDIA NVENC", "Intel QSV", "AMD AMF", "libx264 (CPU)"};
        for (int i = 0; i < 4; ++i)
            parts << labels[i] + (s.value(keys[i]) ? " tersedia" : " tidak tersedia");
        return parts.join(" | ");
    }
};

// The tests need an event loop for processes and signals but no window, so this main makes a
// QCoreApplication and runs without a display. The moc file is included because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestJoinJob)
#include "tst_join_job.moc"
