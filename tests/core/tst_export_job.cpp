/*
 * Runs export jobs to their end with the real FFmpeg and ffprobe, or with small shell scripts
 * where a failure has to be forced, and checks what the job reports and what it leaves on disk. A
 * typical test takes fresh folders from new_case(), builds an ExportPlan, moves it into an
 * ExportJob, attaches a Watch before start() and spins the event loop until the job has ended. The
 * rule under test is that FFmpeg writes a ".part" file and the result gets its final name only
 * after it is complete. The last tests use OutputReservation and JobTempFolder without a job.
 */
#include <QtTest>

#include "core/jobs/export_job.h"
#include "core/jobs/export_output.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/base/filename_safe.h"
#include "core/media/ffprobe_utils.h"
#include "core/jobs/job_temp_folder.h"
#include "core/plans/conversion_jobs.h"
#include "core/plans/join_job.h"
#include "core/plans/loop_job.h"
#include "core/jobs/output_reservation.h"
#include "core/base/user_error.h"
#include "test_media.h"

#include <QSysInfo>

// Registers the enum with Qt's meta-type system, which lets it serve as a column type in the data
// tables below. The macro has to stand outside a namespace and before the first use.
Q_DECLARE_METATYPE(OutputPolicy)
Q_DECLARE_METATYPE(StepFailure)

namespace {

// Stands for a file the user already has. It must not be empty, because read_all() also returns an
// empty array for a missing file, and "kept" would then look the same as "deleted".
const QByteArray OLD_CONTENT = "the user's earlier file\n";

// A missing or unreadable file gives an empty array and no error, so a caller can poll a file that
// has yet to appear.
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY contains a plain return, which is why this helper is void. A failed open is recorded as
// a test failure but leaves only the helper. The file is closed on return, so the bytes are on
// disk for the next reader.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Hidden and System entries are included so that a left-over dot file or dangling link also shows
// up. The list is sorted by name, so expected lists must be in that order. A folder that does not
// exist gives an empty list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A real encode of `seconds` of test picture; with `realtime` FFmpeg reads its source at the
// speed of playback, so the step lasts about that long and can be cancelled on the way.
FFmpegCommand encode_command(const QString &out, double seconds, bool realtime = false)
{
    // "-y" is needed because the partial file already exists, empty, when FFmpeg is started;
    // without it FFmpeg would ask or refuse. The output path goes last, which is also where the
    // test scripts look for it.
    FFmpegCommand c{test_media::ffmpeg_path(), "-y", "-hide_banner"};
    // "-re" applies to the input that follows, so it has to be added before "-i".
    if (realtime)
        c << "-re";
    c << "-f" << "lavfi" << "-i" << QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds)
      << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << out;
    return c;
}

// What a Watch has recorded. "finished" is a counter and not a flag, so a job that reports its end
// twice can be told from one that ends once.
struct Outcome {
    JobStatus status = JobStatus::Pending;
    QString message;
    JobResult result;
    QStringList logs;
    QStringList notices;
    QList<NoticeKind> notice_kinds;
    QList<QPair<int, QString>> progress;
    int finished = 0;
};

// The text ends in the single ellipsis character U+2026, not in three dots; a comparison with
// "..." would fail.
const QString CHECKING = QStringLiteral("Memeriksa hasil") + QChar(0x2026);

// The first command line of a log that runs `program`.
int first_command_at(const QStringList &logs, const QString &program)
{
    // The space after the program keeps a longer path with the same beginning from matching. The
    // result is -1 when no command was logged, which shows that a job ended before its first step.
    for (int i = 0; i < logs.size(); ++i)
        if (logs.at(i).startsWith(program + ' '))
            return i;
    return -1;
}

// Gives 0 while the file is missing or still empty, so a value above 0 means the script has
// started and written its id.
qint64 read_pid(const QString &path)
{
    return read_all(path).trimmed().toLongLong();
}

// True when the process has no /proc entry any more, or has ended and only waits for its parent to
// collect it. Such a zombie still has a stat file, so the file's existence alone would not do.
bool process_gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state letter follows the program name in brackets, and that name may contain brackets
    // itself, so the search runs from the end. In "812 (sleep) Z 1" the last ")" is at 10, and the
    // letter at 10 + 2 is "Z".
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Runs the event loop until the job ends (or `ms` pass), recording what it said.
class Watch : public QObject {
public:
    // Has to be constructed before start() or cancel(), since a signal sent earlier is lost.
    // Passing this as the context ends the connections together with the Watch.
    explicit Watch(ExportJob &job) : job(job)
    {
        connect(&job, &ExportJob::log_signal, this, [this](const QString &t) { outcome.logs << t; });
        connect(&job, &ExportJob::notice_signal, this, [this](const JobNotice &n) {
            outcome.notices << n.text;
            outcome.notice_kinds << n.kind;
        });
        connect(&job, &ExportJob::progress_signal, this, [this](int percent, const QString &status) {
            outcome.progress << qMakePair(percent, status);
        });
        connect(&job, &ExportJob::finished_signal, this, [this](const JobResult &r) {
            outcome.status = r.status;
            outcome.message = r.message;
            outcome.result = r;
            ++outcome.finished;
        });
    }
    // Succeeds only if the job ended exactly once. False therefore means either that the time ran
    // out or that the end was reported more than once.
    bool wait(int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (outcome.finished == 0 && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more round after the end lets a second, queued finished signal arrive and be
        // counted.
        QCoreApplication::processEvents();
        return outcome.finished == 1;
    }
    // Spins until `pred` holds; false after `ms`.
    static bool until(const std::function<bool()> &pred, int ms = 30000)
    {
        // The jobs advance through events in this same thread, so waiting has to keep the event
        // loop turning; a sleep would stop them. The condition is checked once more after the
        // loop, so one that comes true in the last round still counts.
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
    }
    // Only a reference, so the job must outlive the Watch. The tests declare the job first, and it
    // is therefore destroyed last.
    ExportJob &job;
    Outcome outcome;
};


// Every command a plan's steps can run: each step's own and side commands, and those of the
// steps that replace the rest when a step is skipped.
FFmpegJob every_command(const JobSteps &steps)
{
    // Goes down into the replacement steps recursively, so a command that would run only after a
    // skipped step is inspected as well.
    FFmpegJob out;
    for (const JobStep &step : steps) {
        out << step.command << step.side_commands;
        out << every_command(JobSteps(step.instead_if_skipped.cbegin(), step.instead_if_skipped.cend()));
    }
    return out;
}

// The steps of a plan that write its result: the last one, and the last of every set of steps
// that replaces the rest.
QList<JobStep> result_steps(const JobSteps &steps)
{
    // For steps A and B, where A would be replaced by X and Y when skipped, this gives B and Y:
    // whichever way the job goes, one of them writes the result. An empty list adds nothing and
    // ends the recursion.
    QList<JobStep> out;
    if (!steps.isEmpty())
        out << steps.last();
    for (const JobStep &step : steps)
        out << result_steps(JobSteps(step.instead_if_skipped.cbegin(), step.instead_if_skipped.cend()));
    return out;
}

} // namespace

// All cases live under one temporary root, each in its own numbered folder, so leftovers of one
// row cannot disturb the check of another. Most scripts are written to the root itself, outside
// the output and temp folders that verify_nothing_left() lists.
class TestExportJob : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Raised by new_case() before use, so the first folder is case1. Tests also put it into script
    // names, which keeps them apart from row to row.
    int m_case = 0;

    struct Case {
        QString out_dir;
        QString temp_root;
    };
    Case new_case()
    {
        // Only "out" is created. "temp" is just named, and JobTempFolder::create makes it when a
        // job needs it.
        const QString base = m_root.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(base + "/out");
        return {base + "/out", base + "/temp"};
    }

    // The result check stays unconfigured: ffprobe_path, expected and source_paths keep their
    // defaults, and a test that wants them sets them on the returned plan. The plan holds the temp
    // folder and passes that hold on to the job it is moved into.
    ExportPlan plan_for(const Case &c, const FFmpegJob &commands, const QString &output, OutputPolicy policy)
    {
        ExportPlan plan;
        plan.steps = steps_for_commands(commands);
        plan.output_path = output;
        plan.output_policy = policy;
        plan.temp_folder = JobTempFolder::create(c.temp_root);
        return plan;
    }

    // Nothing of a job may stay behind but the result: no partial file, no job folder, no lock.
    void verify_nothing_left(const Case &c, const QStringList &expected_out)
    {
        // Mostly called while the ExportJob is still in scope, so cleaning up has to be part of
        // the job's end and must not wait for its destructor. The expected names must be sorted. A
        // mismatch is recorded but returns only from this helper.
        QCOMPARE(entries(c.out_dir), expected_out);
        QCOMPARE(entries(c.temp_root), QStringList{});
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the other tests may take the tool's
        // path for granted.
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not installed");
        QVERIFY(m_root.isValid());
    }

    // ---- success: the result takes its name only when it is complete ------------------------

    void done_puts_the_result_under_its_name_data()
    {
        // old_kept says whether the earlier file must survive byte for byte. It is false for the
        // free name as well, since there is no earlier file in that row.
        QTest::addColumn<OutputPolicy>("policy");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("expected_name");
        QTest::addColumn<bool>("old_kept");
        QTest::newRow("free name") << OutputPolicy::KeepExisting << false << "hasil.mp4" << false;
        QTest::newRow("taken name, keep the old file")
            << OutputPolicy::KeepExisting << true << "hasil_2.mp4" << true;
        QTest::newRow("taken name, replace after success")
            << OutputPolicy::ReplaceExisting << true << "hasil.mp4" << false;
    }

    void done_puts_the_result_under_its_name()
    {
        QFETCH(OutputPolicy, policy);
        QFETCH(bool, existing);
        QFETCH(QString, expected_name);
        QFETCH(bool, old_kept);

        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        if (existing)
            write_file(out, OLD_CONTENT);
        // The command names the final path. The job has to point it at the partial file itself,
        // which the logged command line proves further down.
        ExportPlan plan = plan_for(c, {encode_command(out, 1)}, out, policy);
        // The complete result passes its check before it gets its name.
        plan.ffprobe_path = test_media::ffprobe_path();
        plan.expected.picture = true;
        plan.expected.picture_seconds = 1.0;
        // The plan is moved into the job, so from here on it can be read only through job.plan().
        ExportJob job(std::move(plan));
        Watch w(job);
        job.start();
        // start() itself switches the state; no event has been processed yet when this is checked.
        QCOMPARE(job.status(), JobStatus::Running);
        QVERIFY(job.is_active());
        QVERIFY(w.wait());
        QCOMPARE(w.outcome.status, JobStatus::Done);
        QVERIFY(!job.is_active());
        QCOMPARE(w.outcome.result.failure, FailureKind::None);
        QCOMPARE(w.outcome.message, QString());
        QCOMPARE(w.outcome.result.output_path, c.out_dir + "/" + expected_name);
        // The last two reports must be 99 while the result is checked and then 100, so success is
        // not announced before the check has passed.
        QCOMPARE(w.outcome.progress.mid(w.outcome.progress.size() - 2),
                 (QList<QPair<int, QString>>{{99, CHECKING}, {100, QStringLiteral("Selesai")}}));
        QCOMPARE(job.output_path(), c.out_dir + "/" + expected_name);
        QVERIFY(qAbs(test_media::probe_duration(job.output_path()) - 1.0) < 0.1);
        // FFmpeg was pointed at the partial file, never at the final name.
        const QStringList commands = w.outcome.logs.filter(QRegularExpression("^" + QRegularExpression::escape(test_media::ffmpeg_path()) + " "));
        // Exactly one logged line starts with the tool's path. The path is escaped for the filter
        // because it may contain characters with a meaning in a regular expression, such as the
        // dot.
        QCOMPARE(commands.size(), 1);
        QVERIFY2(commands.first().endsWith(c.out_dir + "/" + QFileInfo(expected_name).completeBaseName() + ".part.mp4"),
                 qPrintable(commands.first()));
        if (old_kept) {
            QCOMPARE(read_all(out), OLD_CONTENT);
            QCOMPARE(w.outcome.notices,
                     QStringList{"Nama output sudah dipakai — disimpan sebagai: hasil_2.mp4 (file lama tidak ditimpa)."});
            QCOMPARE(w.outcome.notice_kinds, QList<NoticeKind>{NoticeKind::OutputRenamed});
            verify_nothing_left(c, {"hasil.mp4", "hasil_2.mp4"});
        } else {
            // Differing from the old bytes is enough here, because the probed duration above has
            // already shown that the file is the new video.
            QVERIFY(read_all(out) != OLD_CONTENT);
            QVERIFY(w.outcome.notices.isEmpty());
            verify_nothing_left(c, {"hasil.mp4"});
        }
    }

    // ---- every planner's steps write the job's partial file, and nothing else near the result -

    // Each planner given a name without its format (as a caller outside the window's name
    // handling may give it): the steps as the job runs them name the partial file where the
    // result goes and nothing in the output folder besides it; the job ends with the result
    // under the name the plan gives and nothing else in the folder.
    void every_planner_writes_only_the_partial_file_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("result_name");
        QTest::newRow("join, copied") << "join" << "hasil.mp4";
        QTest::newRow("join, re-encoded with music") << "join-music" << "hasil.mp4";
        QTest::newRow("loop video") << "loop-video" << "hasil.mp4";
        QTest::newRow("loop audio") << "loop-audio" << "hasil.m4a";
        QTest::newRow("CBR") << "cbr" << "hasil.mp4";
        QTest::newRow("compression") << "compress" << "hasil.mp4";
    }
    void every_planner_writes_only_the_partial_file()
    {
        QFETCH(QString, kind);
        QFETCH(QString, result_name);
        const Case c = new_case();
        // The name has no extension, so each planner has to add its own: .mp4 for video and .m4a
        // for the audio loop.
        const QString asked = c.out_dir + "/hasil";
        const QString ffmpeg = test_media::ffmpeg_path();
        const QString ffprobe = test_media::ffprobe_path();
        auto folder = JobTempFolder::create(c.temp_root);

        ExportPlan plan;
        if (kind.startsWith("join")) {
            JoinJobInputs in;
            in.ffmpeg_path = ffmpeg;
            in.ffprobe_path = ffprobe;
            in.temp_dir = folder->path();
            in.videos = {build_video_item(ffprobe, test_media::clip_with_sound()),
                         build_video_item(ffprobe, test_media::clip_silent())};
            // Music is mixed in only in the encoding mode here; the other join row keeps the
            // default settings. Both join a clip with sound and a silent one.
            if (kind == "join-music") {
                in.settings.mode_proses = ProcessMode::Encode;
                const AudioItem song = build_audio_item(ffprobe, test_media::wav());
                in.backsounds = {BacksoundItem{song.path, song.name, song.duration, song.audio_codec}};
                in.settings.backsound_enabled = true;
            }
            plan = export_plan_for(plan_join_commands(in, asked, 4.0), folder, ffprobe);
        } else if (kind.startsWith("loop")) {
            LoopJobInputs in;
            in.ffmpeg_path = ffmpeg;
            in.ffprobe_path = ffprobe;
            in.temp_dir = folder->path();
            const bool video = kind == "loop-video";
            in.items = {build_loop_media_item(ffprobe, video ? test_media::clip_with_sound() : test_media::wav())};
            in.settings.loop_mode = video ? LoopMode::Video : LoopMode::Audio;
            plan = export_plan_for(plan_loop_commands(in, asked, 5.0), folder, ffprobe);
        } else {
            const VideoItem source = build_video_item(ffprobe, test_media::clip_with_sound());
            const ConversionJob job =
                kind == "cbr" ? ConversionJob(plan_cbr_job(ffmpeg, source, asked, "720", 2, true,
                                                           OutputPolicy::KeepExisting))
                              : ConversionJob(plan_compress_job(ffmpeg, source, asked, "small", true,
                                                                default_encoder_status(), OutputPolicy::KeepExisting));
            plan = export_plan_for(job, folder, ffprobe);
        }
        // Gives up the test's own hold on the temp folder. The job then has the last one and can
        // remove the folder at its end; otherwise verify_nothing_left() would still find it.
        folder.reset();
        QCOMPARE(plan.output_path, c.out_dir + "/" + result_name);

        // "P" is only a marker to search the arguments for; nothing is written to it. The same
        // substitution is tried here on a copy of the steps before the plan goes to the job.
        const QString partial = c.out_dir + "/P";
        const JobSteps running = steps_writing_partial(plan.steps, partial);
        int written = 0;
        // Looks at all commands, also those that run only after a skipped step. The program at
        // index 0 is left out, and any other argument that starts with the output folder has to be
        // the partial file itself.
        for (const FFmpegCommand &command : every_command(running)) {
            for (const QString &argument : command.mid(1))
                QVERIFY2(argument == partial || !argument.startsWith(c.out_dir), qPrintable(command.join(' ')));
            written += command.count(partial);
        }
        // The steps that write the result must have the partial file as their last argument, the
        // place of the output in these commands.
        for (const JobStep &step : result_steps(running))
            QCOMPARE(step.command.last(), partial);
        // With one mention per result step, and that one already found in last place, the partial
        // file can be neither an input nor the target of another command.
        QCOMPARE(written, result_steps(running).size());

        ExportJob job(std::move(plan));
        Watch w(job);
        job.start();
        // Twice the usual limit, since some of these plans run several real commands one after the
        // other.
        QVERIFY(w.wait(120000));
        QCOMPARE(w.outcome.status, JobStatus::Done);
        QCOMPARE(job.output_path(), c.out_dir + "/" + result_name);
        verify_nothing_left(c, {result_name});
    }

    // ---- failure, cancel, full disk: the final name stays as it was --------------------------

    void unfinished_jobs_leave_the_final_name_alone_data()
    {
        // Whatever stops the job, a file that had the name before must keep its bytes, and a free
        // name must stay free.
        QTest::addColumn<QString>("how");
        QTest::addColumn<OutputPolicy>("policy");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("expected_status");

        // The status travels through the table as an int, because only OutputPolicy and
        // StepFailure are declared as meta-types above.
        const int failed = int(JobStatus::Failed);
        const int cancelled = int(JobStatus::Cancelled);
        // Two states of the name, two policies and three ways to stop make 12 rows; the two single
        // rows after the loops bring it to 14.
        for (const bool existing : {false, true}) {
            for (const OutputPolicy policy : {OutputPolicy::KeepExisting, OutputPolicy::ReplaceExisting}) {
                // Row names must differ to be told apart in the results, for example "disk full
                // (fake tool), no file, keep".
                const QString tag = QStringLiteral(", %1, %2")
                                        .arg(existing ? "existing file" : "no file",
                                             policy == OutputPolicy::KeepExisting ? "keep" : "replace");
                QTest::newRow(qPrintable("disk full (fake tool)" + tag)) << "fake-full" << policy << existing << failed;
                QTest::newRow(qPrintable("file size limit (real tool)" + tag))
                    << "ulimit" << policy << existing << failed;
                QTest::newRow(qPrintable("cancel while encoding" + tag)) << "cancel" << policy << existing << cancelled;
            }
        }
        QTest::newRow("cancel before the start") << "cancel-pending" << OutputPolicy::ReplaceExisting << true
                                                 << cancelled;
        QTest::newRow("exit 0 without writing anything")
            << "no-output" << OutputPolicy::ReplaceExisting << true << failed;
    }

    void unfinished_jobs_leave_the_final_name_alone()
    {
        QFETCH(QString, how);
        QFETCH(OutputPolicy, policy);
        QFETCH(bool, existing);
        QFETCH(int, expected_status);

        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        if (existing)
            write_file(out, OLD_CONTENT);

        // Each branch makes one way of not finishing. In the scripts "for last; do :; done" walks
        // through all arguments and leaves the final one, the output path, in $last.
        FFmpegCommand command;
        if (how == "fake-full") {
            // What FFmpeg does on a full disk: part of the file is written, then it fails.
            command = QStringList{test_media::write_script(m_root.path(), "fake_full_" + QString::number(m_case),
                                                "for last; do :; done\n"
                                                "head -c 70000 /dev/zero > \"$last\"\n"
                                                "echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                                                "exit 1\n")};
        } else if (how == "ulimit") {
            // The real tool hits a file-size limit half-way through its output.
            const QString wrapper = test_media::write_script(m_root.path(), "limited_ffmpeg_" + QString::number(m_case),
                                                             "ulimit -f 20\nexec \"$@\"\n");
            // The wrapper becomes the program and the real FFmpeg path its first argument. "exec"
            // replaces the shell, so FFmpeg runs under the size limit in the same process. Eight
            // seconds of picture are meant to outgrow that limit.
            command = QStringList{wrapper} + encode_command(out, 8);
        } else if (how == "no-output") {
            // The script ignores the path, but the command still needs an output like any other.
            // The reservation creates the partial file empty, so its mere existence must not pass
            // for a written result.
            command = QStringList{
                test_media::write_script(m_root.path(), "fake_quiet_" + QString::number(m_case), "exit 0\n"), out};
        } else {
            // At the speed of playback this would take 30 seconds, which leaves ample time to
            // cancel while it runs.
            command = encode_command(out, 30, /*realtime=*/true);
        }
        if (how == "fake-full")
            command << out;

        ExportJob job(plan_for(c, {command}, out, policy));
        // Read before the start, because the job lets go of the folder when it ends and the path
        // is needed to see that it is gone.
        const QString folder = job.plan().temp_folder->path();
        Watch w(job);
        if (how == "cancel-pending") {
            // The job has never been started, yet the cancel must still lead to exactly one
            // finished signal, or wait() would run into its limit.
            job.cancel();
        } else {
            job.start();
            if (how == "cancel") {
                // Cancel once FFmpeg really writes into the partial file.
                QVERIFY(Watch::until([&] {
                    return !job.partial_path().isEmpty() && QFileInfo(job.partial_path()).size() > 0;
                }));
                // In the middle of the encode the final name is either free or still holds the old
                // bytes, under the replacing policy too.
                QVERIFY(!QFileInfo::exists(out) || read_all(out) == OLD_CONTENT);
                job.cancel();
            }
        }
        QVERIFY(w.wait());
        QCOMPARE(int(w.outcome.status), expected_status);
        QCOMPARE(w.outcome.finished, 1);
        if (expected_status == int(JobStatus::Cancelled))
            QCOMPARE(w.outcome.result.failure, FailureKind::Cancelled);
        if (how == "fake-full") {
            QCOMPARE(w.outcome.result.failure, FailureKind::FFmpegExit);
            QCOMPARE(w.outcome.result.exit_code, qint64(1));
            QCOMPARE(w.outcome.result.ffmpeg_tail, QStringLiteral("av_interleaved_write_frame(): No space left on device"));
            QCOMPARE(w.outcome.message, QStringLiteral("FFmpeg gagal (tahap 1/1, kode 1).\n\n"
                                                       "av_interleaved_write_frame(): No space left on device"));
            // Built from job.output_path() and not from "out": with an existing file and
            // KeepExisting the job works on hasil_2.mp4, so its partial file has that stem.
            QCOMPARE(w.outcome.result.partial_path, partial_output_path(job.output_path()));
        }
        if (how == "no-output") {
            QCOMPARE(w.outcome.result.failure, FailureKind::NoOutput);
            QCOMPARE(w.outcome.message, QStringLiteral("FFmpeg selesai tanpa menulis file output."));
        }
        QVERIFY(!QFileInfo::exists(folder));
        // Even when the job had moved on to hasil_2.mp4, neither that name nor its partial file
        // may remain beside the old file.
        if (existing) {
            QCOMPARE(read_all(out), OLD_CONTENT);
            verify_nothing_left(c, {"hasil.mp4"});
        } else {
            verify_nothing_left(c, {});
        }
    }

    // ---- cancel is never lost ----------------------------------------------------------------

    // A cancel between two steps, where no child is alive to be killed, ends the job there,
    // and the next step never starts.
    void cancel_between_two_steps_ends_the_job()
    {
        const Case c = new_case();
        // The first step writes straight into the output folder and its file stays there, so this
        // test checks the single names and does not call verify_nothing_left().
        const QString step1 = c.out_dir + "/step1.mp4";
        const QString out = c.out_dir + "/hasil.mp4";
        ExportJob job(plan_for(c, {encode_command(step1, 0.2), encode_command(out, 1)}, out,
                               OutputPolicy::KeepExisting));
        const FFmpegRunner *runner = job.runner();
        // The runner's step end is queued: a slot run directly at the step's end lands exactly in
        // the gap, where no child is alive.
        bool in_gap = false;
        connect(runner, &FFmpegRunner::_step_finished, this, [&] {
            // The signal could come again, and only its first arrival is the gap to test, so later
            // ones are ignored.
            if (in_gap)
                return;
            in_gap = true;
            // Shows that the cancel really falls into the gap: with no child process to kill, the
            // job has to remember the request by itself.
            QVERIFY(!runner->is_running());
            job.cancel();
        }, Qt::DirectConnection);
        Watch w(job);
        job.start();
        QVERIFY(w.wait());
        QVERIFY(in_gap);
        QCOMPARE(w.outcome.status, JobStatus::Cancelled);
        QCOMPARE(w.outcome.result.failure, FailureKind::Cancelled);
        // The second step is the one that writes the result, so its logged command would contain
        // the name of the partial file.
        for (const QString &line : w.outcome.logs)
            QVERIFY2(!line.contains("hasil.part.mp4"), "the second step started after the cancel");
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!QFileInfo::exists(partial_output_path(out)));
        QVERIFY(!runner->is_running());
    }


    // ---- the result is checked before it gets its name ----------------------------------------

    void incomplete_results_are_refused_data()
    {
        QTest::addColumn<QString>("made");        // what the command writes
        QTest::addColumn<bool>("picture");
        QTest::addColumn<double>("picture_seconds");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<double>("sound_seconds");
        QTest::addColumn<QString>("message");     // empty: accepted
        // The inputs generated below last 2 seconds. Asking for 10 gives the refusal "00:00:02
        // dari 00:00:10", the length reached and then the length wanted.
        QTest::newRow("picture stops early")
            << "picture 2 s" << true << 10.0 << false << 0.0
            << "Hasil tidak lengkap: gambar berhenti di 00:00:02 dari 00:00:10";
        QTest::newRow("no sound") << "picture 2 s" << true << 2.0 << true << 2.0
                                  << "Hasil tidak lengkap: tidak ada suara.";
        // The wanted lengths are 0 here, so the refusal rests on the missing picture alone and not
        // on a comparison of times.
        QTest::newRow("no picture") << "sound 2 s" << true << 0.0 << true << 0.0
                                    << "Hasil tidak lengkap: tidak ada gambar.";
        QTest::newRow("sound stops early") << "picture and sound 2 s" << true << 2.0 << true << 5.0
                                           << "Hasil tidak lengkap: suara berhenti di 00:00:02 dari 00:00:05";
        // The check works in both directions: 2 seconds where 1 was planned is refused too, with a
        // sentence of its own.
        QTest::newRow("longer than planned") << "picture 2 s" << true << 1.0 << false << 0.0
                                             << "Hasil tidak sesuai: gambar sepanjang 00:00:02, seharusnya 00:00:01";
        // The message names hasil.mp4, the name the user asked for, although the file that was
        // probed is the partial one.
        QTest::newRow("what ffprobe cannot read") << "text" << true << 0.0 << false << 0.0
                                                  << "Hasil tidak dapat dibaca oleh ffprobe: hasil.mp4";
        // The picture is 0.4 seconds short of 2.4 and the sound 0.4 seconds longer than 1.6. Both
        // lie inside the tolerance, one on each side.
        QTest::newRow("within half a second") << "picture and sound 2 s" << true << 2.4 << true << 1.6 << "";
        // A wanted length of 0 asks only that the stream is there; its length is not compared.
        QTest::newRow("presence only") << "picture and sound 2 s" << true << 0.0 << true << 0.0 << "";
    }
    void incomplete_results_are_refused()
    {
        QFETCH(QString, made);
        QFETCH(bool, picture);
        QFETCH(double, picture_seconds);
        QFETCH(bool, sound);
        QFETCH(double, sound_seconds);
        QFETCH(QString, message);

        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        FFmpegCommand command{test_media::ffmpeg_path(), "-y", "-hide_banner"};
        if (made == "text") {
            // Exit 0 over a file that is no media at all.
            command = QStringList{test_media::write_script(m_root.path(), "fake_text_" + QString::number(m_case),
                                                           "for last; do :; done\necho 'not a video' > \"$last\"\n"),
                                  out};
        } else {
            // The words in "made" choose the inputs, so "picture and sound 2 s" adds both and
            // "sound 2 s" only the tone.
            if (made.contains("picture"))
                command << "-f" << "lavfi" << "-i" << "testsrc2=size=160x120:rate=25:duration=2";
            if (made.contains("sound"))
                command << "-f" << "lavfi" << "-i" << "sine=duration=2";
            // The codec options of a stream that is not there apply to nothing, so one line serves
            // all three combinations.
            command << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-c:a" << "aac" << out;
        }
        ExportPlan plan = plan_for(c, {command}, out, OutputPolicy::KeepExisting);
        plan.ffprobe_path = test_media::ffprobe_path();
        // The order of the fields is picture, sound, then the two lengths, unlike the table, where
        // each length follows its flag. Swapping them would compile and check the wrong thing.
        plan.expected = {picture, sound, picture_seconds, sound_seconds};
        ExportJob job(std::move(plan));
        const QString folder = job.plan().temp_folder->path();
        Watch w(job);
        job.start();
        QVERIFY(w.wait());
        // The check has to be announced in every row, including the accepted ones; a job that
        // skipped it would otherwise pass those rows unnoticed.
        QVERIFY(w.outcome.progress.contains(qMakePair(99, CHECKING)));
        if (message.isEmpty()) {
            QCOMPARE(w.outcome.status, JobStatus::Done);
            verify_nothing_left(c, {"hasil.mp4"});
            return;
        }
        QCOMPARE(w.outcome.status, JobStatus::Failed);
        QCOMPARE(w.outcome.result.failure, FailureKind::ResultCheck);
        QCOMPARE(w.outcome.message, message);
        QVERIFY(w.outcome.logs.contains("ERROR: " + message));
        // A refused result must not have been reported as complete at any point before the
        // failure.
        QVERIFY(!w.outcome.progress.contains(qMakePair(100, QStringLiteral("Selesai"))));
        QVERIFY(!QFileInfo::exists(folder));
        verify_nothing_left(c, {});
    }

    // A step exits 0 over a result that is not whole when a source it re-reads is deleted or
    // replaced: a real loop of a real clip, slowed to the speed of playback so the source can
    // change while it runs.
    void a_source_that_changes_during_the_job_fails_it_data()
    {
        // The last row is the control: the same slowed loop with an untouched source has to
        // succeed, so a failure in the others comes from the change.
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("replaced by a copy of itself") << "replace";
        QTest::newRow("rewritten in place, same size") << "rewrite";
        QTest::newRow("left alone") << "none";
    }
    void a_source_that_changes_during_the_job_fails_it()
    {
        QFETCH(QString, change);
        const Case c = new_case();
        // A private copy, since the test deletes or alters it. It lies in the output folder and
        // would count as a leftover, so the names are checked one by one at the end.
        const QString source = c.out_dir + "/klip.mp4";
        QVERIFY(QFile::copy(test_media::clip_with_sound(), source));
        const QString out = c.out_dir + "/hasil.mp4";

        auto folder = JobTempFolder::create(c.temp_root);
        LoopJobInputs in;
        in.ffmpeg_path = test_media::ffmpeg_path();
        in.ffprobe_path = test_media::ffprobe_path();
        in.temp_dir = folder->path();
        in.items = {build_loop_media_item(in.ffprobe_path, source)};
        in.settings.loop_mode = LoopMode::Video;
        in.settings.target_kind = LoopTarget::Count;
        in.settings.repeat_count = 3;
        const PreparedLoopJob loop = plan_loop_commands(in, out, 6.0);
        ExportPlan plan = export_plan_for(loop, folder, in.ffprobe_path);
        // The plan now has the remaining hold on the temp folder, so the job can remove it; the
        // last check of the test depends on that.
        folder.reset();
        QCOMPARE(plan.source_paths, QStringList{source});
        // The repetition reads its list at twice the speed of playback: about three seconds.
        plan.steps.last().command.insert(1, QStringLiteral("-readrate"));
        // Index 0 is the program and the option went in at 1, so its value belongs at 2. Both then
        // stand before the first "-i" and apply to that input.
        plan.steps.last().command.insert(2, QStringLiteral("2"));

        ExportJob job(std::move(plan));
        const QString temp = job.plan().temp_folder->path();
        Watch w(job);
        job.start();
        // The slowed command must be in the log and bytes must be in the partial file, so the
        // change below falls into the running step and not before it.
        QVERIFY(Watch::until([&] {
            return !w.outcome.logs.filter(" -readrate 2 ").isEmpty() && QFileInfo(job.partial_path()).size() > 0;
        }));
        QVERIFY(job.is_active());
        if (change == "delete") {
            QVERIFY(QFile::remove(source));
        } else if (change == "replace") {
            // Another file under the name, same bytes and time: only its identity differs.
            const QDateTime modified = QFileInfo(source).lastModified();
            QVERIFY(QFile::copy(test_media::clip_with_sound(), source + ".new"));
            QFile copy(source + ".new");
            QVERIFY(copy.open(QIODevice::ReadWrite));
            QVERIFY(copy.setFileTime(modified, QFileDevice::FileModificationTime));
            copy.close();
            // rename() puts the new file over the existing one in a single step. QFile::rename
            // would refuse, because the target name exists.
            QCOMPARE(::rename(QFile::encodeName(source + ".new").constData(), QFile::encodeName(source).constData()), 0);
        } else if (change == "rewrite") {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwriting only the last byte keeps the size as it was, so a comparison of sizes
            // would not notice the change.
            QVERIFY(file.seek(file.size() - 1));
            file.write("x");
            file.flush();
            // The time is moved a full minute ahead, so the difference does not depend on how
            // finely the file system keeps time. The flush comes first because a write after this
            // line would set the time again.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
            file.close();
        }
        QVERIFY(w.wait());
        // The loop repeats the clip three times, and the finished result has to last the planned 6
        // seconds, give or take 0.3.
        if (change == "none") {
            QCOMPARE(w.outcome.status, JobStatus::Done);
            QVERIFY(qAbs(test_media::probe_duration(out) - 6.0) < 0.3);
            return;
        }
        QCOMPARE(w.outcome.status, JobStatus::Failed);
        QCOMPARE(w.outcome.result.failure, FailureKind::SourceChanged);
        QCOMPARE(w.outcome.message, QStringLiteral("File sumber berubah saat export: klip.mp4"));
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!QFileInfo::exists(partial_output_path(out)));
        QVERIFY(!QFileInfo::exists(temp));
    }

    // The check waits for ffprobe without blocking: a cancel stops it at once, and a probe that
    // never ends fails the job after its time.
    void a_check_that_does_not_end_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled during the check") << true;
        QTest::newRow("ffprobe hangs") << false;
    }
    void a_check_that_does_not_end()
    {
        QFETCH(bool, cancel);
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        // Kept in the case's folder but outside "out", so it does not count as a leftover. The
        // script writes its own id and then uses exec, so the sleeping process keeps that id and
        // can be followed by it.
        const QString pid_file = c.out_dir + "/../probe.pid";
        // Only a stand-in can hang: the real ffprobe reads a small file at once.
        const QString probe = test_media::write_script(
            c.out_dir + "/..", "hanging_ffprobe", QStringLiteral("echo $$ > '%1'\nexec sleep 60\n").arg(pid_file));
        ExportPlan plan = plan_for(c, {encode_command(out, 1)}, out, OutputPolicy::KeepExisting);
        plan.ffprobe_path = probe;
        plan.expected.picture = true;
        // Only the hanging row gets the short limit. The other row keeps the default, so that it
        // is the cancel and not the limit that ends the check.
        if (!cancel)
            plan.check_timeout_ms = 500;
        ExportJob job(std::move(plan));
        const QString temp = job.plan().temp_folder->path();
        Watch w(job);
        job.start();
        QVERIFY(Watch::until([&] { return w.outcome.progress.contains(qMakePair(99, CHECKING)) && read_pid(pid_file) > 0; }));
        const qint64 pid = read_pid(pid_file);
        // Timed from here because the probe would sleep for 60 seconds. Ending in less than 5
        // shows that the job did not simply wait for it.
        QElapsedTimer t;
        t.start();
        if (cancel)
            job.cancel();
        QVERIFY(w.wait());
        QVERIFY(t.elapsed() < 5000);
        if (cancel) {
            QCOMPARE(w.outcome.status, JobStatus::Cancelled);
            QCOMPARE(w.outcome.result.failure, FailureKind::Cancelled);
        } else {
            QCOMPARE(w.outcome.status, JobStatus::Failed);
            QCOMPARE(w.outcome.result.failure, FailureKind::ResultCheck);
            QCOMPARE(w.outcome.message, QStringLiteral("Hasil tidak dapat diperiksa: ffprobe tidak selesai."));
        }
        // Killing a process takes effect a little later, so this polls for up to 5 seconds and
        // does not look just once.
        QVERIFY2(Watch::until([&] { return process_gone(pid); }, 5000), "the probe outlived the check");
        QVERIFY(!QFileInfo::exists(temp));
        verify_nothing_left(c, {});
    }

    // What the planner decided for the user is told when the job begins, before any step runs,
    // together with what the job itself has to tell.
    void notices_are_told_when_the_job_begins()
    {
        // The name is already taken, so the job adds a notice of its own to the two that come with
        // the plan, and the order between them can be checked.
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        write_file(out, OLD_CONTENT);
        ExportPlan plan = plan_for(c, {encode_command(out, 0.5)}, out, OutputPolicy::KeepExisting);
        plan.log_lines = QStringList{"[Plan] a line for the log only"};
        plan.notices = {{NoticeKind::Reencode, "Klip di-encode ulang."}, {NoticeKind::SettingChanged, "Preset diganti."}};
        ExportJob job(std::move(plan));
        Watch w(job);
        // The plan holds two notices already, but the job does not report them as told before it
        // has begun.
        QVERIFY(job.notices().isEmpty());
        job.start();
        QVERIFY(w.wait());
        QCOMPARE(w.outcome.status, JobStatus::Done);
        // The planner's notices come first, in their own order, and the rename found by the
        // reservation comes after them.
        const QStringList texts{"Klip di-encode ulang.", "Preset diganti.",
                                "Nama output sudah dipakai — disimpan sebagai: hasil_2.mp4 (file lama tidak ditimpa)."};
        QCOMPARE(w.outcome.notices, texts);
        QCOMPARE(w.outcome.notice_kinds,
                 (QList<NoticeKind>{NoticeKind::Reencode, NoticeKind::SettingChanged, NoticeKind::OutputRenamed}));
        QCOMPARE(job.notices().size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(job.notices().at(i).text, texts.at(i));
        // Logged too, once each, before the first command.
        const int command_at = first_command_at(w.outcome.logs, test_media::ffmpeg_path());
        QVERIFY(command_at > 0);
        // Everything logged before the first command is compared: one plan line and three notices,
        // so the command has to be entry 4. A notice logged twice or too late would break the
        // list.
        QCOMPARE(w.outcome.logs.mid(0, command_at), QStringList{"[Plan] a line for the log only"} + texts);
    }

    // ---- the name is held from the reservation on ---------------------------------------------

    void two_jobs_never_share_a_name()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        // Runs at the speed of playback, about 2 seconds, so it is still writing when the second
        // job asks for the same name.
        ExportJob first(plan_for(c, {encode_command(out, 2, true)}, out, OutputPolicy::KeepExisting));
        ExportJob second(plan_for(c, {encode_command(out, 1)}, out, OutputPolicy::KeepExisting));
        Watch w1(first);
        Watch w2(second);
        first.start();
        // The partial path is empty until the name has been reserved. Starting the second job only
        // after that makes the order of the two reservations certain.
        QVERIFY(Watch::until([&] { return !first.partial_path().isEmpty(); }));
        second.start();
        // Both jobs share one event loop, so the first one advances as well while the second is
        // waited for.
        QVERIFY(w2.wait());
        QVERIFY(w1.wait());
        QCOMPARE(w1.outcome.status, JobStatus::Done);
        QCOMPARE(w2.outcome.status, JobStatus::Done);
        QCOMPARE(first.output_path(), out);
        QCOMPARE(second.output_path(), c.out_dir + "/hasil_2.mp4");
        // The lengths of 2 and 1 seconds show which job's picture ended up under which name.
        QVERIFY(qAbs(test_media::probe_duration(first.output_path()) - 2.0) < 0.1);
        QVERIFY(qAbs(test_media::probe_duration(second.output_path()) - 1.0) < 0.1);
        verify_nothing_left(c, {"hasil.mp4", "hasil_2.mp4"});
    }

    void replacing_a_name_another_job_writes_is_refused()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        ExportJob first(plan_for(c, {encode_command(out, 2, true)}, out, OutputPolicy::ReplaceExisting));
        // With ReplaceExisting the job insists on this one name and has no next number to turn to,
        // so a name that is being written can only be refused.
        ExportJob second(plan_for(c, {encode_command(out, 1)}, out, OutputPolicy::ReplaceExisting));
        Watch w1(first);
        Watch w2(second);
        first.start();
        QVERIFY(Watch::until([&] { return !first.partial_path().isEmpty(); }));
        second.start();
        QVERIFY(w2.wait());
        QCOMPARE(w2.outcome.status, JobStatus::Failed);
        QCOMPARE(w2.outcome.message, "File output sedang ditulis oleh export lain: " + QDir::toNativeSeparators(out));
        QCOMPARE(w2.outcome.result.failure, FailureKind::OutputReservation);
        // The refusal comes from the reservation, before any command, and the job and its result
        // can say so.
        QVERIFY(second.failed_before_steps());
        QVERIFY(QFileInfo::exists(first.partial_path()));   // the refusal took nothing of the first job
        QVERIFY(w1.wait());
        QCOMPARE(w1.outcome.status, JobStatus::Done);
        verify_nothing_left(c, {"hasil.mp4"});
    }

    // A file that appears under the final name while the job runs is not replaced.
    // "Timpa" after the planner took the next free number: the plan writes the asked name and
    // replaces the file there once the result is complete; the renamed line goes, and the steps
    // still write only the partial file.
    void replacing_the_asked_name_after_a_free_one_was_planned()
    {
        const Case c = new_case();
        const QString asked = c.out_dir + "/hasil.mp4";
        write_file(asked, OLD_CONTENT);
        const QString free = c.out_dir + "/hasil_2.mp4";
        // Plan and command still name hasil_2.mp4, as a planner leaves them after finding the
        // first name taken.
        ExportPlan plan = plan_for(c, {encode_command(free, 0.5)}, free, OutputPolicy::KeepExisting);
        plan.output_base_path = asked;
        // The same sentence stands in the log lines and in the notices. Both must lose it, since
        // it would be untrue after the switch, while the "[Loop]" line has to stay.
        const QString renamed = output_name_taken_line("hasil_2.mp4");
        plan.log_lines << renamed << "[Loop] Tahap 1/1: export.";
        plan.notices << JobNotice{NoticeKind::OutputRenamed, renamed};
        replace_existing_output(plan);
        QCOMPARE(plan.output_path, asked);
        QCOMPARE(plan.output_policy, OutputPolicy::ReplaceExisting);
        QCOMPARE(plan.log_lines, QStringList{"[Loop] Tahap 1/1: export."});
        QVERIFY(plan.notices.isEmpty());

        ExportJob job(std::move(plan));
        Watch w(job);
        job.start();
        QVERIFY(w.wait());
        QCOMPARE(w.outcome.status, JobStatus::Done);
        QCOMPARE(job.output_path(), asked);
        QVERIFY(read_all(asked) != OLD_CONTENT);
        // hasil_2.mp4 must not appear although the command was written for it: the job points its
        // steps at the partial file of whatever name it has reserved.
        verify_nothing_left(c, {"hasil.mp4"});
    }

    void a_file_that_appears_meanwhile_is_kept()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        ExportJob job(plan_for(c, {encode_command(out, 1, true)}, out, OutputPolicy::KeepExisting));
        Watch w(job);
        job.start();
        QVERIFY(Watch::until([&] { return !job.partial_path().isEmpty(); }));
        // Written after the name was reserved and before the encode of about one second is over.
        // The clash can therefore be found only when the finished result is about to take its
        // name.
        write_file(out, OLD_CONTENT);
        QVERIFY(w.wait());
        QCOMPARE(w.outcome.status, JobStatus::Done);
        QCOMPARE(read_all(out), OLD_CONTENT);
        // The name can still change at the very end, so a caller should read output_path() after
        // the job has finished and not remember it from the start.
        QCOMPARE(job.output_path(), c.out_dir + "/hasil_2.mp4");
        QCOMPARE(w.outcome.notices.last(),
                 QStringLiteral("Nama output sudah dipakai — disimpan sebagai: hasil_2.mp4 (file lama tidak ditimpa)."));
    }

    // A folder that refuses the partial file ends the job before any step, with the folder and
    // the system's reason as values beside the sentence the user reads.
    void a_folder_that_cannot_be_written_fails_before_the_steps()
    {
        const Case c = new_case();
        // The folder "missing" is not created for the user; a mistyped path is reported instead.
        const QString out = c.out_dir + "/missing/hasil.mp4";
        ExportJob job(plan_for(c, {encode_command(out, 1)}, out, OutputPolicy::KeepExisting));
        Watch w(job);
        job.start();
        QVERIFY(w.wait());
        const JobResult &result = w.outcome.result;
        QCOMPARE(result.status, JobStatus::Failed);
        QCOMPARE(result.failure, FailureKind::OutputReservation);
        QVERIFY(result.failed_before_steps());
        QVERIFY(job.failed_before_steps());
        // The folder comes with forward slashes as a plain value, while the sentence for the user
        // shows it with the platform's own separators.
        QCOMPARE(result.folder, c.out_dir + "/missing");
        QCOMPARE(result.system_reason, QStringLiteral("No such file or directory"));
        QCOMPARE(result.message, "Tidak bisa menulis di folder output: " + QDir::toNativeSeparators(c.out_dir + "/missing")
                                     + " (No such file or directory)");
        QCOMPARE(result.output_path, out);
        QVERIFY(w.outcome.logs.contains("ERROR: " + result.message));
        // -1 means that no FFmpeg command was ever logged.
        QCOMPARE(first_command_at(w.outcome.logs, test_media::ffmpeg_path()), -1);
        verify_nothing_left(c, {});
    }

    // A step the planner marked as one the job can do without fails: the job goes on, the log
    // keeps FFmpeg's code and the step, and the user is told what the result lacks; an ordinary
    // step that fails fails the job with FFmpeg's last lines.
    void a_step_that_may_fail_is_told_data()
    {
        QTest::addColumn<StepFailure>("on_failure");
        QTest::newRow("skipped with a notice") << StepFailure::SkipWithNotice;
        QTest::newRow("fails the job") << StepFailure::FailJob;
    }
    void a_step_that_may_fail_is_told()
    {
        QFETCH(StepFailure, on_failure);
        const Case c = new_case();
        const QString out = c.out_dir + "/hasil.mp4";
        const QString notice = QStringLiteral("[Backsound] Musik latar dilewati — export berjalan tanpa backsound.");
        // The command list is empty because the steps are built by hand below. The plan is made
        // first, as the music step writes into its temp folder.
        ExportPlan plan = plan_for(c, {}, out, OutputPolicy::KeepExisting);
        JobStep music;
        music.status_text = QStringLiteral("Menyiapkan musik latar");
        // A file ffmpeg cannot read: the real tool's own failure.
        music.command = QStringList{test_media::ffmpeg_path(), "-y", "-hide_banner", "-i", test_media::not_media(), "-vn",
                                    "-c:a", "aac", plan.temp_folder->path() + "/music.m4a"};
        music.on_failure = on_failure;
        // Set in both rows. When the step fails the job, this notice must not be told, because
        // nothing was skipped.
        music.skip_notice = {NoticeKind::MusicLeftOut, notice};
        JobStep encode;
        encode.status_text = QStringLiteral("Export");
        encode.command = encode_command(out, 0.5);
        // Hand-built steps do not pass through steps_for_commands, so the one that writes the
        // result has to be marked here.
        writing_output(encode);
        plan.steps = {music, encode};
        ExportJob job(std::move(plan));
        Watch w(job);
        job.start();
        QVERIFY(w.wait());
        const QStringList &logs = w.outcome.logs;
        if (on_failure == StepFailure::SkipWithNotice) {
            QCOMPARE(w.outcome.status, JobStatus::Done);
            QCOMPARE(w.outcome.notices, QStringList{notice});
            QCOMPARE(w.outcome.notice_kinds, QList<NoticeKind>{NoticeKind::MusicLeftOut});
            QCOMPARE(job.notices(), (QList<JobNotice>{{NoticeKind::MusicLeftOut, notice}}));
            // The reason first, then the notice, then the next step's command.
            const int skipped = logs.indexOf(QRegularExpression(
                "^FFmpeg gagal \\(kode [1-9][0-9]*\\); tahap dilewati: Menyiapkan musik latar$"));
            // The pattern accepts any code from 1 up, since the number FFmpeg exits with is its
            // own affair. An index above 0 also means that something, the failed command, was
            // logged before.
            QVERIFY2(skipped > 0, qPrintable(logs.join('\n')));
            // value() gives an empty string past the end of the list, so a log that is too short
            // fails the comparison and does not stop the program.
            QCOMPARE(logs.value(skipped + 1), notice);
            QVERIFY(logs.value(skipped + 2).endsWith("hasil.part.mp4"));
            verify_nothing_left(c, {"hasil.mp4"});
        } else {
            QCOMPARE(w.outcome.status, JobStatus::Failed);
            QCOMPARE(w.outcome.result.failure, FailureKind::FFmpegExit);
            // The index counts from 0, while the message for the user counts from 1: index 0 is
            // "tahap 1/2".
            QCOMPARE(w.outcome.result.step_index, 0);
            QCOMPARE(w.outcome.result.step_text, QStringLiteral("Menyiapkan musik latar"));
            QVERIFY(w.outcome.result.ffmpeg_tail.contains(test_media::not_media()));
            // FFmpeg's own text is inserted last, so a percent sign with a digit in it cannot be
            // taken for a place to fill.
            QCOMPARE(w.outcome.message, QStringLiteral("FFmpeg gagal (tahap 1/2, kode %1).\n\n%2")
                                            .arg(w.outcome.result.exit_code)
                                            .arg(w.outcome.result.ffmpeg_tail));
            QVERIFY(w.outcome.notices.isEmpty());
            QVERIFY(logs.filter("tahap dilewati").isEmpty());
            verify_nothing_left(c, {});
        }
    }

    void reservation_rules()
    {
        const Case c = new_case();
        const QString out = c.out_dir + "/a.mp4";
        {
            // Both reservations of this block live until its closing brace. Holding them at the
            // same time is what makes the second one move on to a_2.mp4.
            OutputReservation r = OutputReservation::reserve(out, OutputPolicy::KeepExisting);
            QCOMPARE(r.final_path(), out);
            QCOMPARE(r.partial_path(), c.out_dir + "/a.part.mp4");
            // The partial file exists from the reservation on, and it is what marks the name as
            // taken; the final name itself stays free on disk.
            QVERIFY(QFileInfo(r.partial_path()).isFile());
            QVERIFY(!QFileInfo::exists(out));
            // The uniqueness check of the planners sees the name as taken.
            QCOMPARE(unique_output_path(out), c.out_dir + "/a_2.mp4");
            OutputReservation second = OutputReservation::reserve(out, OutputPolicy::KeepExisting);
            QCOMPARE(second.final_path(), c.out_dir + "/a_2.mp4");
        }
        // Destroyed without a commit: the names are free again.
        QCOMPARE(entries(c.out_dir), QStringList{});

        // A dangling link at the partial name is not written through.
        QVERIFY(QFile::link(c.out_dir + "/nowhere.mp4", c.out_dir + "/b.part.mp4"));
        // An existence check follows links and reports a dangling one as absent. Opening it for
        // writing would create nowhere.mp4, so the name has to count as taken and the next number
        // is used.
        OutputReservation r = OutputReservation::reserve(c.out_dir + "/b.mp4", OutputPolicy::KeepExisting);
        QCOMPARE(r.final_path(), c.out_dir + "/b_2.mp4");
        QVERIFY(!QFileInfo::exists(c.out_dir + "/nowhere.mp4"));

        // A name planned as "c_2.mp4" that another export took meanwhile: the next number of the
        // asked-for name, not a number on the number.
        write_file(c.out_dir + "/c.mp4", OLD_CONTENT);
        // Kept alive to the end of the test, so that c_2.mp4 remains held while "late" asks for
        // it.
        OutputReservation other = OutputReservation::reserve(c.out_dir + "/c_2.mp4", OutputPolicy::KeepExisting);
        QCOMPARE(other.final_path(), c.out_dir + "/c_2.mp4");
        // The third argument is the name first asked for, and the numbers are counted from it:
        // c.mp4 exists, c_2.mp4 is held, so c_3.mp4 is next.
        OutputReservation late =
            OutputReservation::reserve(c.out_dir + "/c_2.mp4", OutputPolicy::KeepExisting, c.out_dir + "/c.mp4");
        QCOMPARE(late.final_path(), c.out_dir + "/c_3.mp4");

        // A folder that cannot be written says so at once.
        const QString error = [&] {
            // The lambda runs at once and turns the exception into its text. An empty string would
            // mean that nothing was thrown, and the check on the beginning of the sentence would
            // fail.
            try {
                OutputReservation::reserve(c.out_dir + "/missing/x.mp4", OutputPolicy::KeepExisting);
            } catch (const UserError &e) {
                return e.text();
            }
            return QString();
        }();
        QVERIFY2(error.startsWith("Tidak bisa menulis di folder output: "), qPrintable(error));
    }

    // The output folder renamed during the job: the job fails, and the partial file that went
    // with the folder is removed there too, so the next export into that folder gets the lowest
    // free name, not the number after a left-over "….part.mp4".
    void a_folder_renamed_during_the_job_keeps_nothing_data()
    {
        // The two moments differ in what FFmpeg holds: before the step it has no open file and the
        // path no longer leads anywhere, while later it goes on writing to the open file under the
        // new folder name.
        QTest::addColumn<bool>("while_writing");
        QTest::newRow("renamed before FFmpeg opens the file") << false;
        QTest::newRow("renamed while FFmpeg writes") << true;
    }

    void a_folder_renamed_during_the_job_keeps_nothing()
    {
        QFETCH(bool, while_writing);
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not installed");
        const Case c = new_case();
        const QString moved = c.out_dir + "_dipindah";
        ExportPlan plan = plan_for(c, {encode_command(c.out_dir + "/hasil_vandrel.mp4", 3, true)},
                                   c.out_dir + "/hasil_vandrel.mp4", OutputPolicy::KeepExisting);
        // Uses the plan's prepare hook to rename the folder after the name has been reserved but
        // before FFmpeg starts. The lambda holds references to locals, which is fine because it
        // runs inside wait(), while they still exist.
        if (!while_writing)
            plan.prepare = [&] { QVERIFY(QDir().rename(c.out_dir, moved)); };
        ExportJob job(std::move(plan));
        Watch w(job);
        job.start();
        if (while_writing) {
            // Waits for real bytes in the partial file, so FFmpeg has it open when the folder is
            // renamed.
            QVERIFY(Watch::until([&] {
                return !job.partial_path().isEmpty() && QFileInfo(job.partial_path()).size() > 0;
            }));
            QVERIFY(QDir().rename(c.out_dir, moved));
        }
        QVERIFY(w.wait());
        QCOMPARE(w.outcome.status, JobStatus::Failed);
        QCOMPARE(entries(moved), QStringList{});
        QCOMPARE(entries(c.temp_root), QStringList{});

        // The asked name is given without a number, which proves that no partial file is left to
        // block it.
        OutputReservation next = OutputReservation::reserve(moved + "/hasil_vandrel.mp4", OutputPolicy::KeepExisting);
        QCOMPARE(next.final_path(), moved + "/hasil_vandrel.mp4");
    }

    // A reservation given back after its folder or its file moved removes the file where it lies.
    void a_released_reservation_follows_its_moved_file()
    {
        const Case c = new_case();
        const QString moved = c.out_dir + "_baru";
        OutputReservation r = OutputReservation::reserve(c.out_dir + "/a.mp4", OutputPolicy::KeepExisting);
        // The reservation still remembers the old path, which no longer exists, so deleting by
        // that path would miss the file.
        QVERIFY(QDir().rename(c.out_dir, moved));
        QCOMPARE(entries(moved), QStringList{"a.part.mp4"});
        r.release();
        QCOMPARE(entries(moved), QStringList{});

        // The first half renamed this folder away, so it has to be made again for the second.
        QDir().mkpath(c.out_dir);
        OutputReservation s = OutputReservation::reserve(c.out_dir + "/b.mp4", OutputPolicy::KeepExisting);
        // Here the folder stays and the file gets a name the reservation was never told. Removing
        // it anyway means that the file is recognised by what it is and not by its name.
        QVERIFY(QFile::rename(c.out_dir + "/b.part.mp4", c.out_dir + "/b.moved.mp4"));
        s.release();
        QCOMPARE(entries(c.out_dir), QStringList{});
    }

    // ---- job folders ------------------------------------------------------------------------

    void each_job_has_its_own_folder()
    {
        const Case c = new_case();
        // Two folders under one root at the same time must get different paths, as parallel jobs
        // write files with the same names, such as video_list.txt.
        auto a = JobTempFolder::create(c.temp_root);
        auto b = JobTempFolder::create(c.temp_root);
        QVERIFY(a->path() != b->path());
        QVERIFY(QFileInfo(a->path()).isDir());
        QCOMPARE(QFileInfo(a->path()).dir().absolutePath(), QDir(c.temp_root).absolutePath());
        write_file(a->path() + "/video_list.txt", "x");
        // A live job's folder is never taken for an abandoned one.
        QCOMPARE(remove_abandoned_job_folders(c.temp_root), 0);
        QVERIFY(QFileInfo::exists(a->path() + "/video_list.txt"));
        // Copied first, because after the reset there is no object left to ask.
        const QString a_path = a->path();
        a.reset();
        QVERIFY(!QFileInfo::exists(a_path));
        // The lock lies beside the folder and not in it, so it has to be removed separately.
        QVERIFY(!QFileInfo::exists(a_path + ".lock"));
        b.reset();
        QCOMPARE(entries(c.temp_root), QStringList{});
    }

    void abandoned_job_folders_are_removed_at_the_next_start()
    {
        // Lays out what killed jobs could leave behind, next to things that must not be touched,
        // and then creates a new job folder, which does the sweeping.
        const Case c = new_case();
        QDir().mkpath(c.temp_root);
        // A process that has ended.
        QProcess gone;
        gone.start("true", QStringList{});
        QVERIFY(gone.waitForFinished(5000));
        const qint64 dead_pid = gone.processId() > 0 ? gone.processId() : 999999;

        // Folder 1: its lock names a dead process; it recorded a partial output.
        const QString dead = c.temp_root + "/job-1-0-1";
        QDir().mkpath(dead);
        // The lock holds the process id, the program name and the host name, one per line. The
        // host has to be this machine's own, because a process id means something only on the
        // machine that gave it out.
        write_file(dead + ".lock", QByteArray::number(dead_pid) + "\nvandrel\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
        const QString partial = c.out_dir + "/hasil.part.mp4";
        write_file(partial, "half");
        // The job folder records where its partial output lies. That is how a later start can
        // remove a file which is in another place altogether.
        write_file(dead + "/partial_output.txt", partial.toUtf8());
        write_file(dead + "/video_list.txt", "x");
        // Folder 2: no lock at all (killed after the folder's lock was gone).
        QDir().mkpath(c.temp_root + "/job-2-0-2");
        // Not ours: left alone whatever its state.
        QDir().mkpath(c.temp_root + "/other");
        // A recorded path that is not a partial file of ours is never removed.
        const QString user_file = c.out_dir + "/precious.mp4";
        write_file(user_file, OLD_CONTENT);
        // The folder itself may go, but the file it names has no ".part" in its name, so following
        // the record blindly would delete the user's video.
        QDir().mkpath(c.temp_root + "/job-3-0-3");
        write_file(c.temp_root + "/job-3-0-3/partial_output.txt", user_file.toUtf8());

        // Creating a folder also clears the abandoned ones under the same root; no separate call
        // is made here.
        auto fresh = JobTempFolder::create(c.temp_root);
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(!QFileInfo::exists(dead + ".lock"));
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY(!QFileInfo::exists(c.temp_root + "/job-2-0-2"));
        QVERIFY(!QFileInfo::exists(c.temp_root + "/job-3-0-3"));
        QCOMPARE(read_all(user_file), OLD_CONTENT);
        QVERIFY(QFileInfo(c.temp_root + "/other").isDir());
        // The new folder lies in the same root and must not be swept away along with the old ones.
        QVERIFY(QFileInfo(fresh->path()).isDir());
    }
};

// Gives the test a main() with a QCoreApplication, whose event loop the jobs and the Watch depend
// on.
QTEST_GUILESS_MAIN(TestExportJob)
#include "tst_export_job.moc"
