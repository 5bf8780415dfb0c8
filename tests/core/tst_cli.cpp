/*
 * Starts the built vandrel-cli executable as a child process and judges it by exit status, stdout,
 * stderr and the files it leaves. Dry-run tests plan the same job in this process through the
 * core's functions and compare the two plans as JSON text, while real runs are checked by probing
 * the written media. Table rows hold placeholder words such as CLIP or OUT, which the test body
 * swaps for real paths, because the case folder is made only there. Small shell scripts take
 * FFmpeg's place where a failure, a slow step or a badly timed signal is needed. The generated
 * media are shared by the tests, so a test that changes a source works on a copy.
 */
#include <QtTest>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

#include "core/plans/conversion_jobs.h"
#include "core/media/encoder_status.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/filename_safe.h"
#include "core/plans/join_job.h"
#include "core/plans/loop_job.h"
#include "test_media.h"

// The command-line tool is driven as a user would drive it: the built executable, its exit
// status, its stdout and stderr, and the files it leaves behind.

namespace {

// The macro has to expand to a string literal: it is joined to "/vandrel-cli" by adjacent-literal
// concatenation, so the path under test is fixed at build time.
const QString CLI = QStringLiteral(VANDREL_BINARY_DIR "/vandrel-cli");
// Expected word for word by both mixed-list rows, so a real run and a dry run have to refuse the
// list with the same sentence.
const QString MIXED_LOOP_TEXT =
    QStringLiteral("Mode Loop Video: daftar hanya boleh file video. Hapus file audio atau ganti mode.");

// The defaults double as the answer for a run that never started: run_cli returns the record
// untouched, and an exit code of -1 matches none of the codes the tests expect (0, 1, 2, 130).
struct CliRun {
    int exit_code = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;

    // Empty parts are dropped, so the newline that ends the last line does not count as a further
    // line: "a\nb\n" gives two entries and no output gives an empty list. Blank lines in the
    // middle are therefore not counted either.
    QStringList out_lines() const { return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts); }
    QStringList err_lines() const { return QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts); }
    // QList::value answers an index out of range with an empty string. A run that printed nothing
    // asks for index -1 and gets "", so the comparison in the test fails normally instead of at()
    // stopping the whole test program.
    QString last_out_line() const { return out_lines().value(out_lines().size() - 1); }
    QString describe() const
    {
        // The last 3000 characters of each stream are kept, since an error stands near the end.
        // Both texts go in through one two-string arg() call, which substitutes in a single pass:
        // a "%3" inside the tool's stdout stays text instead of being replaced by stderr.
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
            .arg(exit_code)
            .arg(QString::fromUtf8(out).right(3000), QString::fromUtf8(err).right(3000));
    }
};

// Runs the tool to its end and collects what it printed. A run that exceeds the timeout is killed,
// which on Unix means it ended by a signal, so it comes back with `crashed` set and can be told
// from an ordinary non-zero exit.
CliRun run_cli(const QStringList &args, int timeout_ms = 60000)
{
    QProcess p;
    // With the null device as standard input, a program in the run that reads it gets end of file
    // at once instead of waiting for keys nobody presses.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(CLI, args);
    CliRun r;
    if (!p.waitForStarted(10000))
        return r;
    // waitForFinished also empties the output pipes while it waits, so a talkative run cannot
    // stall on a full pipe, and the two reads further down get the whole text.
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        // The second wait collects the killed child, so its exit status is settled before it is
        // read below.
        p.waitForFinished(5000);
    }
    r.exit_code = p.exitCode();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Every file below `dir` (none when the folder does not exist).
QStringList files_under(const QString &dir)
{
    QStringList out;
    // Hidden and System entries are listed too, so a leftover dot file, a dangling link or a pipe
    // also counts as something left behind. Folders do not count, which is why some tests look at
    // the temp folder with entryList as well. The order is the file system's, so callers compare
    // the whole list only where they expect a single name.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QJsonArray json_list(const QStringList &list) { return QJsonArray::fromStringList(list); }

// One array per command, each an array of its arguments. Keeping the arguments apart, rather than
// joined into one line, lets the comparison notice a blank or a quote that moved between two of
// them.
QJsonArray json_job(const FFmpegJob &job)
{
    QJsonArray out;
    for (const FFmpegCommand &command : job)
        out.append(json_list(command));
    return out;
}

// Must give the same keys as the tool's own JSON, including which keys are absent: the plans are
// compared as whole documents, so a key found on one side only makes the test fail.
QJsonObject step_json(const JobStep &step)
{
    QJsonObject out{{"status", step.status_text},
                    {"command", json_list(step.command)},
                    {"share", step.share},
                    {"output_seconds", step.output_seconds}};
    // The notice belongs to steps the job may do without. For a step that has to succeed the key
    // is left out altogether, and dry_run_join then reads it back as an empty string.
    if (step.on_failure == StepFailure::SkipWithNotice) {
        out.insert("skip_notice", step.skip_notice.text);
        // The replacement steps are steps themselves, so they are written by the same function,
        // called again. When the flag is set but the list is empty, the key still appears, with an
        // empty array.
        if (step.replace_rest_if_skipped) {
            QJsonArray instead;
            for (const JobStep &other : step.instead_if_skipped)
                instead.append(step_json(other));
            out.insert("instead_if_skipped", instead);
        }
    }
    return out;
}

// A dry run's plan: the export the core plans for the same records, its steps writing the
// partial file ("….part.mp4") that becomes the output after success and the check.
QJsonObject plan_json(const ExportPlan &plan, const QString &temp_dir, const QJsonArray &lists = QJsonArray())
{
    // The partial path is derived once from the output path and used twice, for rewriting the
    // steps and for the "partial" key, so the commands and the announced file name cannot
    // disagree.
    const QString partial = partial_output_path(plan.output_path);
    const JobSteps steps = steps_writing_partial(plan.steps, partial);
    QJsonArray steps_array;
    for (const JobStep &step : steps)
        steps_array.append(step_json(step));
    // Only the text of a notice goes into the plan; its kind is not part of the JSON and a change
    // of kind alone would go unnoticed here.
    QStringList notices;
    for (const JobNotice &notice : plan.notices)
        notices << notice.text;
    // QJsonObject keeps its keys sorted, so the order written here does not have to follow the
    // tool's. "commands" repeats what "steps" already holds, taken from the rewritten steps, so
    // both name the partial file.
    return {{"steps", steps_array},
            {"commands", json_job(step_commands(steps))},
            {"temp_files", json_list(plan.temp_files)},
            {"lists", lists},
            {"temp_dir", temp_dir},
            {"target_duration", plan.target_duration},
            {"notices", json_list(notices)},
            {"expected", QJsonObject{{"picture", plan.expected.picture},
                                     {"picture_seconds", plan.expected.picture_seconds},
                                     {"sound", plan.expected.sound},
                                     {"sound_seconds", plan.expected.sound_seconds}}},
            {"sources", json_list(plan.source_paths)},
            {"partial", partial},
            {"output", plan.output_path}};
}

// Calls itself for the companions, so a list nested at any depth is compared in full and not just
// by its path.
QJsonObject loop_list(const LoopConcatList &list)
{
    QJsonArray companions;
    for (const LoopConcatList &companion : list.companions)
        companions.append(loop_list(companion));
    // The length of one pass is written as a fraction, for example "7/2", and not divided: the
    // text then compares exactly, while a quotient could hide a difference in the two numbers or
    // bring in rounding.
    return {{"path", list.path},
            {"entries", QJsonArray::fromStringList(list.entries)},
            {"count", list.count},
            {"pass_us", QStringLiteral("%1/%2").arg(list.pass_us_num).arg(list.pass_us_den)},
            {"keep_start", list.keep_start},
            {"plain", list.plain},
            {"companions", companions}};
}

// The concat list comes first and the sound list second, and that order is part of the comparison.
// A job with neither gives an empty array, which is the same value plan_json uses when no lists
// are passed.
QJsonArray loop_lists(const PreparedLoopJob &job)
{
    QJsonArray out;
    for (const std::optional<LoopConcatList> &list : {job.concat_list, job.sound_list}) {
        if (list)
            out.append(loop_list(*list));
    }
    return out;
}

// The job folder a dry run planned in: inside the temporary folder, gone after the run.
QString planned_job_folder(const QByteArray &out, const QString &temp_root)
{
    // The folder's name is chosen by the run and appears inside the planned paths, so the tests
    // must read it back before they can plan the same job. For a temp root "/t/temp",
    // "/t/temp/job-1" is accepted; a deeper path, another prefix or a folder that still exists
    // gives an empty string, which the callers treat as a failure.
    const QString folder = QJsonDocument::fromJson(out).object().value("temp_dir").toString();
    if (QFileInfo(folder).dir().absolutePath() != QDir(temp_root).absolutePath()
        || !QFileInfo(folder).fileName().startsWith("job-") || QFileInfo::exists(folder))
        return QString();
    return folder;
}

QList<QJsonObject> streams_of(const QJsonObject &probe, const QString &type)
{
    // A probe without a "streams" array yields an empty list, because a missing JSON value
    // converts to an empty array, so a caller that expects no stream of a type needs no special
    // case.
    QList<QJsonObject> out;
    for (const QJsonValue &s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            out << s.toObject();
    return out;
}

// The first child process of `parent` (Linux /proc), or 0.
qint64 child_of(qint64 parent)
{
    // Goes through the process folders until one names `parent` as its parent. The first match
    // wins, so the answer is meaningful while the tool has a single child running. Entries without
    // a readable stat file, such as folders that are no process or processes that ended during the
    // scan, are passed over.
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid …": the name may hold blanks, so read after the last ')'.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the name come the state and then the parent's id: "812 (a b) S 700 ..." leaves "S"
        // and "700" as the first two parts, so a search for parent 700 returns 812.
        if (rest.size() > 1 && rest.at(1).toLongLong() == parent)
            return pid.toLongLong();
    }
    return 0;
}

// Alive and not a zombie.
bool process_alive(qint64 pid)
{
    // A process that ended but has not been collected by its parent keeps its stat file, with the
    // state Z. Counting it as alive would let the wait for FFmpeg's end run into its time limit
    // although nothing runs any more. No stat file at all means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// The JSON progress lines of a run's stderr; fails the test on a line that is not one.
QList<QJsonObject> progress_lines(const CliRun &r)
{
    // Lines that do not start with a brace, such as notices and log lines, are left out, and so is
    // a line that does not parse. In its rows without --verbose, real_run compares the number of
    // objects with the number of stderr lines, so a broken progress line shows up there.
    QList<QJsonObject> out;
    for (const QString &line : r.err_lines()) {
        if (!line.startsWith('{'))
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            out << doc.object();
    }
    return out;
}

// A small file system of its own at `dir` for one test, gone with the object. Mounting needs
// root; mounted() says whether it worked.
class TestMount {
public:
    // The folder is made before the check for root, so it exists whether or not the mount works.
    // The tests rely on that: they use the folder as the output folder, or take its write
    // permission away, when no mount is possible.
    TestMount(const QString &dir, const QString &options) : m_dir(dir)
    {
        QDir().mkpath(dir);
        if (::geteuid() != 0)
            return;
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", options, "tmpfs", dir});
        // Three conditions in a row: mount ended within ten seconds, was not ended by a signal and
        // reported success. Anything else leaves m_mounted false, and the test takes its other
        // way.
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    // Runs when the test body is left, also by a failing QVERIFY, which returns from the function.
    // The mount has to go before the temporary root folder is removed, since a folder with
    // something mounted on it cannot be deleted. Nothing is unmounted unless this object's own
    // mount worked.
    ~TestMount()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_dir});
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_dir;
    bool m_mounted = false;
};

} // namespace

// Qt Test calls initTestCase first, then the private slots one after another; a slot ending in
// _data fills the table for its namesake, which then runs once per row. The tool and media paths
// are set once at the start and only read afterwards, so the tests do not depend on each other's
// order.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_ffmpeg;
    QString m_ffprobe;
    QString m_clip;         // 2 s, 320x240, with sound
    QString m_silent;       // 2 s, 320x240, no sound
    QString m_wav;          // 2 s
    QString m_mp3;          // 3 s with cover
    QString m_long;         // 25 s, 640x360, with sound: an encode that lasts a few seconds
    QString m_sound_mp4;    // 2 s, sound only, in .mp4
    QString m_m4a;          // 2 s, sound only
    QString m_still;        // one PNG picture
    // Grows with each new_case() call and is never reset, so two rows, or two cases within one
    // test, cannot get the same folder.
    int m_case = 0;

    // A fresh output folder and temp folder for one case.
    struct Case {
        QString out_dir;
        QString temp_dir;
    };
    // The first call gives ".../case1/out" and ".../case1/temp". Only the output folder is
    // created; the temp folder is left to the run, and files_under answers with an empty list when
    // it was never made. The level above "out" belongs to the case too: scripts and copied sources
    // go there, where they do not count as output.
    Case new_case()
    {
        const QString base = m_root.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(base + "/out");
        return {base + "/out", base + "/temp"};
    }
    // These options belong to the tool as a whole, so the tests put them first and append the
    // command word and its own options. With the temp folder named explicitly, leftovers can be
    // looked for in a place that belongs to this case alone.
    QStringList tool_args(const Case &c) const
    {
        return {"--ffmpeg", m_ffmpeg, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir};
    }

private slots:
    // Finds the tools and makes the shared media. A failure or skip here keeps Qt Test from
    // running the other slots, so they need not ask again whether the programs or the clips exist.
    void initTestCase()
    {
        // A missing executable is a failure, not a skip: it is the very thing under test, unlike
        // ffmpeg and ffprobe, which a machine may lack.
        QVERIFY(QFileInfo(CLI).isExecutable());
        m_ffmpeg = test_media::ffmpeg_path();
        m_ffprobe = test_media::ffprobe_path();
        if (m_ffmpeg.isEmpty() || m_ffprobe.isEmpty())
            QSKIP("ffmpeg/ffprobe not installed");
        QVERIFY(m_root.isValid());
        m_clip = test_media::clip_with_sound();
        m_silent = test_media::clip_silent();
        m_wav = test_media::wav();
        m_mp3 = test_media::mp3_with_cover();
        // At 25 seconds an encode of this clip is still under way when the interruption tests see
        // the first progress and send their signal. The ultrafast preset shortens only the making
        // of this source, not the tool's later work on it.
        m_long = test_media::make(
            QStringLiteral("cli_long_640x360.mp4"),
            {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=25", "-f", "lavfi", "-i",
             "sine=frequency=330:sample_rate=44100:duration=25", "-ac", "2", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest"});
        // The extension promises a video but the file has no picture stream, so a check by name
        // alone would let it through. The .m4a beside it has the same content under an honest
        // name.
        m_sound_mp4 = test_media::make(QStringLiteral("sound_only.mp4"),
                                       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac"});
        m_m4a = test_media::make(QStringLiteral("sound_only.m4a"),
                                 {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac"});
        // A single frame: ffprobe finds a picture stream, yet there is no usable length. That
        // separates the "duration not readable" refusals from the "no picture" ones.
        m_still = test_media::make(QStringLiteral("still.png"),
                                   {"-f", "lavfi", "-i", "color=c=orange:s=64x64:d=1", "-frames:v", "1"});
        for (const QString &file : {m_clip, m_silent, m_wav, m_mp3, m_long, m_sound_mp4, m_m4a, m_still})
            QVERIFY(!file.isEmpty());
    }

    // ---- dry runs: the very plan the core makes for the same records ----------------------

    void dry_run_join_data()
    {
        // A row gives the options as typed and, beside them, the settings they should come to
        // mean. The body passes the first to the tool and plans from the second, so a wrong
        // default or a misread option shows up as a different plan.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("two_clips");
        QTest::addColumn<bool>("with_audio");
        QTest::addColumn<bool>("with_backsound");
        QTest::addColumn<ProcessMode>("mode");
        QTest::addColumn<JoinQuality>("quality");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("backsound_volume");
        QTest::addColumn<int>("manual_seconds");  // 0: automatic

        // With no options the row spells out the defaults expected of the tool: fast mode,
        // balanced quality, volume 100, music volume 25 and automatic length.
        QTest::newRow("defaults, one clip") << QStringList{} << "out.mp4" << false << false << false
                                            << ProcessMode::Fast << JoinQuality::Balanced << 100 << 25 << 0;
        QTest::newRow("fast, audio and backsound")
            << QStringList{} << "out.mp4" << false << true << true << ProcessMode::Fast << JoinQuality::Balanced << 100 << 25 << 0;
        QTest::newRow("encode, high, volumes, manual length")
            << QStringList{"--mode", "encode", "--quality", "high", "--volume", "150", "--backsound-volume", "80",
                           "--duration", "00:00:07", "--encoder", "cpu"}
            << "out.mp4" << true << true << true << ProcessMode::Encode << JoinQuality::High << 150 << 80 << 7;
        // The name has no dot and two characters that get replaced, so it is both cleaned and
        // given a format: "hasil:akhir?" becomes "hasil_akhir_.mp4".
        QTest::newRow("small tier, name corrected")
            << QStringList{"--quality", "small", "--duration", "auto"} << "hasil:akhir?" << true << false << false
            << ProcessMode::Fast << JoinQuality::Small << 100 << 25 << 0;
    }

    // Runs the tool with --dry-run, reads the job folder it chose, then prepares the same join in
    // this process with that folder and compares the two plans. The later checks look at single
    // fields of the tool's plan, so they would also notice a mistake shared by both sides.
    void dry_run_join()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(bool, two_clips);
        QFETCH(bool, with_audio);
        QFETCH(bool, with_backsound);
        QFETCH(ProcessMode, mode);
        QFETCH(JoinQuality, quality);
        QFETCH(int, volume);
        QFETCH(int, backsound_volume);
        QFETCH(int, manual_seconds);

        const Case c = new_case();
        QStringList clips{m_clip};
        if (two_clips)
            clips << m_silent;
        // The tool's own options come first, then the command. The clips are added last, after the
        // tracks and the music, since they are the arguments without an option name.
        QStringList args = tool_args(c) + QStringList{"join", "--dry-run", "-o", c.out_dir + "/" + output};
        args += options;
        if (with_audio)
            args << "--audio" << m_wav << "--audio" << m_mp3;
        if (with_backsound)
            args << "--backsound" << m_mp3;
        args += clips;
        const CliRun r = run_cli(args);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        // The whole plan has to be one line of stdout, so that a program reading it can take a
        // line as a document. Anything else printed there would break the parsing.
        QCOMPARE(r.out_lines().size(), 1);
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        QVERIFY(files_under(c.out_dir).isEmpty());

        const QString job_folder = planned_job_folder(r.out, c.temp_dir);
        QVERIFY2(!job_folder.isEmpty(), r.out.constData());
        // The inputs are probed again here in the order in which they stood on the command line.
        // The order matters: it decides the order of the inputs and steps in the plan, and with it
        // the text that is compared.
        JoinJobInputs in;
        in.ffmpeg_path = m_ffmpeg;
        in.ffprobe_path = m_ffprobe;
        in.temp_dir = job_folder;
        for (const QString &clip : clips)
            in.videos << build_video_item(m_ffprobe, clip);
        if (with_audio)
            in.audios << build_audio_item(m_ffprobe, m_wav) << build_audio_item(m_ffprobe, m_mp3);
        if (with_backsound) {
            // Music is described by its own record type, so the probed audio record is carried
            // over field by field. The same MP3 may thus serve as a track and as music in one row.
            const AudioItem a = build_audio_item(m_ffprobe, m_mp3);
            in.backsounds << BacksoundItem{a.path, a.name, a.duration, a.audio_codec};
        }
        in.settings.output_name = output;
        in.settings.output_dir = c.out_dir;
        in.settings.mode_proses = mode;
        in.settings.quality = quality;
        // contains() looks for a whole list element, so only the row that passes "cpu" as a value
        // of its own leaves the automatic choice.
        in.settings.encoder_preference = options.contains("cpu") ? "cpu" : "auto";
        in.settings.volume_baru = volume;
        in.settings.backsound_enabled = with_backsound;
        in.settings.backsound_volume = backsound_volume;
        // Zero in the table stands for automatic length. The row with "00:00:07" sets the flag to
        // false and the manual length to 7 seconds.
        in.settings.auto_duration = manual_seconds == 0;
        in.settings.manual_duration_seconds = manual_seconds;
        in.encoder_status = default_encoder_status();
        const PreparedJoinJob job = prepare_join_job(in);
        // Checks the prepared job itself before the plans are compared: without this, a music file
        // lost on both sides would still give two equal plans.
        QCOMPARE(job.builder_options.backsound_path.has_value(), with_backsound);

        ExportPlan plan = export_plan_for(job, nullptr, m_ffprobe);
        // The command line's own word on a name typed without a format, the first notice.
        if (!output.contains('.'))
            plan.notices.prepend({NoticeKind::SettingChanged,
                                  QStringLiteral("Nama file tanpa ekstensi \u2014 disimpan sebagai: hasil_akhir_.mp4.")});
        // The typed name's notice has been added by now. It has to be there before the JSON is
        // built, since the notices are part of the compared text and their order counts.
        const QJsonObject expected = plan_json(plan, job_folder);
        const QJsonObject actual = QJsonDocument::fromJson(r.out).object();
        // The documents are compared as text rather than as objects, so a failure prints the
        // beginning of both plans instead of only saying that they differ.
        QCOMPARE(QJsonDocument(actual).toJson(), QJsonDocument(expected).toJson());
        // The music is the first step, which the export may do without.
        const QJsonObject first = actual.value("steps").toArray().first().toObject();
        // The preparation of the music must be an ordinary entry in "steps"; a separate "prepare"
        // key would be work outside the list of steps.
        QVERIFY(!actual.contains("prepare"));
        // Then the tracks, then each clip onto the canvas when the join re-encodes.
        const bool reencoded = two_clips || mode == ProcessMode::Encode;
        // Works out which step follows the music. One clip in fast mode without tracks goes
        // straight to "Export"; with tracks it is the joining of the audio; two clips give
        // "Menyiapkan klip 1/2" even in fast mode, because these two clips differ in their sound
        // and are re-encoded.
        const QString after_music = with_audio ? QStringLiteral("Menggabungkan audio")
                                    : reencoded ? (two_clips ? QStringLiteral("Menyiapkan klip 1/2")
                                                             : QStringLiteral("Menyiapkan klip"))
                                                : QStringLiteral("Export");
        QCOMPARE(first.value("status").toString(), with_backsound ? QStringLiteral("Menyiapkan musik latar") : after_music);
        QCOMPARE(first.value("skip_notice").toString(),
                 with_backsound ? QStringLiteral("[Backsound] Musik latar dilewati — export berjalan tanpa backsound.")
                                : QString());
        // If the music step is skipped, its replacement list stands in for the rest of the job. It
        // therefore has one step fewer than the full list, the music step itself: a plan of four
        // steps carries three. The first of them is the step that would have followed the music.
        const QJsonArray instead = first.value("instead_if_skipped").toArray();
        QCOMPARE(instead.size(), with_backsound ? actual.value("steps").toArray().size() - 1 : 0);
        if (with_backsound)
            QCOMPARE(instead.first().toObject().value("status").toString(), after_music);
        QVERIFY(actual.value("expected").toObject().value("picture").toBool());
        // Every file named on the command line is listed as a source. The encode row has two
        // clips, two tracks and one music file, so five; the default row has just its clip.
        QCOMPARE(actual.value("sources").toArray().size(),
                 clips.size() + (with_audio ? 2 : 0) + (with_backsound ? 1 : 0));
        if (output.contains(':'))
            QVERIFY(!QFileInfo(actual.value("output").toString()).fileName().contains(':'));
    }

    void dry_run_loop_data()
    {
        // As for the join, the options stand beside the settings they should mean. The third
        // column names the media by key, because a file may be asked for twice in one row.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<LoopTarget>("target_kind");
        QTest::addColumn<int>("value");        // repeats or preset minutes
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("mute");

        QTest::newRow("default ten repeats") << QStringList{} << "loop.mp4" << QStringList{"clip"}
                                             << LoopTarget::Count << 10 << "" << false;
        QTest::newRow("two clips, one hour, muted")
            << QStringList{"--preset", "60", "--mute"} << "loop.mp4" << QStringList{"clip", "silent"}
            << LoopTarget::Preset << 60 << "" << true;
        // The same clip twice counts as two entries of the cycle, not as a duplicate to be
        // removed. The name without a format also makes this the row that checks the added ".mp4".
        QTest::newRow("repeat count") << QStringList{"--repeat", "3"} << "loop" << QStringList{"clip", "clip"}
                                      << LoopTarget::Count << 3 << "" << false;
        // The option --mute is given but the expected value is false: for a list of sound files it
        // has to be ignored, as muting would leave nothing to write.
        QTest::newRow("audio only, custom length, mute ignored")
            << QStringList{"--duration", "00:01:30", "--mute"} << "musik.mp4" << QStringList{"wav", "mp3"}
            << LoopTarget::Custom << 0 << "00:01:30" << false;
    }

    // Follows dry_run_join, with the concat lists added to the comparison. A dry run leaves no
    // list file on disk, so their entries can be checked only through the printed plan.
    void dry_run_loop()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QStringList, files);
        QFETCH(LoopTarget, target_kind);
        QFETCH(int, value);
        QFETCH(QString, custom);
        QFETCH(bool, mute);

        // An unknown key would give an empty path here, so a new row may use only the four names
        // in this table or has to add its own.
        const QHash<QString, QString> media{{"clip", m_clip}, {"silent", m_silent}, {"wav", m_wav}, {"mp3", m_mp3}};
        QStringList paths;
        for (const QString &key : files)
            paths << media.value(key);

        const Case c = new_case();
        const CliRun r = run_cli(tool_args(c) + QStringList{"loop", "--dry-run", "-o", c.out_dir + "/" + output} +
                                 options + paths);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        QVERIFY(files_under(c.out_dir).isEmpty());

        const QString job_folder = planned_job_folder(r.out, c.temp_dir);
        QVERIFY2(!job_folder.isEmpty(), r.out.constData());
        LoopJobInputs in;
        in.ffmpeg_path = m_ffmpeg;
        in.ffprobe_path = m_ffprobe;
        in.temp_dir = job_folder;
        for (const QString &path : paths)
            in.items << build_loop_media_item(m_ffprobe, path);
        // The mode is worked out from the probed items and not taken from the row: the command
        // line has no option for it either, so a list of sound files alone makes an audio loop.
        in.settings.loop_mode = loop_mode_for_items(in.items);
        in.settings.target_kind = target_kind;
        // The repeat count is set only when the target is a count; the other rows leave the
        // default of the settings in place, as the value column then means minutes or nothing.
        if (target_kind == LoopTarget::Count)
            in.settings.repeat_count = value;
        // The preset is typed in minutes and stored in seconds: 60 becomes 3600. For a count or a
        // custom length it is zero.
        in.settings.preset_seconds = target_kind == LoopTarget::Preset ? value * 60 : 0;
        in.settings.custom_text = custom;
        in.settings.mute_audio = mute;
        in.settings.output_name = output;
        in.settings.output_dir = c.out_dir;
        // The command line's -o extension holds ("musik.mp4" stays an MP4 of the songs).
        in.settings.keep_output_extension = true;
        const PreparedLoopJob job = prepare_loop_job(in);

        // The lists are passed as a third argument here, unlike in the join and conversion tests,
        // where the plan's "lists" array stays empty.
        const QJsonObject expected = plan_json(export_plan_for(job, nullptr, m_ffprobe), job_folder, loop_lists(job));
        QCOMPARE(QJsonDocument::fromJson(r.out).toJson(), QJsonDocument(expected).toJson());
        // The expected name is fixed to ".mp4" because the one row without an extension loops
        // video clips.
        if (!output.contains('.'))
            QCOMPARE(r.err_lines().value(0), QStringLiteral("Nama file tanpa ekstensi \u2014 disimpan sebagai: loop.mp4."));
    }

    void dry_run_conversions_data()
    {
        // One table serves both commands. The body reads preset and keyframe for cbr, profile and
        // keep_resolution for compress, and fills the others with neutral values. The exception is
        // keep_audio: the check of the planned sound uses it for both commands, so a compress row
        // must leave it true.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");   // "SOURCE": the input path itself
        QTest::addColumn<QString>("preset");   // cbr
        QTest::addColumn<int>("keyframe");
        QTest::addColumn<bool>("keep_audio");
        QTest::addColumn<QString>("profile");  // compress
        QTest::addColumn<bool>("keep_resolution");

        QTest::newRow("cbr defaults") << "cbr" << QStringList{} << "c.mp4" << "" << 2 << true << "" << true;
        QTest::newRow("cbr 720, keyframe 4, no audio")
            << "cbr" << QStringList{"--preset", "720", "--keyframe", "4", "--no-audio"} << "c.mp4" << "720" << 4
            << false << "" << true;
        // The shared clip is 320x240, well below this preset. The preset is handed to the planner
        // as typed, so what happens to one that is too large is decided in the core and compared,
        // not assumed here.
        QTest::newRow("cbr 1080 on a small source") << "cbr" << QStringList{"--preset", "1080"} << "c.mp4"
                                                    << "1080" << 2 << true << "" << true;
        // SOURCE makes the output path equal to the input path. The plan has to move away to
        // another name, which the body checks separately.
        QTest::newRow("cbr onto its own source") << "cbr" << QStringList{} << "SOURCE" << "" << 2 << true << ""
                                                 << true;
        QTest::newRow("compress defaults") << "compress" << QStringList{} << "k.mp4" << "" << 0 << true
                                           << "recommended" << true;
        QTest::newRow("compress small, downscale")
            << "compress" << QStringList{"--profile", "small", "--downscale"} << "k.mp4" << "" << 0 << true
            << "small" << false;
        QTest::newRow("compress high onto its own source")
            << "compress" << QStringList{"--profile", "high"} << "SOURCE" << "" << 0 << true << "high" << true;
    }

    // The dry run is compared with the plan for a source copied into the case's output folder.
    // Because the copy lies there, the folder listing also shows that nothing was added beside it.
    void dry_run_conversions()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QString, preset);
        QFETCH(int, keyframe);
        QFETCH(bool, keep_audio);
        QFETCH(QString, profile);
        QFETCH(bool, keep_resolution);

        const Case c = new_case();
        // A private copy of the source, so "onto its own source" cannot touch the shared media.
        const QString source = c.out_dir + "/bron.mp4";
        QVERIFY(QFile::copy(m_clip, source));
        const QString chosen = output == "SOURCE" ? source : c.out_dir + "/" + output;
        const CliRun r = run_cli(tool_args(c) + QStringList{command, "--dry-run", "-o", chosen} + options +
                                 QStringList{source});
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(files_under(c.out_dir), QStringList{source});
        QVERIFY(files_under(c.temp_dir).isEmpty());

        const VideoItem video = build_video_item(m_ffprobe, source);
        ExportPlan plan;
        if (command == "cbr") {
            // KeepExisting matches a command line without --overwrite. A row that adds that option
            // would have to plan with the other policy, or the two output names could differ.
            const CbrJob job = plan_cbr_job(m_ffmpeg, video, chosen, preset, keyframe, keep_audio, OutputPolicy::KeepExisting);
            plan = export_plan_for(job, nullptr, m_ffprobe);
        } else {
            const CompressJob job =
                plan_compress_job(m_ffmpeg, video, chosen, profile, keep_resolution, default_encoder_status(),
                                  OutputPolicy::KeepExisting);
            plan = export_plan_for(job, nullptr, m_ffprobe);
        }
        // Holds for each row, but it is the two SOURCE rows that need it: there the asked path is
        // the source, and a plan that kept it would write over its own input.
        QVERIFY(plan.output_path != source);
        QCOMPARE(plan.steps.size(), 1);
        QCOMPARE(plan.target_duration, video.duration);
        const QString job_folder = planned_job_folder(r.out, c.temp_dir);
        QVERIFY2(!job_folder.isEmpty(), r.out.constData());
        const QJsonObject expected = plan_json(plan, job_folder);
        QCOMPARE(QJsonDocument::fromJson(r.out).toJson(), QJsonDocument(expected).toJson());
        // The source's picture, and its sound unless left out, at the source's length.
        const QJsonObject result = QJsonDocument::fromJson(r.out).object().value("expected").toObject();
        // The flags that later decide whether the finished file is accepted are checked by value,
        // since comparing two plans would not show a wrong flag set in both.
        QVERIFY(result.value("picture").toBool());
        QCOMPARE(result.value("sound").toBool(), keep_audio);
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("sources").toArray(), QJsonArray{source});
    }

    // ---- real runs --------------------------------------------------------------------------

    void real_run_data()
    {
        // The last column holds the beginning of a log line; a row that fills it runs with
        // --verbose, a row that leaves it empty runs without and must print nothing but progress.
        QTest::addColumn<QStringList>("args");          // after the output; "CLIP" etc. are replaced
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("output_name");
        QTest::addColumn<bool>("has_video");
        QTest::addColumn<bool>("has_audio");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("verbose_line");      // a log line --verbose must print ("" = no --verbose)

        QTest::newRow("join fast, audio, backsound, manual length")
            << QStringList{"--audio", "WAV", "--backsound", "MP3", "--duration", "00:00:05", "CLIP"} << "join"
            << "join.mp4" << true << true << 5.0 << "";
        // The clip is 2 seconds and the music 3, and the expected length is 2.0: the picture
        // decides, and the music is cut to it. The clip has no sound of its own, so the audio
        // stream can come only from the music.
        QTest::newRow("join fast, silent clip, music becomes the sound")
            << QStringList{"--backsound", "MP3", "SILENT"} << "join" << "music.mp4" << true << true << 2.0 << "";
        QTest::newRow("join encode two clips")
            << QStringList{"--mode", "encode", "--quality", "small", "CLIP", "SILENT"} << "join" << "enc.mp4"
            << true << true << 4.0 << "";
        // Two clips of 2 seconds make a cycle of 4, and three passes of it make the expected 12
        // seconds. The repeat count applies to the whole list, not to each file.
        QTest::newRow("loop video, two clips, three repeats")
            << QStringList{"--repeat", "3", "CLIP", "CLIP"} << "loop" << "loop.mp4" << true << true << 12.0
            << "[Loop] Gabung 2 file dulu";
        QTest::newRow("loop video muted") << QStringList{"--repeat", "2", "--mute", "CLIP"} << "loop"
                                          << "mute.mp4" << true << false << 4.0 << "";
        QTest::newRow("loop audio") << QStringList{"--duration", "00:00:06", "WAV"} << "loop" << "audio.wav"
                                    << false << true << 6.0 << "";
        QTest::newRow("cbr") << QStringList{"CLIP"} << "cbr" << "cbr.mp4" << true << true << 2.0 << "[CBR] Output: ";
        QTest::newRow("cbr without audio") << QStringList{"--no-audio", "CLIP"} << "cbr" << "cbr_na.mp4" << true
                                           << false << 2.0 << "";
        QTest::newRow("compress") << QStringList{"--profile", "small", "CLIP"} << "compress" << "small.mp4" << true
                                  << true << 2.0 << "[Compress] Encoder: ";
    }

    // Runs the job for real and checks four things in turn: the exit and the printed path, the
    // files left behind, the progress lines, and the streams and length of the result.
    void real_run()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QString, output_name);
        QFETCH(bool, has_video);
        QFETCH(bool, has_audio);
        QFETCH(double, duration);
        QFETCH(QString, verbose_line);

        const QHash<QString, QString> media{{"CLIP", m_clip}, {"SILENT", m_silent}, {"WAV", m_wav}, {"MP3", m_mp3}};
        // value(arg, arg) falls back to the argument itself, so options and numbers pass through
        // and only the placeholder words are replaced.
        for (QString &arg : args)
            arg = media.value(arg, arg);
        const Case c = new_case();
        const QString expected_output = c.out_dir + "/" + output_name;
        QStringList full = tool_args(c) + QStringList{"--progress", "json"};
        if (!verbose_line.isEmpty())
            full << "--verbose";
        full << command << "-o" << expected_output;
        const CliRun r = run_cli(full + args, 120000);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), expected_output);
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        // The list has to hold exactly this one file. A partial file that was copied instead of
        // renamed, or not removed, would appear as a second entry.
        QCOMPARE(files_under(c.out_dir), QStringList{expected_output});

        const QList<QJsonObject> progress = progress_lines(r);
        QVERIFY2(!progress.isEmpty(), qPrintable(r.describe()));
        // The last progress line must announce the end, with 100 and the closing status. A program
        // that follows the run can then tell a finished export from one whose progress merely
        // stopped.
        QCOMPARE(progress.last().value("percent").toInt(), 100);
        QCOMPARE(progress.last().value("status").toString(), QStringLiteral("Selesai"));
        for (const QJsonObject &line : progress)
            QVERIFY(line.value("percent").isDouble() && line.value("status").isString());
        // With --verbose the log shares stderr with the progress, so only the presence of the
        // wanted line is checked. Without it, each stderr line has to be a progress object, which
        // is what equal counts show.
        if (!verbose_line.isEmpty())
            QVERIFY2(r.err.contains(verbose_line.toUtf8()), qPrintable(r.describe()));
        else
            QVERIFY2(r.err_lines().size() == progress.size(), qPrintable(r.describe()));

        const QJsonObject probe = test_media::probe_json(expected_output);
        QCOMPARE(streams_of(probe, "video").size(), has_video ? 1 : 0);
        QCOMPARE(streams_of(probe, "audio").size(), has_audio ? 1 : 0);
        if (has_video)
            QCOMPARE(streams_of(probe, "video").first().value("codec_name").toString(), QStringLiteral("h264"));
        const double actual = test_media::probe_duration(expected_output);
        // Half a second of slack covers lengths that are rounded to whole video frames and audio
        // packets; the rows' lengths lie far enough from a missing or an extra pass to be told
        // apart.
        QVERIFY2(qAbs(actual - duration) < 0.5, qPrintable(QString::number(actual)));
    }

    // An audio loop is written in the format its -o asks for, whatever the source's.
    void loop_audio_keeps_the_asked_format_data()
    {
        // The codec column gives the name as ffprobe reports it, which is not always the
        // extension: .ogg holds vorbis, .m4a holds aac and .wav holds pcm_s16le.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        QTest::newRow("mp3 to wav") << "MP3" << "x.wav" << "pcm_s16le";
        QTest::newRow("mp3 to ogg") << "MP3" << "x.ogg" << "vorbis";
        QTest::newRow("mp3 to flac") << "MP3" << "x.flac" << "flac";
        QTest::newRow("mp3 to opus") << "MP3" << "x.opus" << "opus";
        QTest::newRow("mp3 to m4a") << "MP3" << "x.m4a" << "aac";
        QTest::newRow("mp3 to aac") << "MP3" << "x.aac" << "aac";
        // The extension is in capitals both when typed and in the written name: it is recognised
        // regardless of case but not rewritten.
        QTest::newRow("wav to mp3, upper case") << "WAV" << "x.MP3" << "mp3";
        QTest::newRow("no extension: the source's") << "WAV" << "x" << "pcm_s16le";
    }
    void loop_audio_keeps_the_asked_format()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, codec);
        const Case c = new_case();
        const QString out = c.out_dir + "/" + name;
        const CliRun r = run_cli(tool_args(c) + QStringList{"loop", "--duration", "00:00:03", "-o", out,
                                                            source == "MP3" ? m_mp3 : m_wav},
                                 120000);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        const QString written = r.last_out_line();
        // A typed extension is kept as it stands, while "x" without one becomes "x.wav", because
        // the source of that row is the WAV file.
        QCOMPARE(written, name.contains('.') ? out : out + ".wav");
        QCOMPARE(files_under(c.out_dir), QStringList{written});
        const QJsonObject probe = test_media::probe_json(written);
        // The MP3 source carries a cover picture. This count concerns sound alone, so a cover
        // taken along by a format that can hold one does not matter here.
        QCOMPARE(streams_of(probe, "audio").size(), 1);
        QCOMPARE(streams_of(probe, "audio").first().value("codec_name").toString(), codec);
    }

    // An existing output is never overwritten: the next free name is used and printed.
    void existing_output_gets_a_new_name_data()
    {
        // All four commands are tried with the same taken name, as the rule about free names must
        // hold for each and not only for the ones that share a code path.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("join") << "join" << QStringList{};
        QTest::newRow("loop") << "loop" << QStringList{"--repeat", "1"};
        QTest::newRow("cbr") << "cbr" << QStringList{};
        QTest::newRow("compress") << "compress" << QStringList{"--profile", "small"};
    }

    void existing_output_gets_a_new_name()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const Case c = new_case();
        // The file already there is eight bytes of text, not media. Any write to it, even one that
        // failed halfway, would change what is read back at the end.
        const QString taken = c.out_dir + "/out.mp4";
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("original");
        file.close();

        const CliRun r =
            run_cli(tool_args(c) + QStringList{command, "-o", taken} + options + QStringList{m_clip});
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        // The number is put before the extension: "out.mp4" is taken, so the result is
        // "out_2.mp4", and this is the path printed for the caller to use.
        QCOMPARE(r.last_out_line(), c.out_dir + "/out_2.mp4");
        QVERIFY(test_media::probe_duration(c.out_dir + "/out_2.mp4") > 1.5);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("original"));
    }

    // Every kind of export cleans a typed name of what Windows forbids, the same way, and says so.
    void names_windows_forbids_are_cleaned_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("join") << "join" << QStringList{};
        QTest::newRow("loop") << "loop" << QStringList{"--repeat", "1"};
        QTest::newRow("cbr") << "cbr" << QStringList{};
        QTest::newRow("compress") << "compress" << QStringList{"--profile", "small"};
    }
    void names_windows_forbids_are_cleaned()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const Case c = new_case();
        // Three forbidden characters are replaced one for one: "a:b|c?.mp4" becomes "a_b_c_.mp4".
        // The rule is checked on any system, although a colon or a question mark would be a legal
        // name on Linux.
        const CliRun r = run_cli(tool_args(c) + QStringList{command, "-o", c.out_dir + "/a:b|c?.mp4"} + options
                                 + QStringList{m_clip});
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), c.out_dir + "/a_b_c_.mp4");
        QVERIFY(test_media::probe_duration(c.out_dir + "/a_b_c_.mp4") > 1.5);
        QVERIFY2(r.err.contains("Nama file disesuaikan"), qPrintable(r.describe()));
        // The listing has to show the cleaned name alone; a file under the typed name as well
        // would mean that some step still used the path as it was given.
        QCOMPARE(QDir(c.out_dir).entryList(QDir::Files), QStringList{"a_b_c_.mp4"});
    }

    // ---- errors -----------------------------------------------------------------------------

    void usage_and_validation_errors_data()
    {
        // A message may consist of several lines joined by a line break. The body splits it and
        // compares as many of the first stderr lines.
        QTest::addColumn<QStringList>("args");   // "CLIP", "WAV", "OUT" replaced
        QTest::addColumn<QString>("message");    // the first stderr line
        QTest::addColumn<bool>("usage_shown");   // bad usage: the help text follows

        QTest::newRow("no command") << QStringList{} << "Perintah belum diisi." << true;
        QTest::newRow("unknown command") << QStringList{"merge", "CLIP"} << "Perintah tidak dikenal: merge" << true;
        QTest::newRow("unknown option") << QStringList{"join", "--fast", "-o", "OUT", "CLIP"}
                                        << "Opsi tidak dikenal: --fast" << true;
        // The option exists, but for loop. Accepting it silently for cbr would let the user
        // believe the sound had been removed.
        QTest::newRow("option of another command") << QStringList{"cbr", "--mute", "-o", "OUT", "CLIP"}
                                                   << "Opsi tidak dikenal: --mute" << true;
        QTest::newRow("missing -o") << QStringList{"loop", "CLIP"} << "Opsi -o (file output) wajib diisi." << true;
        QTest::newRow("-o without a value") << QStringList{"cbr", "CLIP", "-o"} << "Opsi -o butuh nilai." << true;
        QTest::newRow("no files") << QStringList{"join", "-o", "OUT"} << "Tidak ada file input." << true;
        QTest::newRow("cbr with two inputs") << QStringList{"cbr", "-o", "OUT", "CLIP", "CLIP"}
                                             << "Perintah cbr memakai tepat satu file input." << true;
        QTest::newRow("compress with two inputs") << QStringList{"compress", "-o", "OUT", "CLIP", "CLIP"}
                                                  << "Perintah compress memakai tepat satu file input." << true;
        QTest::newRow("encoders with a file") << QStringList{"encoders", "CLIP"}
                                              << "Perintah encoders tidak memakai file." << true;
        QTest::newRow("two loop targets") << QStringList{"loop", "-o", "OUT", "--repeat", "2", "--preset", "30", "CLIP"}
                                          << "Pilih salah satu saja: --repeat, --preset atau --duration." << true;
        QTest::newRow("volume above 200") << QStringList{"join", "-o", "OUT", "--volume", "201", "CLIP"}
                                          << "Nilai tidak valid untuk --volume: 201 (harus 0 sampai 200)" << true;
        // The value is attached with "=", so that "-1" cannot be taken for an option of its own
        // and the range check is what answers.
        QTest::newRow("volume below 0") << QStringList{"join", "-o", "OUT", "--volume=-1", "CLIP"}
                                        << "Nilai tidak valid untuk --volume: -1 (harus 0 sampai 200)" << true;
        QTest::newRow("backsound volume above 150")
            << QStringList{"join", "-o", "OUT", "--backsound-volume", "151", "CLIP"}
            << "Nilai tidak valid untuk --backsound-volume: 151 (harus 0 sampai 150)" << true;
        QTest::newRow("keyframe 0") << QStringList{"cbr", "-o", "OUT", "--keyframe", "0", "CLIP"}
                                    << "Nilai tidak valid untuk --keyframe: 0 (harus 1 sampai 4)" << true;
        QTest::newRow("keyframe 5") << QStringList{"cbr", "-o", "OUT", "--keyframe", "5", "CLIP"}
                                    << "Nilai tidak valid untuk --keyframe: 5 (harus 1 sampai 4)" << true;
        QTest::newRow("repeat 0") << QStringList{"loop", "-o", "OUT", "--repeat", "0", "CLIP"}
                                  << "Nilai tidak valid untuk --repeat: 0 (harus 1 sampai 1000000)" << true;
        QTest::newRow("repeat not a number") << QStringList{"loop", "-o", "OUT", "--repeat", "x", "CLIP"}
                                             << "Nilai tidak valid untuk --repeat: x (harus 1 sampai 1000000)" << true;
        QTest::newRow("unknown quality") << QStringList{"join", "-o", "OUT", "--quality", "ultra", "CLIP"}
                                         << "Nilai tidak valid untuk --quality: ultra (pilihan: balanced, high, small)"
                                         << true;
        QTest::newRow("unknown cbr preset") << QStringList{"cbr", "-o", "OUT", "--preset", "480", "CLIP"}
                                            << "Nilai tidak valid untuk --preset: 480 (pilihan: 1080, 720)" << true;
        QTest::newRow("unknown progress format") << QStringList{"--progress", "text", "cbr", "-o", "OUT", "CLIP"}
                                                 << "Nilai tidak valid untuk --progress: text (pilihan: json)" << true;
        QTest::newRow("join duration not a clock")
            << QStringList{"join", "-o", "OUT", "--duration", "90", "CLIP"} << "Format durasi harus HH:MM:SS"
            << true;

        QTest::newRow("mixed loop list") << QStringList{"loop", "-o", "OUT", "CLIP", "WAV"} << MIXED_LOOP_TEXT
                                         << false;
        QTest::newRow("mixed loop list, dry run") << QStringList{"loop", "--dry-run", "-o", "OUT", "WAV", "CLIP"}
                                                  << MIXED_LOOP_TEXT << false;
        // "00:00:00" is a well-formed clock time, so it passes the reading of the options and is
        // refused for its value, without the help text. The "90" above is no clock time and counts
        // as wrong usage.
        QTest::newRow("join manual length zero")
            << QStringList{"join", "-o", "OUT", "--duration", "00:00:00", "CLIP"}
            << "Isi durasi hasil: pilih preset atau isi Jam:Menit:Detik (minimal 1 detik)." << false;
        QTest::newRow("loop custom length zero")
            << QStringList{"loop", "-o", "OUT", "--duration", "00:00:00", "CLIP"}
            << "Durasi kustom harus lebih dari 0 detik." << false;
        // The window's longest loop is 99:59:59; a longer one is refused however it is asked.
        QTest::newRow("loop custom length above 99:59:59")
            << QStringList{"loop", "-o", "OUT", "--duration", "100:00:00", "CLIP"}
            << "Durasi target loop paling lama 99:59:59." << true;
        QTest::newRow("loop of 9999 hours") << QStringList{"loop", "-o", "OUT", "--duration", "9999:00:00", "CLIP"}
                                            << "Durasi target loop paling lama 99:59:59." << true;
        // The preset is in minutes. 5999 minutes are 99:59:00 and still fit; 6000 are 100:00:00,
        // past the longest loop of 99:59:59.
        QTest::newRow("loop preset above 99:59:59") << QStringList{"loop", "-o", "OUT", "--preset", "6000", "CLIP"}
                                                    << "Nilai tidak valid untuk --preset: 6000 (harus 1 sampai 5999)"
                                                    << true;
        // The clip lasts 2 seconds, so 180000 repeats ask for 360000 seconds, or 100:00:00. The
        // number itself is within the option's own range; only the clip's length shows that it is
        // too much, hence no help text.
        QTest::newRow("loop repeats beyond 99:59:59")
            << QStringList{"loop", "-o", "OUT", "--repeat", "180000", "CLIP"}
            << "Durasi target loop paling lama 99:59:59." << false;
        QTest::newRow("video loop asked as mp3") << QStringList{"loop", "-o", "OUTMP3", "CLIP"}
                                                 << "Loop video hanya bisa disimpan sebagai .mp4, bukan .mp3. Ganti "
                                                    "ekstensi file output."
                                                 << false;
        QTest::newRow("audio loop in an unknown format")
            << QStringList{"loop", "-o", "OUTXYZ", "WAV"}
            << "Loop audio tidak bisa disimpan sebagai .xyz. Pilih salah satu: .aac, .m4a, .mp3, .ogg, .wav, .flac, "
               ".opus."
            << false;
        // Every export that writes MP4 treats another format the same way, before anything runs.
        QTest::newRow("join asked as webm") << QStringList{"join", "-o", "OUTWEBM", "CLIP"}
                                            << "Hasil gabung video hanya bisa disimpan sebagai .mp4, bukan .webm. Ganti "
                                               "ekstensi file output."
                                            << false;
        QTest::newRow("cbr asked as webm") << QStringList{"cbr", "-o", "OUTWEBM", "CLIP"}
                                           << "Hasil CBR hanya bisa disimpan sebagai .mp4, bukan .webm. Ganti ekstensi "
                                              "file output."
                                           << false;
        QTest::newRow("compress asked as mp3") << QStringList{"compress", "-o", "OUTMP3", "CLIP"}
                                               << "Hasil kompres hanya bisa disimpan sebagai .mp4, bukan .mp3. Ganti "
                                                  "ekstensi file output."
                                               << false;
        // A line break is refused as it is, not first "adjusted" into another name.
        QTest::newRow("join: line break in the output name")
            << QStringList{"join", "-o", "NEWLINE", "CLIP"} << "Nama file tidak boleh berisi baris baru: a\\nb.mp4"
            << false;
        // The message shows the break as a backslash and an "n", two ordinary characters. It
        // therefore stays on one line, and splitting the expected text at line breaks does not cut
        // it.
        QTest::newRow("loop: line break in the output name")
            << QStringList{"loop", "-o", "NEWLINE", "CLIP"} << "Nama file tidak boleh berisi baris baru: a\\nb.mp4"
            << false;
        QTest::newRow("cbr: line break in the output name")
            << QStringList{"cbr", "-o", "NEWLINE", "CLIP"} << "Nama file tidak boleh berisi baris baru: a\\nb.mp4"
            << false;
        QTest::newRow("compress: line break in the output name")
            << QStringList{"compress", "-o", "NEWLINE", "CLIP"}
            << "Nama file tidak boleh berisi baris baru: a\\nb.mp4" << false;
        // One byte more than a folder entry takes: refused before FFmpeg runs, as the system says.
        QTest::newRow("cbr: name of 256 bytes") << QStringList{"cbr", "-o", "OUTLONG", "CLIP"}
                                                << "Nama file terlalu panjang untuk sistem file. Pakai nama yang lebih "
                                                   "pendek."
                                                << false;
        // A file that is not there is said to be missing, by name, whatever the command.
        QTest::newRow("cbr input missing") << QStringList{"cbr", "-o", "OUT", "MISSING"}
                                           << "File input tidak ditemukan: missing.mp4" << false;
        // The folder given as input is the case's own output folder, which is why the message
        // names "out".
        QTest::newRow("compress: folder as input") << QStringList{"compress", "-o", "OUT", "FOLDER"}
                                                   << "File input bukan file biasa: out" << false;
        QTest::newRow("join: missing clip") << QStringList{"join", "-o", "OUT", "CLIP", "MISSING"}
                                            << "File video tidak ditemukan: missing.mp4" << false;
        QTest::newRow("loop: missing file") << QStringList{"loop", "--repeat", "2", "-o", "OUT", "MISSING"}
                                            << "File tidak ditemukan: missing.mp4" << false;
        QTest::newRow("loop: missing file after a clip") << QStringList{"loop", "-o", "OUT", "CLIP", "MISSING"}
                                                         << "File tidak ditemukan: missing.mp4" << false;
#ifndef Q_OS_WIN
        QTest::newRow("join: pipe as clip") << QStringList{"join", "-o", "OUT", "FIFO"}
                                            << "File video bukan file biasa: pipa.mp3" << false;
        QTest::newRow("cbr: pipe as input") << QStringList{"cbr", "-o", "OUT", "FIFO"}
                                            << "File input bukan file biasa: pipa.mp3" << false;
#endif
        // A count needs the length of one cycle, which a still image does not have. The message
        // takes two lines, the general reason and then the file to blame, and both are compared.
        QTest::newRow("loop: repeats of a still image")
            << QStringList{"loop", "--repeat", "2", "-o", "OUT", "STILL"}
            << "Durasi siklus tidak terbaca; tidak bisa memakai mode jumlah ulang.\nDurasi tidak terbaca untuk: "
               "still.png. Hapus file itu atau ganti file yang valid."
            << false;
        QTest::newRow("output folder missing") << QStringList{"join", "-o", "NOFOLDER", "CLIP"}
                                               << "Folder output tidak valid." << false;

        // Inputs that would "succeed" into a useless file or fail deep inside FFmpeg are refused
        // before anything runs, by name.
        QTest::newRow("join: sound-only mp4 and m4a")
            << QStringList{"join", "-o", "OUT", "CLIP", "SOUNDMP4", "M4A"}
            << "File tidak berisi gambar video: sound_only.mp4, sound_only.m4a" << false;
        QTest::newRow("join: still image") << QStringList{"join", "-o", "OUT", "STILL", "CLIP"}
                                           << "Durasi tidak terbaca untuk: still.png" << false;
        QTest::newRow("join: text file and empty file named .mp4")
            << QStringList{"join", "-o", "OUT", "NOTMEDIA", "EMPTY"}
            << "File kosong (0 byte): zero_byte.mp4\nBukan file media yang bisa dibaca: not_media.mp4" << false;
        // A replacement track or music file that cannot play is named before anything runs; a
        // pipe is refused without being opened (FFmpeg would wait on it for ever).
        QTest::newRow("join: missing track") << QStringList{"join", "-o", "OUT", "--audio", "MISSINGMP3", "CLIP"}
                                             << "File audio tidak ditemukan: hilang.mp3" << false;
        // The folder exists, so a check for existence alone would let it pass; the refusal has to
        // come from asking what kind of entry it is.
        QTest::newRow("join: folder as track") << QStringList{"join", "-o", "OUT", "--audio", "FOLDER", "CLIP"}
                                               << "File audio bukan file biasa: out" << false;
#ifndef Q_OS_WIN
        QTest::newRow("join: pipe as music") << QStringList{"join", "-o", "OUT", "--backsound", "FIFO", "CLIP"}
                                             << "File backsound bukan file biasa: pipa.mp3" << false;
        QTest::newRow("join: pipe as track") << QStringList{"join", "-o", "OUT", "--audio", "WAV", "--audio", "FIFO", "CLIP"}
                                             << "File audio bukan file biasa: pipa.mp3" << false;
#endif
        QTest::newRow("join: track without sound") << QStringList{"join", "-o", "OUT", "--audio", "SILENT", "CLIP"}
                                                   << "File audio tidak berisi suara: " + QFileInfo(test_media::clip_silent()).fileName() << false;
        // The picture is a readable media file but has no audio stream, so this is a different
        // refusal from the one for a text file, which cannot be read as media at all.
        QTest::newRow("join: picture as music") << QStringList{"join", "-o", "OUT", "--backsound", "STILL", "CLIP"}
                                                << "File backsound tidak berisi suara: still.png" << false;
        QTest::newRow("cbr: sound-only mp4") << QStringList{"cbr", "-o", "OUT", "SOUNDMP4"}
                                             << "File tidak berisi gambar video: sound_only.mp4" << false;
        QTest::newRow("compress: text file") << QStringList{"compress", "-o", "OUT", "NOTMEDIA"}
                                             << "Bukan file media yang bisa dibaca: not_media.mp4" << false;
        QTest::newRow("compress: still image") << QStringList{"compress", "-o", "OUT", "STILL"}
                                               << "Durasi tidak terbaca untuk: still.png" << false;
    }

    // Every row has to end with exit status 2, the code for input the user can correct, with
    // nothing on stdout and no file in either folder. The status sets these cases apart from a
    // failed FFmpeg run, which gives 1.
    void usage_and_validation_errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(bool, usage_shown);
        const Case c = new_case();
        // Built here and not in the data function because most of the paths lie in this row's own
        // case folder. OUTLONG is 252 letters and ".mp4", so 256 bytes, one more than the 255 a
        // name may have on common Linux file systems.
        const QHash<QString, QString> values{{"CLIP", m_clip},
                                             {"WAV", m_wav},
                                             {"OUT", c.out_dir + "/out.mp4"},
                                             {"OUTMP3", c.out_dir + "/out.mp3"},
                                             {"OUTXYZ", c.out_dir + "/out.xyz"},
                                             {"OUTWEBM", c.out_dir + "/out.webm"},
                                             {"OUTLONG", c.out_dir + "/" + QString(252, 'n') + ".mp4"},
                                             {"NEWLINE", c.out_dir + "/a\nb.mp4"},
                                             {"MISSING", c.out_dir + "/missing.mp4"},
                                             {"NOFOLDER", c.out_dir + "/no/such/out.mp4"},
                                             {"SOUNDMP4", m_sound_mp4},
                                             {"M4A", m_m4a},
                                             {"STILL", m_still},
                                             {"NOTMEDIA", test_media::not_media()},
                                             {"EMPTY", test_media::zero_byte()},
                                             {"MISSINGMP3", c.out_dir + "/hilang.mp3"},
                                             {"FOLDER", c.out_dir},
                                             {"FIFO", m_root.filePath("pipa.mp3")},
                                             {"SILENT", m_silent}};
#ifndef Q_OS_WIN
        // The pipe lies in the shared root and several rows use it, so it is made once: mkfifo
        // fails when the name is already taken.
        if (args.contains("FIFO") && !QFileInfo::exists(m_root.filePath("pipa.mp3")))
            QCOMPARE(QProcess::execute("mkfifo", {m_root.filePath("pipa.mp3")}), 0);
#endif
        for (QString &arg : args)
            arg = values.value(arg, arg);
        const CliRun r = run_cli(tool_args(c) + args);
        QVERIFY2(r.exit_code == 2 && !r.crashed, qPrintable(r.describe()));
        const QStringList lines = message.split('\n');
        // Only as many lines as the message has are compared, since the help text may follow.
        // Where no help is expected, the count below makes sure that nothing else was printed.
        QVERIFY2(r.err_lines().mid(0, lines.size()) == lines, qPrintable(r.describe()));
        if (usage_shown)
            QVERIFY(r.err.contains("Pemakaian: vandrel-cli"));
        else
            QCOMPARE(r.err_lines().size(), lines.size());
        QVERIFY(r.out.isEmpty());
        QVERIFY(files_under(c.out_dir).isEmpty());
        QVERIFY(files_under(c.temp_dir).isEmpty());
    }

    // FFmpeg's own failure: exit 1, the runner's message with FFmpeg's last lines on stderr,
    // nothing on stdout, temporary files gone.
    void ffmpeg_failure_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("head");
        // The numbers in brackets are the step that failed, the number of steps and FFmpeg's exit
        // code. A conversion is a single step, so it reads 1/1.
        QTest::newRow("cbr") << "cbr" << QStringList{"CLIP"} << "FFmpeg gagal (tahap 1/1, kode 1).";
        // The cycle, its sound encoded once, the repetition.
        QTest::newRow("loop, first of three steps") << "loop" << QStringList{"CLIP", "CLIP"}
                                                    << "FFmpeg gagal (tahap 1/3, kode 1).";
        QTest::newRow("join with lists") << "join" << QStringList{"--audio", "WAV", "CLIP"}
                                         << "FFmpeg gagal (tahap 1/2, kode 1).";
    }

    // FFmpeg is replaced by a script that always fails, while ffprobe stays the real one. The
    // inputs thus pass all checks, and the failure can come only from the first FFmpeg step.
    void ffmpeg_failure()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, head);
        const Case c = new_case();
        const QString fake = test_media::write_script(
            c.out_dir + "/..", "fake_ffmpeg", "echo 'Conversion failed: disk on fire' >&2\nexit 1\n");
        for (QString &arg : args)
            arg = arg == "CLIP" ? m_clip : arg == "WAV" ? m_wav : arg;
        const QString out = c.out_dir + "/out.mp4";
        const CliRun r = run_cli(QStringList{"--ffmpeg", fake, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir,
                                             command, "-o", out} +
                                 args);
        // Exit status 1, not 2: the request was valid and the work itself failed.
        QVERIFY2(r.exit_code == 1 && !r.crashed, qPrintable(r.describe()));
        // A reason not known: the general headline, then FFmpeg's own last lines as the clue.
        QCOMPARE(r.err_lines().value(0), QStringLiteral("Export gagal saat FFmpeg berjalan."));
        QVERIFY2(r.err.contains(head.toUtf8()), qPrintable(r.describe()));
        QVERIFY2(r.err.contains("Conversion failed: disk on fire"), qPrintable(r.describe()));
        QVERIFY(r.out.isEmpty());
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
    }

    // The command-line tool runs FFmpeg at the priority it was itself started with (the window
    // lowers it to keep the desktop responsive): `nice -n 3 vandrel-cli` gives FFmpeg nice 3.
    // --verbose prints the estimate measured by a trial encode beside the file-based one; a
    // grainy lean source at "High Quality" is said to grow before the run and after it, and a
    // profile that shrinks it says neither.
    void compress_estimate_measured_and_growth_said()
    {
        const QString noisy = test_media::noisy_clip();
        QVERIFY(!noisy.isEmpty());
        const Case c = new_case();
        // Run with --verbose because the measured estimate is a log line. The time limit is raised
        // to three minutes, as this run encodes a clip that is hard to compress and makes a trial
        // encode before it.
        const CliRun high = run_cli(tool_args(c) + QStringList{"--verbose", "compress", "--profile", "high", "-o",
                                                               c.out_dir + "/high.mp4", noisy},
                                    180000);
        QVERIFY2(high.exit_code == 0, qPrintable(high.describe()));
        // The number in brackets is the one captured and held against the result: "Estimasi
        // terukur: ~12.3 MB (12.34 MB)" gives 12.34. The anchors make sure that the line holds
        // nothing else.
        const QRegularExpression measured(QStringLiteral("^Estimasi terukur: ~[0-9]+\\.[0-9] MB \\(([0-9.]+) MB\\)$"));
        QString measured_line;
        for (const QString &line : high.err_lines())
            if (measured.match(line).hasMatch())
                measured_line = line;
        QVERIFY2(!measured_line.isEmpty(), qPrintable(high.describe()));
        const double estimate_mb = measured.match(measured_line).captured(1).toDouble();
        // Divided by 1048576, so a megabyte here is 1024 times 1024 bytes; the estimate must be
        // counted in the same unit for the ratio below to mean anything.
        const double result_mb = QFileInfo(c.out_dir + "/high.mp4").size() / 1048576.0;
        // The error is measured against the real size: for a result of 10 MB an estimate from 7 to
        // 13 MB is accepted. The line is looked for first, since an empty match would give an
        // estimate of zero and a confusing failure here.
        QVERIFY2(qAbs(estimate_mb - result_mb) / result_mb <= 0.30, qPrintable(high.describe()));
        QVERIFY2(high.err.contains("Perkiraan hasil \"High Quality\""), qPrintable(high.describe()));
        QVERIFY2(high.err.contains("\u26A0\uFE0F Hasil lebih besar "), qPrintable(high.describe()));

        // The same source with the smaller profile. The estimate still has to be printed, so the
        // missing warnings mean that no growth was found and not that the check was left out.
        const CliRun small = run_cli(tool_args(c) + QStringList{"--verbose", "compress", "--profile", "small", "-o",
                                                                c.out_dir + "/small.mp4", noisy},
                                     180000);
        QVERIFY2(small.exit_code == 0, qPrintable(small.describe()));
        QVERIFY2(small.err.contains("Estimasi terukur: ~"), qPrintable(small.describe()));
        QVERIFY2(!small.err.contains("Perkiraan hasil") && !small.err.contains("Hasil lebih besar"),
                 qPrintable(small.describe()));
    }

    void ffmpeg_runs_at_the_tools_own_priority()
    {
        const Case c = new_case();
        // The script prints its own nice value and fails on purpose: FFmpeg's last lines are
        // repeated on the tool's stderr when a step fails, and that is how the value gets back to
        // the test.
        const QString fake = test_media::write_script(c.out_dir + "/..", "nice_ffmpeg",
                                                      "printf 'nice %s\n' \"$(nice)\" >&2\nexit 1\n");
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        // The adjustment is added to the priority the test itself runs at, so the expected 3
        // supposes that the test was started at 0. run_cli is not used because the program started
        // here is nice, with the tool as its argument.
        p.start(QStringLiteral("nice"), {"-n", "3", CLI, "--ffmpeg", fake, "--ffprobe", m_ffprobe, "--temp-dir",
                                         c.temp_dir, "cbr", m_clip, "-o", c.out_dir + "/out.mp4"});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains("nice 3"), err.constData());
    }

    // The music step fails after writing part of its file: the export goes on without music,
    // with the clip's own sound, the user is told, and the half-written file goes away.
    void failed_music_step_leaves_no_file()
    {
        // The script's empty loop leaves the last argument, the output path, in $last. When that
        // is the music file, it writes a few bytes and fails; otherwise exec hands all arguments
        // to the real FFmpeg, which takes over the script's process.
        const Case c = new_case();
        // Only the music step fails; every other command is the real tool's.
        const QString fake = test_media::write_script(
            c.out_dir + "/..", "music_fails",
            QStringLiteral("for last; do :; done\n"
                           "case \"$last\" in *combined_backsound.flac) echo partial > \"$last\"; "
                           "echo 'Invalid data found' >&2; exit 1;; esac\n"
                           "exec '%1' \"$@\"\n")
                .arg(m_ffmpeg));
        const QString out = c.out_dir + "/out.mp4";
        const CliRun r = run_cli({"--ffmpeg", fake, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "--verbose",
                                  "join", "-o", out, "--backsound", m_mp3, m_clip}, 120000);
        // The failed step is one the job may do without, so the run as a whole still succeeds with
        // exit status 0.
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        QVERIFY2(r.err_lines().contains("FFmpeg gagal (kode 1); tahap dilewati: Menyiapkan musik latar"),
                 qPrintable(r.describe()));
        QVERIFY2(r.err_lines().contains("[Backsound] Musik latar dilewati — export berjalan tanpa backsound."),
                 qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), out);
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        const QJsonObject probe = test_media::probe_json(out);
        QCOMPARE(streams_of(probe, "audio").size(), 1);   // the clip's own sound
        QVERIFY(qAbs(test_media::probe_duration(out) - 2.0) < 0.3);

        // Without --verbose the user is still told that the music was left out.
        const CliRun quiet = run_cli({"--ffmpeg", fake, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "join",
                                      "-o", out, "--backsound", m_mp3, m_clip}, 120000);
        // The first run already wrote out.mp4, so this one moves to out_2.mp4. That gives two
        // notices in a fixed order, and nothing more without --verbose.
        QVERIFY2(quiet.exit_code == 0, qPrintable(quiet.describe()));
        QCOMPARE(quiet.err_lines(),
                 QStringList({"Nama output sudah dipakai — disimpan sebagai: out_2.mp4 (file lama tidak ditimpa).",
                              "[Backsound] Musik latar dilewati — export berjalan tanpa backsound."}));
        QCOMPARE(quiet.last_out_line(), c.out_dir + "/out_2.mp4");
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
    }

    // The music is made by a step of the job like any other, so an interruption while it runs
    // ends the run at once, not after the music is done.
    void interrupt_while_the_music_is_made()
    {
        const Case c = new_case();
        // The music has to last 30 seconds, because the script below makes its step run in real
        // time. With a short file the step could end by itself before the signal is sent.
        const QString music = test_media::make(
            QStringLiteral("music_30s.m4a"), {"-f", "lavfi", "-i", "sine=frequency=523:sample_rate=44100:duration=30",
                                              "-c:a", "aac", "-b:a", "64k"});
        QVERIFY(!music.isEmpty());
        // The music step reads its file at the speed of playback: 30 s unless interrupted.
        const QString slow = test_media::write_script(
            c.out_dir + "/..", "slow_music",
            QStringLiteral("for last; do :; done\n"
                           "case \"$last\" in *combined_backsound.flac) exec '%1' -re \"$@\";; esac\n"
                           "exec '%1' \"$@\"\n")
                .arg(m_ffmpeg));
        const QString out = c.out_dir + "/out.mp4";
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, {"--ffmpeg", slow, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "--progress", "json", "join",
                      "-o", out, "--duration", "00:00:30", "--backsound", music, m_clip});
        QVERIFY(p.waitForStarted(10000));
        // The progress line ends in the single character U+2026, not in three dots; with three
        // dots the comparison below would never match.
        const QString status = QStringLiteral("Menyiapkan musik latar") + QChar(0x2026);
        QByteArray err;
        bool music_step = false;
        QElapsedTimer waited;
        waited.start();
        // Ends when the music step is announced, after 30 seconds, or when the tool has ended. The
        // last condition keeps a run that failed early from using up the whole time.
        while (!music_step && waited.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            // The output is collected and searched from the beginning each time, because a line
            // may arrive in pieces. Half a line does not parse, gives an empty object and no
            // match, and is found complete on a later round.
            err += p.readAllStandardError();
            for (const QByteArray &line : err.split('\n'))
                music_step = music_step || QJsonDocument::fromJson(line).object().value("status").toString() == status;
        }
        QVERIFY2(music_step, err.constData());
        // The status may be printed before the child process exists, so the test waits until it
        // appears. Its id is then kept, since the tool can no longer be asked once it has ended.
        QVERIFY(QTest::qWaitFor([&] { return child_of(p.processId()) > 0; }, 5000));
        const qint64 ffmpeg = child_of(p.processId());
        // Shows that the step is really lasting: if the child were gone after this pause, the
        // quick end measured below would prove nothing about the interruption.
        QTest::qWait(300);
        QVERIFY2(process_alive(ffmpeg), "the music step ended before the interruption");

        QElapsedTimer t;
        t.start();
        // The tool alone is told, as a kill(1) would; FFmpeg hears nothing of it.
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        QVERIFY(p.waitForFinished(15000));
        const qint64 ms = t.elapsed();
        qInfo("interrupted in the music step: the tool ended after %lld ms", static_cast<long long>(ms));
        err += p.readAllStandardError();
        // A normal exit with 130 means that the tool caught the signal, tidied up and ended by
        // itself; had the signal killed it, the exit status would be a crash. 130 is the shell's
        // usual 128 plus 2 for SIGINT.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 130, err.constData());
        // The music would need about 30 seconds, so an end within 5 can only mean that the step
        // was cut short.
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY(!process_alive(ffmpeg));
        QVERIFY2(files_under(c.out_dir).isEmpty(), qPrintable(files_under(c.out_dir).join('\n')));
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        // files_under does not see empty folders. This second look makes sure that the job's
        // folder itself has been removed, not merely emptied.
        QVERIFY(QDir(c.temp_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // A loop reads its source again for every cycle: a source replaced meanwhile (the same bytes,
    // another file) makes the run fail instead of naming a result of unknown content.
    void source_replaced_during_a_loop()
    {
        const Case c = new_case();
        // The source is a copy in the output folder, because the test replaces it while the tool
        // reads; the shared clip must stay as it is for the other tests.
        const QString source = c.out_dir + "/klip.mp4";
        QVERIFY(QFile::copy(m_clip, source));
        // Every step reads at twice the speed of playback, so the loop lasts a few seconds.
        const QString slow = test_media::write_script(c.out_dir + "/..", "half_speed",
                                                      QStringLiteral("exec '%1' -readrate 2 \"$@\"\n").arg(m_ffmpeg));
        const QString out = c.out_dir + "/loop.mp4";
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, {"--ffmpeg", slow, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "--progress", "json", "loop",
                      "-o", out, "--repeat", "4", source});
        QVERIFY(p.waitForStarted(10000));
        // The last step repeats the cycle: it reads the source pass after pass.
        const QString repeating = QStringLiteral("mengulang ke durasi target") + QChar(0x2026);
        QByteArray err;
        bool second_step = false;
        QElapsedTimer waited;
        waited.start();
        // Waits for the repeating step in the same way as the music test waits for its own. Four
        // passes of a 2-second clip are 8 seconds, read at twice the speed, which leaves about 4
        // seconds for the exchange below.
        while (!second_step && waited.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
            for (const QByteArray &line : err.split('\n'))
                second_step = second_step || QJsonDocument::fromJson(line).object().value("status").toString().endsWith(repeating);
        }
        QVERIFY2(second_step, err.constData());
        QVERIFY(QFile::copy(m_clip, source + ".new"));
        // The copy is finished under another name first, and rename then puts it in place in one
        // step, so the path never shows half a file. The system call is used because QFile::rename
        // refuses a name that is taken.
        QCOMPARE(::rename(QFile::encodeName(source + ".new").constData(), QFile::encodeName(source).constData()), 0);
        QVERIFY(p.waitForFinished(60000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, err.constData());
        QVERIFY2(err.contains("File sumber berubah saat export: klip.mp4"), err.constData());
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // Two things in one: no loop.mp4 or partial file was left, and the ".new" copy has gone
        // because it became the source.
        QCOMPARE(files_under(c.out_dir), QStringList{source});
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
    }

    // What changes the result is said without --verbose: stream copy turned into re-encoding,
    // a CBR preset the source is too small for.
    void notices_without_verbose()
    {
        const Case c = new_case();
        // One clip has sound and the other has none, so their streams cannot simply be copied one
        // after the other. The whole of stderr is compared, which also shows that nothing else is
        // said.
        const CliRun join = run_cli(tool_args(c) + QStringList{"join", "-o", c.out_dir + "/j.mp4", m_clip, m_silent},
                                    120000);
        QVERIFY2(join.exit_code == 0, qPrintable(join.describe()));
        QCOMPARE(join.err_lines(),
                 QStringList{"[Concat] Multi-video (format suara berbeda) — normalize otomatis (tanpa ubah Mode Cepat di UI)."});

        // A dry run is enough here, as the notice comes from the planning and no encode is needed
        // to see it.
        const CliRun cbr = run_cli(tool_args(c) + QStringList{"cbr", "--dry-run", "--preset", "1080", "-o",
                                                              c.out_dir + "/c.mp4", m_clip});
        QVERIFY2(cbr.exit_code == 0, qPrintable(cbr.describe()));
        QCOMPARE(cbr.err_lines(), QStringList{"Sumber di bawah 1080p — preset ini dinonaktifkan"});
    }

    // --version answers alone, before any command's checks (a half-typed command line too).
    void version_is_printed_data()
    {
        QTest::addColumn<QStringList>("args");
        // The second row is a loop without files and without -o, which would be refused for either
        // reason if the version did not come first.
        QTest::newRow("alone") << QStringList{"--version"};
        QTest::newRow("with an unfinished command") << QStringList{"loop", "--version"};
    }

    void version_is_printed()
    {
        QFETCH(QStringList, args);
        // No tool paths are passed, so the answer cannot depend on FFmpeg being found.
        const CliRun r = run_cli(args);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.out, QByteArray("vandrel-cli 4.0.0\n"));
        QVERIFY(r.err.isEmpty());
        QVERIFY(run_cli({"--help"}).out.contains("  --version         tampilkan versi program\n"));
    }

    // Checks both what the help of one command shows and what it leaves out. The option
    // --overwrite serves as a marker: it has to be missing for join and present for cbr and in the
    // full help.
    void command_help_shows_that_command()
    {
        const CliRun r = run_cli({"join", "--help"});
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        const QString text = QString::fromUtf8(r.out);
        QVERIFY(text.startsWith("Pemakaian: vandrel-cli [--ffmpeg PATH] [--ffprobe PATH] [--temp-dir FOLDER] join"));
        QVERIFY(text.contains("  join -o OUT [--mode fast|encode]"));
        QVERIFY(!text.contains("compress -o OUT"));
        QVERIFY(!text.contains("--overwrite"));
        const CliRun all = run_cli({"--help"});
        for (const char *command : {"probe [--kind", "encoders [--json]", "join -o OUT", "loop -o OUT", "cbr -o OUT",
                                    "compress -o OUT", "--overwrite"})
            QVERIFY2(all.out.contains(command), command);
        const CliRun cbr = run_cli({"cbr", "-h"});
        QVERIFY(cbr.out.contains("--overwrite") && cbr.out.contains("cbr -o OUT") && !cbr.out.contains("join -o"));
    }

    // cbr and compress replace an existing file only with --overwrite, and then only after
    // success: an interrupted run leaves the old file as it was.
    void overwrite_replaces_only_after_success()
    {
        // Two runs on the same taken name: the first is interrupted and must leave the old text,
        // the second finishes and must replace it without moving to a numbered name.
        const Case c = new_case();
        const QString out = c.out_dir + "/out.mp4";
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("original");
        old.close();

        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, tool_args(c) + QStringList{"--progress", "json", "compress", "--overwrite", "-o", out, m_long});
        QVERIFY(p.waitForStarted(10000));
        // Waits for the first bytes of the partial file, so the signal arrives while the new
        // version is being written. A new QFileInfo is made on each check, as an old one could
        // repeat a size it had remembered.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(partial_output_path(out)).size() > 0; }, 30000));
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitCode(), 130);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("original"));
        old.close();
        // The old file is the only one left, so the partial file has been removed along with the
        // interrupted run.
        QCOMPARE(files_under(c.out_dir), QStringList{out});

        const CliRun r = run_cli(tool_args(c) + QStringList{"cbr", "--overwrite", "-o", out, m_clip}, 120000);
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        // The printed path is the one asked for. With the name taken and no --overwrite it would
        // have been out_2.mp4.
        QCOMPARE(r.last_out_line(), out);
        QVERIFY(qAbs(test_media::probe_duration(out) - 2.0) < 0.2);
        QCOMPARE(files_under(c.out_dir), QStringList{out});
    }

    // An output that is the input under another name never touches the input.
    void output_naming_the_input_never_touches_it_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("expected_name");
        // The expected name is built from the name as typed: link.mp4 gives link_out.mp4, while a
        // path that ends in src.mp4 gives src_out.mp4. The --overwrite rows expect the same names,
        // so the option does not open a way to the input.
        QTest::newRow("symbolic link") << "symlink" << false << "link_out.mp4";
        QTest::newRow("symbolic link, --overwrite") << "symlink" << true << "link_out.mp4";
        QTest::newRow("hard link, --overwrite") << "hardlink" << true << "link_out.mp4";
        QTest::newRow("./ and .., --overwrite") << "dots" << true << "src_out.mp4";
        QTest::newRow("./ and ..") << "dots" << false << "src_out.mp4";
    }

    void output_naming_the_input_never_touches_it()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, overwrite);
        QFETCH(QString, expected_name);
        const Case c = new_case();
        const QString source = c.out_dir + "/src.mp4";
        QVERIFY(QFile::copy(m_clip, source));
        QString chosen = c.out_dir + "/link.mp4";
        // A symbolic link can be followed back to the source, but a hard link is a second, equal
        // name for the same data, so no comparison of paths finds it; the files themselves have to
        // be compared.
        if (spelling == "symlink")
            QVERIFY(QFile::link(source, chosen));
        else if (spelling == "hardlink")
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(chosen).constData()), 0);
        else
            chosen = c.out_dir + "/./sub/../src.mp4";
        // The folder has to exist for "sub/.." to lead anywhere: the system looks up each part of
        // the path, and with "sub" missing the path would not reach the source.
        QDir().mkpath(c.out_dir + "/sub");
        // The whole content is kept, not just the size or the time, so that any change to the
        // input is noticed at the end.
        const QByteArray before = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        QStringList args = tool_args(c) + QStringList{"cbr", "-o", chosen};
        if (overwrite)
            args << "--overwrite";
        const CliRun r = run_cli(args + QStringList{source}, 120000);
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        // Only the file name is compared, so the test does not fix how the folder part of the
        // dotted path is written in the answer.
        QCOMPARE(QFileInfo(r.last_out_line()).fileName(), expected_name);
        // The other name is told, with or without --overwrite.
        QCOMPARE(r.err_lines(), QStringList{"File output sama dengan file input \u2014 disimpan sebagai: " + expected_name
                                            + " (file input tidak ditimpa)."});
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readAll() == before, "the input was changed");
        QVERIFY(test_media::probe_duration(r.last_out_line()) > 1.5);
    }

    // A name typed without its format gets the format the export writes, and the user is told
    // in one line; the result is a real file of that format.
    void missing_extension_is_added_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("join") << "join" << QStringList{"CLIP"} << "hasil" << "hasil.mp4";
        QTest::newRow("cbr") << "cbr" << QStringList{"CLIP"} << "hasil" << "hasil.mp4";
        // A name that ends in a dot has no format either. The added extension does not double the
        // dot: "hasil." becomes "hasil.mp4".
        QTest::newRow("compress, a trailing dot") << "compress" << QStringList{"--profile", "small", "CLIP"}
                                                  << "hasil." << "hasil.mp4";
        QTest::newRow("video loop") << "loop" << QStringList{"--repeat", "1", "CLIP"} << "hasil" << "hasil.mp4";
        QTest::newRow("audio loop: the source's format") << "loop" << QStringList{"--repeat", "1", "WAV"} << "hasil"
                                                         << "hasil.wav";
    }
    void missing_extension_is_added()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        for (QString &arg : args)
            arg = arg == "CLIP" ? m_clip : arg == "WAV" ? m_wav : arg;
        const Case c = new_case();
        const CliRun r = run_cli(tool_args(c) + QStringList{command, "-o", c.out_dir + "/" + typed} + args, 120000);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), c.out_dir + "/" + written);
        // The notice is the only line allowed on stderr, so a name that is merely completed must
        // not also be reported as adjusted.
        QCOMPARE(r.err_lines(), QStringList{"Nama file tanpa ekstensi \u2014 disimpan sebagai: " + written + "."});
        QCOMPARE(files_under(c.out_dir), QStringList{c.out_dir + "/" + written});
        QVERIFY(test_media::probe_duration(c.out_dir + "/" + written) > 1.5);
    }

    // A full disk is said in one line with the folder, not with FFmpeg's forty lines; nothing
    // half-written stays. A real small file system fills up when the tests may mount one;
    // otherwise a stand-in FFmpeg reports the full disk as FFmpeg does.
    void full_disk_is_named()
    {
        // Either way the export gets an output folder that exists: on the small file system it
        // really fills up, and without the mount the script supplies FFmpeg's message. The same
        // single line is expected for both.
        const Case c = new_case();
        const QString small = c.out_dir + "/kecil";
        const TestMount mount(small, "size=200k");
        QString ffmpeg = m_ffmpeg;
        if (!mount.mounted())
            ffmpeg = test_media::write_script(c.out_dir + "/..", "fake_ffmpeg",
                                              "echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                              "echo 'Conversion failed!' >&2\nexit 1\n");
        const CliRun r = run_cli({"--ffmpeg", ffmpeg, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "cbr", "-o",
                                  small + "/hasil.mp4", m_clip},
                                 120000);
        QVERIFY2(r.exit_code == 1 && !r.crashed, qPrintable(r.describe()));
        // The folder named is the one that ran full, the output folder, and not the temp folder,
        // which lies on another file system in the mounted case.
        QCOMPARE(r.err_lines(), QStringList{"Disk penuh: " + small});
        QVERIFY(r.out.isEmpty());
        QVERIFY2(files_under(small).isEmpty(), qPrintable(files_under(small).join('\n')));
        QVERIFY(files_under(c.temp_dir).isEmpty());
    }

    // A folder that cannot be written is the user's to change, as a wrong option is: exit 2,
    // one line naming the folder, before FFmpeg runs.
    void unwritable_output_folder_is_refused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("join") << "join" << QStringList{};
        QTest::newRow("loop") << "loop" << QStringList{"--repeat", "1"};
        QTest::newRow("cbr") << "cbr" << QStringList{};
        // With --overwrite the tool may replace a file, which still takes a new file in the folder
        // first. The option must not let it get past the check of the folder.
        QTest::newRow("compress") << "compress" << QStringList{"--overwrite"};
    }
    void unwritable_output_folder_is_refused()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        const Case c = new_case();
        const QString locked = c.out_dir + "/terkunci";
        // Root writes anywhere a permission allows nothing: a read-only file system then.
        const TestMount mount(locked, "ro,size=64k");
        QString expected;
        // Permissions do not stop root, so the two kinds of user need different locked folders,
        // and the message differs with the cause. Root without a mount can make neither, and the
        // row is skipped.
        if (::geteuid() == 0) {
            if (!mount.mounted())
                QSKIP("no read-only folder can be made here (root, and mount refused)");
            expected = "Folder hanya-baca, file tidak bisa ditulis: " + locked;
        } else {
            // Reading and entering stay allowed, so the folder can be found and listed. Only
            // writing is refused, which keeps this apart from a folder that is missing.
            QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            expected = "Tidak ada izin menulis di folder output: " + locked;
        }
        const CliRun r = run_cli(tool_args(c) + QStringList{command, "-o", locked + "/hasil.mp4"} + args + QStringList{m_clip});
        // Write permission is given back before the first check, because a failing QVERIFY returns
        // at once; a file inside a folder still locked could not be deleted with the temporary
        // root.
        if (::geteuid() != 0)
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(r.exit_code == 2 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.err_lines(), QStringList{expected});
        QVERIFY(r.out.isEmpty());
        QVERIFY(files_under(c.temp_dir).isEmpty());
    }

    // A name of 254 bytes is legal; the partial file written first must not make it fail.
    void longest_output_names_are_written_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        // The names are as long as they can be in bytes, not letters: 250 and 4 are 254, 125 times
        // 2 and 4 are 254, 83 times 3 and 4 are 253. Anything longer added for the partial file
        // would pass the usual limit of 255.
        QTest::newRow("cbr, 250 letters") << "cbr" << QString(250, 'a') + ".mp4";
        QTest::newRow("loop, 125 two-byte letters") << "loop" << QString(125, QChar(0xE9)) + ".mp4";
        QTest::newRow("join, 83 three-byte letters") << "join" << QString(83, QChar(0x4E2D)) + ".mp4";
    }
    void longest_output_names_are_written()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        // Guards the rows themselves: encodeName gives the bytes the file system gets, and if the
        // letters were encoded shorter here, the test would pass without coming near the limit.
        QVERIFY(QFile::encodeName(name).size() >= 253);
        const Case c = new_case();
        const QString out = c.out_dir + "/" + name;
        QStringList args = tool_args(c) + QStringList{command, "-o", out};
        if (command == "loop")
            args << "--repeat" << "1";
        const CliRun r = run_cli(args + QStringList{m_clip}, 120000);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), out);
        QCOMPARE(files_under(c.out_dir), QStringList{out});
        QVERIFY(test_media::probe_duration(out) > 1.5);
    }

#ifndef Q_OS_WIN
    // Outside Windows a backslash and a quote are characters of a name, in the sources, the
    // output and the temporary folder alike; every list FFmpeg reads must keep them.
    void names_with_backslash_and_quote_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("duration");
        // The lengths follow from sources of 2 seconds: two passes of one clip are 4, two passes
        // of two clips are 8, and three passes of one sound file are 6.
        QTest::newRow("loop of one clip") << "loop" << QStringList{"--repeat", "2", "CLIP1"} << "hasil\\ 'a'.mp4" << 4.0;
        QTest::newRow("loop of two clips") << "loop" << QStringList{"--repeat", "2", "CLIP1", "CLIP2"}
                                           << "hasil\\ 'a'.mp4" << 8.0;
        QTest::newRow("loop of sound files") << "loop" << QStringList{"--duration", "00:00:05", "WAV1", "WAV2"}
                                             << "hasil\\ 'a'.wav" << 5.0;
        QTest::newRow("loop of one sound file") << "loop" << QStringList{"--repeat", "3", "WAV1"}
                                                << "hasil\\ 'a'.wav" << 6.0;
        QTest::newRow("join with a track") << "join" << QStringList{"--audio", "WAV1", "CLIP1"} << "hasil\\ 'a'.mp4"
                                           << 2.0;
        QTest::newRow("join of two clips") << "join" << QStringList{"CLIP1", "CLIP2"} << "hasil\\ 'a'.mp4" << 4.0;
    }
    void names_with_backslash_and_quote()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(double, duration);
        const Case c = new_case();
        // The folder of the sources has a backslash, a blank and quotes in its own name too, so
        // every path in a list needs the special treatment. It lies beside the output folder and
        // does not count as output.
        const QString sources = c.out_dir + "/../sumber\\ 'x'";
        QVERIFY(QDir().mkpath(sources));
        const QHash<QString, QString> copies{{"CLIP1", sources + "/back\\slash 'q'.mp4"},
                                             {"CLIP2", sources + "/it's\\ \"dua\".mp4"},
                                             {"WAV1", sources + "/lagu\\satu 'a'.wav"},
                                             {"WAV2", sources + "/lagu\\dua.wav"}};
        for (QString &arg : args) {
            if (!copies.contains(arg))
                continue;
            const QString copy = copies.value(arg);
            // A row may name the same copy more than once, and QFile::copy refuses a target that
            // exists, so it is copied only the first time.
            if (!QFileInfo::exists(copy))
                QVERIFY(QFile::copy(arg.startsWith("WAV") ? m_wav : m_clip, copy));
            arg = copy;
        }
        // The temp folder gets such a name as well, since the list files are written below it and
        // their own path is passed to FFmpeg. The tool has to create it.
        const QString temp = c.temp_dir + "/it's\\tmp";
        const QString out = c.out_dir + "/" + output;
        const CliRun r = run_cli(QStringList{"--ffmpeg", m_ffmpeg, "--ffprobe", m_ffprobe, "--temp-dir", temp, command, "-o", out} + args,
                                 120000);
        QVERIFY2(r.exit_code == 0 && !r.crashed, qPrintable(r.describe()));
        QCOMPARE(r.last_out_line(), out);
        QCOMPARE(files_under(c.out_dir), QStringList{out});
        const double actual = test_media::probe_duration(out);
        QVERIFY2(qAbs(actual - duration) < 0.5, qPrintable(QString::number(actual)));
        QVERIFY(files_under(temp).isEmpty());
    }
#endif

    // ---- interruption -----------------------------------------------------------------------

    void interrupted_run_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("compress, SIGINT") << int(SIGINT) << "compress" << QStringList{};
        QTest::newRow("cbr, SIGHUP (terminal closed)") << int(SIGHUP) << "cbr" << QStringList{};
        // The 2-second track is stretched to the clip's 25 seconds by the manual length, so the
        // encode stays long enough to be interrupted.
        QTest::newRow("join encode with audio list, SIGTERM")
            << int(SIGTERM) << "join" << QStringList{"--mode", "encode", "--audio", "WAV", "--duration", "00:00:25"};
        // The body appends the long clip to each row, so with LONG in the options this one has two
        // clips of 25 seconds, and the first step, the joining of the cycle, is still running when
        // the signal comes.
        QTest::newRow("loop of two clips, SIGINT in the first step") << int(SIGINT) << "loop" << QStringList{"LONG"};
    }

    void interrupted_run()
    {
        QFETCH(int, signal_number);
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        for (QString &arg : options)
            arg = arg == "WAV" ? m_wav : arg == "LONG" ? m_long : arg;
        const Case c = new_case();
        const QString out = c.out_dir + "/out.mp4";

        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, tool_args(c) + QStringList{"--progress", "json", command, "-o", out} + options +
                         QStringList{m_long});
        QVERIFY(p.waitForStarted(10000));

        // Wait until FFmpeg is really encoding (the step's opening percent comes before it starts).
        QByteArray err;
        bool encoding = false;
        QElapsedTimer waited;
        waited.start();
        // The same kind of wait as in the music test, with its three ways to end; a run that fails
        // early stops it and its stderr is shown.
        while (!encoding && waited.elapsed() < 30000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            err += p.readAllStandardError();
            for (const QByteArray &line : err.split('\n')) {
                // A line that is not JSON, or not yet complete, gives an empty object, whose
                // percent reads as 0 and never reaches the mark.
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.value("percent").toInt() >= 3)
                    encoding = true;
            }
        }
        QVERIFY2(encoding, err.constData());
        // FFmpeg writes the partial file; nothing carries the final name before success.
        QVERIFY(QFileInfo::exists(partial_output_path(out)));
        // Checked before the signal is sent: if the final name existed already, its absence at the
        // end would not show that an interrupted run never carries it.
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(::kill(pid_t(p.processId()), signal_number), 0);
        QVERIFY(p.waitForFinished(15000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The rows send three different signals and all expect 130, so this is the tool's one code
        // for "interrupted" and not 128 plus the number of the signal.
        QVERIFY2(p.exitCode() == 130, err.constData());
        // Qt prints a warning that begins with "QProcess" when a process object is destroyed while
        // its child still runs. None may appear: FFmpeg has to be stopped and collected before the
        // tool ends.
        QVERIFY2(!err.contains("QProcess"), err.constData());
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY2(files_under(c.out_dir).isEmpty(), qPrintable(files_under(c.out_dir).join('\n')));
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
    }

    // The interruption lands while FFmpeg ends its step on its own (as a Ctrl-C reaching the
    // whole process group does): the next step must not run and no output may be left.
    void interrupt_as_a_step_ends()
    {
        const Case c = new_case();
        // Remembers between two calls of the script that the first has happened. On the first call
        // the script creates it, signals its parent, the tool, and reports success; any later call
        // writes "made" to its output path, so a file left over would show that the next step ran.
        const QString marker = c.out_dir + "/../interrupted_once";
        const QString fake = test_media::write_script(
            c.out_dir + "/..", "fake_ffmpeg",
            QStringLiteral("if [ ! -e '%1' ]; then : > '%1'; kill -INT $PPID; exit 0; fi\n"
                           "for last; do :; done\n"
                           "echo made > \"$last\"\nexit 0\n")
                .arg(marker));
        const CliRun r = run_cli({"--ffmpeg", fake, "--ffprobe", m_ffprobe, "--temp-dir", c.temp_dir, "loop", "-o",
                                  c.out_dir + "/out.mp4", m_clip, m_clip});
        // Checked first: without the marker the script was never called, and the empty folders
        // below would say nothing.
        QVERIFY(QFileInfo::exists(marker));
        QVERIFY2(r.exit_code == 130 && !r.crashed, qPrintable(r.describe()));
        QVERIFY(r.out.isEmpty());
        QVERIFY2(files_under(c.out_dir).isEmpty(), qPrintable(files_under(c.out_dir).join('\n')));
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
    }

    // ---- two runs at once ---------------------------------------------------------------------

    void concurrent_runs_with_own_temp_folders()
    {
        const Case a = new_case();
        const Case b = new_case();
        QProcess pa, pb;
        // Both write the same fixed temporary names (the normalised loop cycle) into their own folder.
        const QStringList common{"loop", "--repeat", "2", "-o"};
        // The two loops have different cycles, 2 clips and 3 clips of 2 seconds, so two passes
        // give 8 and 12 seconds. If one run read the other's files, its length would show it.
        pa.start(CLI, tool_args(a) + common + QStringList{a.out_dir + "/x.mp4", m_clip, m_silent});
        pb.start(CLI, tool_args(b) + common + QStringList{b.out_dir + "/x.mp4", m_silent, m_clip, m_clip});
        QVERIFY(pa.waitForFinished(60000));
        QVERIFY(pb.waitForFinished(60000));
        QCOMPARE(pa.exitCode(), 0);
        QCOMPARE(pb.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(pa.readAllStandardOutput()).trimmed(), a.out_dir + "/x.mp4");
        QCOMPARE(QString::fromUtf8(pb.readAllStandardOutput()).trimmed(), b.out_dir + "/x.mp4");
        QVERIFY(qAbs(test_media::probe_duration(a.out_dir + "/x.mp4") - 8.0) < 0.5);
        QVERIFY(qAbs(test_media::probe_duration(b.out_dir + "/x.mp4") - 12.0) < 0.5);
        QVERIFY(files_under(a.temp_dir).isEmpty());
        QVERIFY(files_under(b.temp_dir).isEmpty());
    }

    // Two runs with the same temporary folder: each job has its own folder inside it, so the
    // fixed list names never meet (each output carries its own replacement sound).
    void concurrent_joins_in_one_temp_folder()
    {
        const Case c = new_case();
        // Twice as long as the other track. Since the output takes the length of its replacement
        // sound, 2 or 4 seconds tell which track ended up in which file.
        const QString four = test_media::make(QStringLiteral("tone_4s.wav"),
                                              {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=4",
                                               "-ac", "2", "-c:a", "pcm_s16le"});
        QVERIFY(!four.isEmpty());
        // Overlap is a matter of timing, so the pair is run twice. In the second round a.mp4 and
        // b.mp4 are taken, which is why the paths are read from stdout and not assumed.
        for (int round = 0; round < 2; ++round) {
            QProcess pa, pb;
            pa.start(CLI, tool_args(c) + QStringList{"join", "-o", c.out_dir + "/a.mp4", "--audio", m_wav, m_clip});
            pb.start(CLI, tool_args(c) + QStringList{"join", "-o", c.out_dir + "/b.mp4", "--audio", four, m_clip});
            QVERIFY(pa.waitForFinished(60000));
            QVERIFY(pb.waitForFinished(60000));
            QVERIFY2(pa.exitCode() == 0, pa.readAllStandardError().constData());
            QVERIFY2(pb.exitCode() == 0, pb.readAllStandardError().constData());
            const QString a = QString::fromUtf8(pa.readAllStandardOutput()).trimmed();
            const QString b = QString::fromUtf8(pb.readAllStandardOutput()).trimmed();
            QVERIFY2(qAbs(test_media::probe_duration(a) - 2.0) < 0.3, qPrintable(a));
            QVERIFY2(qAbs(test_media::probe_duration(b) - 4.0) < 0.3, qPrintable(b));
        }
        QVERIFY(files_under(c.temp_dir).isEmpty());
    }

    // Two runs with the same -o at once: two different names, two results.
    void same_output_at_once_gives_two_names()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/same.mp4";
        QList<QProcess *> runs;
        for (int i = 0; i < 3; ++i) {
            // The test object is the parent, so the processes are still freed when a failing check
            // leaves the function before the delete below.
            auto *p = new QProcess(this);
            p->start(CLI, tool_args(c) + QStringList{"cbr", "-o", out, m_clip});
            runs << p;
        }
        // Which run gets which name depends on timing, so the names are collected in a set. Two
        // runs that reported the same path would also leave the set one name short.
        QSet<QString> names;
        for (QProcess *p : runs) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            names << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            delete p;
        }
        QCOMPARE(names, (QSet<QString>{out, c.out_dir + "/same_2.mp4", c.out_dir + "/same_3.mp4"}));
        for (const QString &name : names)
            QVERIFY(test_media::probe_duration(name) > 1.5);
        // Three names and three files: each run has its own result and no partial file is left
        // beside them.
        QCOMPARE(files_under(c.out_dir).size(), 3);
    }

    // SIGKILL cannot be caught: FFmpeg must die with the tool (it would otherwise finish a file
    // nobody reports), and the next start removes what the killed run left.
    void killed_tool_takes_ffmpeg_along_and_is_cleaned_up_later()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/out.mp4";
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(CLI, tool_args(c) + QStringList{"compress", "-o", out, m_long});
        QVERIFY(p.waitForStarted(10000));
        const QString partial = partial_output_path(out);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(partial).size() > 0; }, 30000));
        const qint64 cli_pid = p.processId();
        // The child has to be looked up while the tool still lives; after the kill the system
        // gives it another parent and the search would find nothing.
        const qint64 child = child_of(cli_pid);
        QVERIFY(child > 0);
        QCOMPARE(::kill(pid_t(cli_pid), SIGKILL), 0);
        QVERIFY(p.waitForFinished(10000));
        QVERIFY2(QTest::qWaitFor([&] { return !process_alive(child); }, 10000), "FFmpeg outlived the tool");
        QVERIFY(!QFileInfo::exists(out));
        // The killed tool had no chance to tidy up, so the partial file and the job's files must
        // still be there. Without this the second half of the test could pass with nothing to
        // remove.
        QVERIFY(QFileInfo::exists(partial));
        QVERIFY(!files_under(c.temp_dir).isEmpty());

        // Even a dry run cleans up, as long as it uses the same temp folder. It asks for another
        // output name, so the old partial file, which lies in the output folder and not in the
        // temp folder, is not removed merely because its name is needed again.
        const CliRun next = run_cli(tool_args(c) + QStringList{"cbr", "--dry-run", "-o", c.out_dir + "/x.mp4", m_clip});
        QVERIFY2(next.exit_code == 0, qPrintable(next.describe()));
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY2(files_under(c.temp_dir).isEmpty(), qPrintable(files_under(c.temp_dir).join('\n')));
        QVERIFY(QDir(c.temp_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // ---- probe and encoders -----------------------------------------------------------------

    void probe_prints_one_record_per_file()
    {
        // Two records, one per line and in the order of the arguments. FFmpeg's path is not
        // passed, as probing needs ffprobe only.
        const CliRun r = run_cli({"--ffprobe", m_ffprobe, "probe", "--kind", "video", m_clip, m_silent});
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        const QStringList lines = r.out_lines();
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        QCOMPARE(first.value("path").toString(), m_clip);
        QCOMPARE(first.value("resolution").toString(), QStringLiteral("320x240"));
        QCOMPARE(first.value("has_audio").toBool(), true);
        QCOMPARE(second.value("has_audio").toBool(), false);

        // Without --kind the record is the one for a loop item, the kind that tells whether a file
        // is sound only.
        const CliRun loop = run_cli({"--ffprobe", m_ffprobe, "probe", m_wav});
        const QJsonObject audio = QJsonDocument::fromJson(loop.out).object();
        QCOMPARE(audio.value("is_audio_only").toBool(), true);
        QVERIFY(qAbs(audio.value("duration").toDouble() - 2.0) < 0.1);
        QCOMPARE(loop.exit_code, 0);

        // A file ffprobe cannot read still gets its record, but is named and fails the run.
        const QString missing = m_root.filePath("nowhere.mp4");
        const CliRun bad = run_cli({"--ffprobe", m_ffprobe, "probe", "--kind", "video", m_clip, missing,
                                    test_media::not_media()});
        QCOMPARE(bad.exit_code, 1);
        // Three files give three records although two of them cannot be read, so a caller can
        // still match lines to arguments. The two bad files are named on stderr in the same order,
        // and the exit status is 1.
        QCOMPARE(bad.out_lines().size(), 3);
        QCOMPARE(bad.err_lines(), QStringList({"File tidak bisa dibaca: " + missing,
                                               "File tidak bisa dibaca: " + test_media::not_media()}));
    }

    void encoders_json_names_every_encoder()
    {
        const CliRun r = run_cli({"--ffmpeg", m_ffmpeg, "encoders", "--json"});
        QVERIFY2(r.exit_code == 0, qPrintable(r.describe()));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // Only the presence and the type are checked, because which hardware encoders work depends
        // on the machine. An encoder that is not available has to be reported as false, not left
        // out.
        for (const char *key : {"h264_nvenc", "h264_qsv", "h264_amf", "libx264"})
            QVERIFY2(o.value(key).isBool(), key);
        QVERIFY(o.value("hints").isArray());
    }
};

// Starts the tests with a QCoreApplication, which is enough for the processes and the waits, so no
// display is needed.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
