/*
 * Drives the runner from its command lists to its signals, and tests the reading of FFmpeg's
 * standard error on its own. The first tests feed bytes straight to the time parser and the
 * splitter; later ones run shell scripts with chosen output and then the real ffmpeg. A Recorder,
 * connected before the job starts, puts the signals into one ordered list, which lets a test check
 * the order, the single end and the silence after it. Waiting means spinning the event loop,
 * because the runner's process events arrive through it.
 */
#include <QtTest>

#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/ffmpeg/ffmpeg_stderr.h"
#include "core/jobs/export_job.h"
#include "test_media.h"

#include <cerrno>
#ifndef Q_OS_WIN
#include <sys/types.h>
#include <signal.h>
#endif

namespace {

// Built from the character's number, so the expected texts do not depend on the encoding of this
// source.
const QString ELLIPSIS = QString(QChar(0x2026));

using ProgressEvent = QPair<int, QString>;

// Everything a runner emits, in order. A failure's text is the one the job shows for it.
struct Event {
    // The kind decides which fields count: the text is a log line, a status text or a failure
    // text, the percent belongs to Progress and the status to Finished.
    enum Kind { Log, Progress, Finished } kind;
    int percent = 0;
    QString text;
    JobStatus status = JobStatus::Pending;
    bool running = false;   // is_running() when the signal arrived
};

// Make it after the runner and before run(): a job without commands ends inside run() itself, and
// a later recorder would miss that end. Declared in this order it is also destroyed first, which
// its reference to the runner relies on. Runner and recorder live in one thread, so the slots run
// during the emit and is_running() is sampled at that very moment.
class Recorder : public QObject {
public:
    explicit Recorder(FFmpegRunner &runner) : runner(runner)
    {
        connect(&runner, &FFmpegRunner::log_signal, this, [this](const QString &text) {
            // The line is stored before the hook runs, so a hook that stops the runner or spins a
            // nested loop finds its own line already in the list and later events behind it. The
            // member needs this-> because the constructor's parameter has the same name and is not
            // captured.
            events.append({Event::Log, 0, text, JobStatus::Pending, this->runner.is_running()});
            if (on_log)
                on_log(text);
        });
        connect(&runner, &FFmpegRunner::progress_signal, this, [this](int percent, const QString &status) {
            events.append({Event::Progress, percent, status, JobStatus::Pending, this->runner.is_running()});
        });
        connect(&runner, &FFmpegRunner::finished_signal, this, [this](const JobResult &r) {
            // A text is made for failures only. Success and cancel leave it empty, and the fake
            // tool's success rows compare against that.
            const QString text = r.status == JobStatus::Failed ? ffmpeg_failure_text(r) : QString();
            events.append({Event::Finished, 0, text, r.status, this->runner.is_running()});
            result = r;
            // A count and not a flag, so that a second end shows up in the tests that expect
            // exactly one.
            ++finished_count;
        });
    }

    // Returns whether an end has come, and gives up after the limit instead of hanging the test.
    // An end counted earlier makes it return at once, so a second job on the same recorder needs
    // finished_count set back to 0 first.
    bool wait_finished(int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (finished_count == 0 && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Anything queued behind the end would be a second end or a stray signal.
        QCoreApplication::processEvents();
        return finished_count > 0;
    }

    // Holds the command lines as well as FFmpeg's messages, since both arrive through the log
    // signal in the order of the job.
    QStringList logs() const
    {
        QStringList out;
        for (const Event &e : events)
            if (e.kind == Event::Log)
                out << e.text;
        return out;
    }

    // Percent and text are paired so that a test can compare the bar's whole course in one step.
    QList<ProgressEvent> progress() const
    {
        QList<ProgressEvent> out;
        for (const Event &e : events)
            if (e.kind == Event::Progress)
                out << ProgressEvent(e.percent, e.text);
        return out;
    }

    // Needs at least one event, so call it after a wait or after a call known to emit.
    const Event &last() const { return events.last(); }

    FFmpegRunner &runner;
    QList<Event> events;
    JobResult result;   // the last end
    int finished_count = 0;
    // May stay empty. It runs inside the runner's own signal, so what it calls on the runner
    // happens in the middle of the job.
    std::function<void(const QString &)> on_log;
};

// What the splitter cut, as "M:<message>" and "T:<seconds>".
class CollectSink : public FFmpegStderrSink {
public:
    // Both callbacks write to one list, and the prefixes keep the kinds apart, so the order
    // between messages and times is tested too.
    void message_line(const QString &line) override { out << QStringLiteral("M:") + line; }
    // The number is written in its short form, so 5.0 seconds reads "T:5" in the expected lists.
    void progress_time(double seconds) override { out << QStringLiteral("T:") + QString::number(seconds); }
    QStringList out;
};

// The first item is the program, which is why the cancel tests can swap in a wrapper at index 0.
// Without -y and -nostdin ffmpeg could ask about an existing file or read the terminal, and a test
// would wait on it.
QStringList ffmpeg_cmd(const QStringList &args)
{
    return QStringList{test_media::ffmpeg_path(), "-hide_banner", "-nostdin", "-y"} + args;
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// was not waited for still exists, so true also means that it has been reaped. Call it straight
// after the job's end, before the number can be given to another process.
bool pid_gone(qint64 pid)
{
#ifdef Q_OS_WIN
    // Nothing is asked of the system on Windows, so there the callers' checks pass without proving
    // anything.
    Q_UNUSED(pid);
    return true;
#else
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
#endif
}

} // namespace

// A type needs this declaration to serve as a data column, as StepFailure does in
// failing_step_meanings_data, and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(QList<ProgressEvent>)
Q_DECLARE_METATYPE(StepFailure)

class TestFFmpegRunner : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this first and skips the test functions when it fails, so a machine without
    // ffmpeg gives one clear message instead of a failure per test.
    void initTestCase()
    {
        QVERIFY2(!test_media::ffmpeg_path().isEmpty(), "ffmpeg must be on PATH");
        QVERIFY(m_dir.isValid());
    }

    // ---- the pure reader -------------------------------------------------------------------

    void parse_progress_time_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("seconds");
        QTest::newRow("status line") << QByteArray("frame=   50 fps=0.0 q=28.0 size=     256kB time=00:00:02.00 bitrate=1048.6kbits/s speed=4.1x") << true << 2.0;
        // 1 x 3600 + 2 x 60 + 3.5 = 3723.5 seconds.
        QTest::newRow("hours") << QByteArray("time=01:02:03.5") << true << 3723.5;
        QTest::newRow("long fraction") << QByteArray("time=00:00:01.25000000000000000000001") << true << 1.25;
        QTest::newRow("no fraction") << QByteArray("time=00:00:07") << true << 7.0;
        QTest::newRow("dot without digits") << QByteArray("time=00:00:07.") << true << 7.0;
        // The name says milliseconds but FFmpeg writes microseconds: 1500000 / 1000000 = 1.5
        // seconds.
        QTest::newRow("out_time_ms is microseconds") << QByteArray("out_time_ms=1500000") << true << 1.5;
        QTest::newRow("out_time") << QByteArray("out_time=00:01:02.500000") << true << 62.5;
        // The key decides, not the position: out_time_ms is taken although time= stands first in
        // the text.
        QTest::newRow("out_time_ms wins over time=") << QByteArray("time=00:00:09.00 out_time_ms=2000000") << true << 2.0;
        // A key without a usable number does not end the search; the time= behind it is still
        // read.
        QTest::newRow("out_time_ms without digits falls through") << QByteArray("out_time_ms=N/A time=00:00:03.00") << true << 3.0;
        QTest::newRow("first matching time= place") << QByteArray("time=N/A time=00:00:04.25") << true << 4.25;
        // The minus sign makes it no time at all. It is reported as not found rather than as zero,
        // so the bar is not moved by it.
        QTest::newRow("negative") << QByteArray("frame=0 time=-00:00:00.04 bitrate=N/A") << false << 0.0;
        QTest::newRow("N/A") << QByteArray("time=N/A") << false << 0.0;
        // 400 digits are beyond the range of a double. The result counts as no time, so infinity
        // does not reach the percent calculation.
        QTest::newRow("seconds too long to be finite") << QByteArray("time=00:00:" + QByteArray(400, '5')) << false << 0.0;
        QTest::newRow("infinite out_time_ms falls through")
            << QByteArray("out_time_ms=" + QByteArray(400, '9') + " time=00:00:02.00") << true << 2.0;
        // In a -progress block the same value also comes as out_time_ms, so this key can be passed
        // over without losing a time.
        QTest::newRow("out_time_us is not read") << QByteArray("out_time_us=5000000") << false << 0.0;
        QTest::newRow("plain message") << QByteArray("Stream #0:0: Video: h264") << false << 0.0;
        // Hours, minutes and seconds must all be there; two parts are not read as minutes and
        // seconds.
        QTest::newRow("cut short") << QByteArray("time=00:00") << false << 0.0;
    }
    void parse_progress_time()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, found);
        QFETCH(double, seconds);
        // The output value is compared only for rows that find a time, so what the parser leaves
        // here after a miss is not fixed by this test.
        double got = -1;
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::parse_progress_time(text, &got), found);
        if (found)
            QCOMPARE(got, seconds);
    }

    void splitter_rules_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("expected");
        // Behind the 17 bytes of a status fragment, these put the line feed at byte 618. The first
        // 512 bytes then hold the carriage return and 495 of the letters, but no line end.
        const QByteArray a600(600, 'a');
        QTest::newRow("lines") << QByteArray("a\nb\n") << QStringList{"M:a", "M:b"};
        // Blanks at the start are kept because FFmpeg indents its stream details, while each
        // carriage return before the line feed goes.
        QTest::newRow("leading blanks kept, trailing CR dropped") << QByteArray("  indented\r\r\n") << QStringList{"M:  indented"};
        QTest::newRow("blank lines ignored") << QByteArray("   \n\n\t\r\n") << QStringList{};
        // A carriage return ends a status fragment. Its time is passed on and its text is not a
        // message.
        QTest::newRow("status fragment") << QByteArray("frame=1 time=00:00:01.00 speed=1x\r") << QStringList{"T:1"};
        // With the line feed already in the same read, everything up to it is one line. That line
        // holds a time, so the time is all that comes out and the words behind it are not passed
        // on.
        QTest::newRow("fragment before a line feed joins the line")
            << QByteArray("frame=1 time=00:00:01.00\rNon-monotonous DTS\n") << QStringList{"T:1"};
        QTest::newRow("message ended by CR is dropped") << QByteArray("Non-monotonous DTS\r") << QStringList{};
        // The line feed lies beyond the first 512-byte read, so the fragment stands alone.
        QTest::newRow("fragment and line feed in different reads")
            << (QByteArray("time=00:00:02.00\r") + a600 + "\n") << QStringList{"T:2", "M:" + QString(a600)};
        // The out_time_ms and out_time lines each give a time, hence 5 twice. The out_time_us line
        // has no time the parser reads, so it stays a message like the other keys.
        QTest::newRow("progress keys")
            << QByteArray("frame=10\nout_time_us=5000000\nout_time_ms=5000000\nout_time=00:00:05.000000\nprogress=continue\n")
            << QStringList{"M:frame=10", "M:out_time_us=5000000", "T:5", "T:5", "M:progress=continue"};
        // A line that has the time= key without a readable value is progress noise: neither a time
        // nor a message comes out.
        QTest::newRow("progress line without a time is ignored") << QByteArray("time=N/A\nsize=1 time=-00:00:00.04\n") << QStringList{};
        // The lone byte and the unfinished sequence at the end vanish, while the valid two-byte
        // letter survives.
        QTest::newRow("invalid UTF-8 dropped") << QByteArray("caf\xc3\xa9 \xffok\xe2\x82\n") << QStringList{QString::fromUtf8("M:caf\xc3\xa9 ok")};
        // The bad byte has to go before the line's end is trimmed. In the other order the carriage
        // return would not be last and would stay in the message.
        QTest::newRow("invalid byte before CR") << QByteArray("x\r\xfe\n") << QStringList{"M:x"};
        // A rest without a line end comes out in finish() and is trimmed on both sides, unlike a
        // finished line, which keeps its leading blanks.
        QTest::newRow("remainder at the end is a trimmed message") << QByteArray("ok\n  last words  ") << QStringList{"M:ok", "M:last words"};
        QTest::newRow("remainder with a time") << QByteArray("  time=00:00:03.00 ") << QStringList{"T:3"};
        QTest::newRow("remainder naming a time it lacks") << QByteArray("time=N/A") << QStringList{};
    }
    void splitter_rules()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, expected);
        FFmpegStderrSplitter splitter;
        CollectSink sink;
        splitter.feed(stream, sink);
        // Must come after the last feed(), since an unended rest is held back until then.
        splitter.finish(sink);
        QCOMPARE(sink.out, expected);
    }

    void splitter_bounds_a_line_without_ends()
    {
        FFmpegStderrSplitter splitter;
        CollectSink sink;
        const QByteArray chunk(100000, 'x');
        for (int i = 0; i < 50; ++i) {   // 5 MB without a line end
            splitter.feed(chunk, sink);
            // Checked after each chunk, because the aim is bounded memory during the flood and not
            // only a short result at the end.
            QVERIFY(splitter.pending_size() <= FFmpegStderrSplitter::MAX_PENDING);
        }
        splitter.feed(QByteArray("tail\nafter\n"), sink);
        splitter.finish(sink);
        QCOMPARE(sink.out.size(), 2);
        // The start of the overlong line is kept and the rest thrown away up to its line feed, so
        // "tail" is gone too. The following line is whole again.
        QCOMPARE(sink.out.at(0), "M:" + QString(FFmpegStderrSplitter::MAX_PENDING, 'x'));
        QCOMPARE(sink.out.at(1), QStringLiteral("M:after"));
    }

    // ---- the runner with chosen bytes --------------------------------------------------------

    void fake_tool_data()
    {
        // The script bodies print exact bytes, so a row fixes the log, the bar and the end
        // together. The percent lists open with 1, 1 because a job reports its start once before
        // the command line is logged and once after.
        QTest::addColumn<QString>("body");
        QTest::addColumn<double>("target");
        QTest::addColumn<QStringList>("messages");   // log lines after the command line
        QTest::addColumn<QList<int>>("percents");    // every progress percent, start and end included
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<QString>("message");

        const QString ok;   // success carries no text
        // 50 of 100 seconds gives 50. The full 100 seconds gives 99, since 100 is kept for the end
        // of a job that succeeded.
        QTest::newRow("status fragments, cap at 99")
            << "printf 'Input #0, lavfi\\n'\n"
               "printf 'frame=  1 time=00:00:50.00 bitrate=N/A\\r'\n"
               "printf 'frame=  2 time=00:01:40.00 bitrate=N/A\\r'\n"
            << 100.0 << QStringList{"Input #0, lavfi"} << QList<int>{1, 1, 50, 99, 100} << JobStatus::Done << ok;
        // The time still moves the bar to 10, but the warning on the same line reaches neither the
        // log nor a failure text.
        QTest::newRow("fragment before a line feed hides the message")
            << "printf 'time=00:00:10.00\\rNon-monotonous DTS\\n'\n"
            << 100.0 << QStringList{} << QList<int>{1, 1, 10, 100} << JobStatus::Done << ok;
        QTest::newRow("message ended by CR is dropped")
            << "printf 'Non-monotonous DTS\\n'\nprintf 'Non-monotonous DTS again\\r'\n"
            << 100.0 << QStringList{"Non-monotonous DTS"} << QList<int>{1, 1, 100} << JobStatus::Done << ok;
        QTest::newRow("invalid UTF-8")
            << "printf 'caf\\303\\251 \\377ok\\n'\n"
            << 0.0 << QStringList{QString::fromUtf8("caf\xc3\xa9 ok")} << QList<int>{1, 1, 100} << JobStatus::Done << ok;
        QTest::newRow("-progress keys")
            << "printf 'frame=10\\nout_time_us=5000000\\nout_time_ms=5000000\\nout_time=00:00:05.000000\\nprogress=continue\\n'\n"
            << 100.0 << QStringList{"frame=10", "out_time_us=5000000", "progress=continue"}
            << QList<int>{1, 1, 5, 5, 100} << JobStatus::Done << ok;
        // A target of 0 means the length is not known, so the percent is an estimate: 0.1 seconds
        // shows 40 and 10 seconds shows 89. The step back to 5 seconds repeats 89 instead of
        // lowering the bar.
        QTest::newRow("unknown length estimate never goes down")
            << "printf 'time=00:00:00.10\\r'\nprintf 'time=00:00:10.00\\r'\nprintf 'time=00:00:05.00\\r'\n"
            << 0.0 << QStringList{} << QList<int>{1, 1, 40, 89, 89, 100} << JobStatus::Done << ok;
        QTest::newRow("times that are not times")
            << "printf 'time=-00:00:00.04\\nframe=1 time=N/A\\n'\n"
            << 10.0 << QStringList{} << QList<int>{1, 1, 100} << JobStatus::Done << ok;
        // A failure sends no closing percent, so the bar stays where it was. With no lines to
        // quote, the message carries a fixed hint in their place.
        QTest::newRow("silent failure")
            << "exit 1\n" << 0.0 << QStringList{} << QList<int>{1, 1} << JobStatus::Failed
            << QStringLiteral("FFmpeg gagal (tahap 1/1, kode 1).\n\n(Tidak ada pesan stderr. Periksa tab Log.)");

        QStringList hundred;
        for (int i = 1; i <= 100; ++i)
            hundred << QStringLiteral("line %1").arg(i);
        QTest::newRow("failure keeps the last 45 lines")
            << "i=1\nwhile [ $i -le 100 ]; do printf 'line %d\\n' $i; i=$((i+1)); done\nexit 1\n"
            << 0.0 << hundred << QList<int>{1, 1} << JobStatus::Failed
            << "FFmpeg gagal (tahap 1/1, kode 1).\n\n" + hundred.mid(55).join('\n');
        // The last words have no line end. They must be flushed before the failure is put
        // together, or the most telling line would be lost.
        QTest::newRow("unended last words")
            << "printf 'Error opening output\\n  last words  '\nexit 3\n"
            << 0.0 << QStringList{"Error opening output", "last words"} << QList<int>{1, 1} << JobStatus::Failed
            << QStringLiteral("FFmpeg gagal (tahap 1/1, kode 3).\n\nError opening output\nlast words");
        // 1 of 10 seconds moves the bar to 10, but the fragment is no message and takes no place
        // among the last lines.
        QTest::newRow("progress fragments are not in the failure tail")
            << "printf 'real error\\nframe=1 time=00:00:01.00\\r'\nexit 2\n"
            << 10.0 << QStringList{"real error"} << QList<int>{1, 1, 10} << JobStatus::Failed
            << QStringLiteral("FFmpeg gagal (tahap 1/1, kode 2).\n\nreal error");
#ifdef Q_OS_LINUX
        // The window keeps its turn while the tool fills every core.
        QTest::newRow("runs at nice 10")
            << "printf 'nice %s\\n' \"$(nice)\"\nexit 1\n"
            << 0.0 << QStringList{"nice 10"} << QList<int>{1, 1} << JobStatus::Failed
            << QStringLiteral("FFmpeg gagal (tahap 1/1, kode 1).\n\nnice 10");
#endif
#ifndef Q_OS_WIN
        // The shell kills itself with signal 9, and the code shown is that number made negative,
        // which keeps it apart from an ordinary exit code 9.
        QTest::newRow("killed by a signal")
            << "printf 'bye\\n'\nkill -9 $$\n"
            << 0.0 << QStringList{"bye"} << QList<int>{1, 1} << JobStatus::Failed
            << QStringLiteral("FFmpeg gagal (tahap 1/1, kode -9).\n\nbye");
#endif
    }
    void fake_tool()
    {
        QFETCH(QString, body);
        QFETCH(double, target);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, percents);
        QFETCH(JobStatus, status);
        QFETCH(QString, message);

        // Like FFmpeg, the fake tool talks on standard error only.
        const QString tool = test_media::write_script(m_dir.path(), QStringLiteral("fake_ffmpeg"), "exec 1>&2\n" + body);
        FFmpegRunner runner;
        Recorder rec(runner);
        // One step with the program first. The argument with a blank stays one argument, and the
        // log joins the items with blanks and adds no quotes.
        runner.run({{tool, "-i", "in file.mp4"}}, target);
        QVERIFY(rec.wait_finished());

        QCOMPARE(rec.logs(), QStringList{tool + " -i in file.mp4"} + messages);
        QList<int> got;
        for (const ProgressEvent &p : rec.progress())
            got << p.first;
        QCOMPARE(got, percents);
        for (const ProgressEvent &p : rec.progress()) {
            // The closing 100 has its own text, so it is left out of this comparison.
            if (p.first != 100)
                QCOMPARE(p.second, "Tahap 1/1: export" + ELLIPSIS);
        }
        QCOMPARE(rec.finished_count, 1);
        // The wait handles queued events once more after the end, so this also shows that nothing
        // followed it.
        QCOMPARE(rec.last().kind, Event::Finished);
        QCOMPARE(rec.last().status, status);
        QCOMPARE(rec.last().text, message);
        // A script that dies by a signal is the same kind of failure as one that exits with a
        // code.
        QCOMPARE(rec.result.failure, status == JobStatus::Done ? FailureKind::None : FailureKind::FFmpegExit);
        QVERIFY(!runner.is_running());
        QCOMPARE(runner.process().state(), QProcess::NotRunning);
    }

    void failure_message_is_cut()
    {
        // One 13000-character line: the message is cut after 12000 characters.
        const QString tool = test_media::write_script(
            m_dir.path(), QStringLiteral("long_error"),
            "head -c 13000 /dev/zero | tr '\\000' 'e' >&2\nprintf '\\n' >&2\nexit 1\n");
        FFmpegRunner runner;
        Recorder rec(runner);
        runner.run({{tool}}, 0);
        QVERIFY(rec.wait_finished());
        const QString head = QStringLiteral("FFmpeg gagal (tahap 1/1, kode 1).\n\n");
        // The limit covers the 35-character head as well, so 11965 of the 13000 letters remain.
        // The marker is added after the cut and makes the text slightly longer than 12000.
        const QString expected = (head + QString(13000, 'e')).left(12000) + "\n" + ELLIPSIS + " (dipotong)";
        QCOMPARE(rec.last().text, expected);
    }

    void receiver_spinning_the_event_loop_keeps_order()
    {
        // A log receiver that opens a modal box runs a nested event loop while the child writes on
        // and exits; the lines must still arrive once, in order, before the one end.
        const QString tool = test_media::write_script(
            m_dir.path(), QStringLiteral("chatty"),
            "exec 1>&2\nprintf 'first\\n'\nsleep 0.2\nprintf 'second\\n'\nprintf 'third\\ntime=00:00:05.00\\r'\nexit 4\n");
        FFmpegRunner runner;
        Recorder rec(runner);
        rec.on_log = [&](const QString &line) {
            // Only the first line opens a nested loop; without this test the later lines would
            // each open another inside it.
            if (line != QLatin1String("first"))
                return;
            QEventLoop nested;
            // 800 ms is well beyond the tool's pause of 0.2 seconds, so the other lines and the
            // exit normally happen while the receiver is still inside its first call.
            QTimer::singleShot(800, &nested, &QEventLoop::quit);
            nested.exec();
        };
        runner.run({{tool}}, 10);
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.logs(), (QStringList{tool, "first", "second", "third"}));
        // 5 of 10 seconds is 50, and the failed job adds no 100 behind it.
        QCOMPARE(rec.progress().last().first, 50);
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().text, QStringLiteral("FFmpeg gagal (tahap 1/1, kode 4).\n\nfirst\nsecond\nthird"));
    }

    void empty_job_succeeds_at_once()
    {
        FFmpegRunner runner;
        Recorder rec(runner);
        // Both steps lack a command and are dropped, yet the start is still shown as 1/1. There is
        // no wait below because the end arrives before run() returns.
        runner.run({{}, {}}, 5);
        QCOMPARE(rec.progress(), (QList<ProgressEvent>{{1, "Tahap 1/1: export" + ELLIPSIS}, {100, "Selesai"}}));
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Done);
        QCOMPARE(rec.result.failure, FailureKind::None);
        QVERIFY(rec.logs().isEmpty());
    }

    // ---- the runner with the real ffmpeg -----------------------------------------------------

    void real_one_step_job()
    {
        const QString out = m_dir.filePath("one step.mp4");
        // At four times real speed the 3 seconds take about 0.75 seconds, with a status line each
        // 0.1 seconds. Encoded at full speed, so short a clip might give too few lines for the
        // check on distinct percents.
        const QStringList cmd = ffmpeg_cmd({"-stats_period", "0.1", "-readrate", "4", "-f", "lavfi", "-i",
                                            "testsrc=size=160x120:rate=25:duration=3", "-c:v", "libx264",
                                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", out});
        FFmpegRunner runner;
        Recorder rec(runner);
        // A dialog may keep the view for the whole job and ask it at any time, also after the end.
        const RunnerProcessView view = runner.process();
        QCOMPARE(view.state(), QProcess::NotRunning);
        runner.run({cmd}, 3.0);
        // True as soon as run() returns, so a caller need not wait for the first signal before it
        // offers a stop.
        QVERIFY(runner.is_running());
        QCOMPARE(view.state(), QProcess::Running);
        QVERIFY(rec.wait_finished());
        QCOMPARE(view.state(), QProcess::NotRunning);

        QCOMPARE(rec.logs().first(), cmd.join(' '));
        const QList<ProgressEvent> progress = rec.progress();
        const QString status = "Tahap 1/1: export" + ELLIPSIS;
        QCOMPARE(progress.at(0), ProgressEvent(1, status));
        QCOMPARE(progress.at(1), ProgressEvent(1, status));
        QCOMPARE(progress.last(), ProgressEvent(100, QStringLiteral("Selesai")));
        QSet<int> distinct;
        // Equal neighbours are allowed, as the two opening events show; only a step back is an
        // error.
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY2(progress.at(i).first >= progress.at(i - 1).first, "the bar went back");
        // The closing event is left out, because 100 and its text belong to the end alone.
        for (int i = 0; i + 1 < progress.size(); ++i) {
            QCOMPARE(progress.at(i).second, status);
            QVERIFY(progress.at(i).first >= 1 && progress.at(i).first <= 99);
            distinct << progress.at(i).first;
        }
        QVERIFY2(distinct.size() >= 4, qPrintable(QStringLiteral("%1 distinct values").arg(distinct.size())));
        // The last status line names (nearly) the whole length: the bar ends high but below 100.
        QVERIFY(progress.at(progress.size() - 2).first >= 95);
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Done);
        QVERIFY(!runner.is_running());
        QCOMPARE(runner.process().state(), QProcess::NotRunning);
        // The file is measured as well, since a clean end alone does not prove that the whole
        // length was written.
        QVERIFY(qAbs(test_media::probe_duration(out) - 3.0) < 0.2);
    }

    void real_two_step_job()
    {
        const QString cycle = m_dir.filePath("cycle.mp4");
        const QString out = m_dir.filePath("looped.mp4");
        const QStringList step1 = ffmpeg_cmd({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                              cycle});
        // The one-second cycle repeats without end and -t cuts it at 2 seconds. With -progress on
        // pipe:2 the key lines go to standard error, the stream the runner reads.
        const QStringList step2 = ffmpeg_cmd({"-progress", "pipe:2", "-stream_loop", "-1", "-i", cycle,
                                              "-t", "2", "-c", "copy", out});
        FFmpegRunner runner;
        Recorder rec(runner);
        // Checks inside the hook prove nothing if the hook is not reached, so it has to leave a
        // trace that is verified after the job.
        bool gap_checked = false;
        rec.on_log = [&](const QString &line) {
            // A step's command line is logged before its process starts, so this line marks the
            // moment between the two steps.
            if (line != step2.join(' '))
                return;
            // Between the steps no child exists, and a stop that falls into the gap is ignored.
            QVERIFY(!runner.is_running());
            QCOMPARE(runner.process().state(), QProcess::NotRunning);
            const int before = rec.events.size();
            runner.stop();
            // The ignored stop() leaves no event, and the job must still end as Done below.
            // cancel() differs: in the same gap it ends the job.
            QCOMPARE(rec.events.size(), before);
            gap_checked = true;
        };
        // The empty step in the middle is dropped before the steps are counted, so the texts say 2
        // and not 3.
        runner.run({step1, {}, step2}, 2.0);
        QVERIFY(rec.wait_finished());
        QVERIFY(gap_checked);

        // These two texts are the runner's own wording for a job of two plain commands; longer
        // jobs and single commands read "export".
        const QString text1 = "Tahap 1/2: menggabungkan siklus" + ELLIPSIS;
        const QString text2 = "Tahap 2/2: mengulang ke durasi target" + ELLIPSIS;
        QCOMPARE(rec.events.at(0).kind, Event::Progress);
        QCOMPARE(ProgressEvent(rec.events.at(0).percent, rec.events.at(0).text), ProgressEvent(1, text1));
        QCOMPARE(rec.events.at(1).text, step1.join(' '));
        QCOMPARE(ProgressEvent(rec.events.at(2).percent, rec.events.at(2).text), ProgressEvent(1, text1));

        int step2_at = -1;
        for (int i = 0; i < rec.events.size(); ++i)
            if (rec.events.at(i).kind == Event::Log && rec.events.at(i).text == step2.join(' '))
                step2_at = i;
        QVERIFY(step2_at > 0);
        // The loop walks the mixed list and uses the place of the second command line to tell
        // which step a percent belongs to.
        int last = 0;
        bool step1_moved = false;
        for (int i = 0; i < rec.events.size(); ++i) {
            const Event &e = rec.events.at(i);
            if (e.kind != Event::Progress)
                continue;
            QVERIFY2(e.percent >= last, "the bar went back");
            last = e.percent;
            if (e.percent == 100)
                continue;
            if (i < step2_at) {
                QCOMPARE(e.text, text1);
                QVERIFY(e.percent <= 25);   // one second of two, half the job
                step1_moved = step1_moved || e.percent > 1;
            } else {
                QCOMPARE(e.text, text2);
                // The second step owns the upper half of the bar, and 99 is its ceiling until the
                // job has ended.
                QVERIFY(e.percent >= 50 && e.percent <= 99);
            }
        }
        QVERIFY(step1_moved);
        // The new step's text comes straight after its command line, before ffmpeg has reported a
        // time.
        const Event &first2 = rec.events.at(step2_at + 1);
        QCOMPARE(ProgressEvent(first2.percent, first2.text), ProgressEvent(50, text2));
        // "-progress" key lines other than the times are logged.
        QVERIFY(rec.logs().contains(QStringLiteral("progress=end")));
        QVERIFY(!rec.logs().filter(QRegularExpression("^out_time_us=")).isEmpty());
        // Lines that were read as times must not fill the log as well, while out_time_us is not
        // read as one and so appears there.
        QVERIFY(rec.logs().filter(QRegularExpression("^out_time(_ms)?=")).isEmpty());
        const QList<ProgressEvent> progress = rec.progress();
        QCOMPARE(progress.at(progress.size() - 2).first, 99);
        QCOMPARE(progress.last(), ProgressEvent(100, QStringLiteral("Selesai")));
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Done);
        QVERIFY(qAbs(test_media::probe_duration(out) - 2.0) < 0.2);
    }

    void cancel_a_running_encode()
    {
        FFmpegRunner runner;
        Recorder rec(runner);
        runner.stop();   // nothing runs: nothing happens
        runner.cancel();
        QVERIFY(rec.events.isEmpty());

        // The wrapper notes its process number and becomes ffmpeg itself.
        const QString pid_file = m_dir.filePath("cancelled.pid");
        const QString wrapper = test_media::write_script(
            m_dir.path(), QStringLiteral("pid_ffmpeg"),
            QStringLiteral("echo $$ > '%1'\nexec '%2' \"$@\"\n").arg(pid_file, test_media::ffmpeg_path()));
        // With -re the source runs in real time for 60 seconds, so the encode is surely still busy
        // when it is stopped.
        QStringList cmd = ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=60",
                                      "-c:v", "libx264", "-preset", "ultrafast", m_dir.filePath("cancelled.mp4")});
        cmd[0] = wrapper;
        runner.run({cmd}, 60.0);
        QTRY_VERIFY_WITH_TIMEOUT(runner.process().state() == QProcess::Running, 10000);
        // The first two events come from the start itself. A third needs a time from ffmpeg, and
        // by then the wrapper has also written its process number.
        QTRY_VERIFY_WITH_TIMEOUT(rec.progress().size() > 2, 10000);   // it is encoding
        QFile pid_text(pid_file);
        QVERIFY(pid_text.open(QIODevice::ReadOnly));
        const qint64 pid = pid_text.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(runner.is_running());

        QElapsedTimer t;
        t.start();
        runner.stop();
        // This event is sent inside stop(), before the process is gone, so the user sees the
        // cancel at once. The end follows later through the event loop.
        QCOMPARE(rec.last().kind, Event::Progress);
        QCOMPARE(ProgressEvent(rec.last().percent, rec.last().text), ProgressEvent(0, QStringLiteral("Dibatalkan")));
        QVERIFY(rec.wait_finished());
        // A normal finish would need about a minute, so a short time proves that the process was
        // stopped.
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Cancelled);
        QCOMPARE(rec.result.failure, FailureKind::Cancelled);
        // The stopped process has some code of its own, but a cancel is not a failure and reports
        // 0.
        QCOMPARE(rec.result.exit_code, qint64(0));
        QVERIFY(!runner.is_running());
        QCOMPARE(runner.process().state(), QProcess::NotRunning);
        QVERIFY2(pid_gone(pid), "the cancelled child is still there");

        // A late stop does nothing, and the runner is ready for the next job.
        const int before = rec.events.size();
        runner.stop();
        QCOMPARE(rec.events.size(), before);
        rec.events.clear();
        // wait_finished() returns at once on a count above 0, so without this reset the second job
        // would not be waited for.
        rec.finished_count = 0;
        runner.run({ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", m_dir.filePath("after.wav")})}, 0.2);
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.last().status, JobStatus::Done);
    }

    void missing_program()
    {
        FFmpegRunner runner;
        Recorder rec(runner);
        const QString later = m_dir.filePath("never.wav");
        // The folder does not exist, so the process cannot start at all. The second step is sound
        // and serves to show that it is not run.
        runner.run({{m_dir.filePath("no such dir/ffmpeg"), "-version"},
                    ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", later})},
                   0);
        QVERIFY(rec.wait_finished());
        const QStringList logs = rec.logs();
        QCOMPARE(logs.size(), 2);   // the command, then the system's reason
        QVERIFY(!logs.at(1).trimmed().isEmpty());
        // -1 is the code for a program that did not start. Nothing came from standard error, so
        // the system's reason fills the place of FFmpeg's last lines.
        QCOMPARE(rec.last().text, "FFmpeg gagal (tahap 1/2, kode -1).\n\n" + logs.at(1).trimmed());
        QCOMPARE(rec.last().status, JobStatus::Failed);
        QCOMPARE(rec.result.exit_code, qint64(-1));
        QCOMPARE(rec.result.ffmpeg_tail, logs.at(1).trimmed());
        QCOMPARE(rec.finished_count, 1);
        QVERIFY(!QFileInfo::exists(later));
        QVERIFY(!runner.is_running());
    }

    void failing_step_reports_ffmpeg_tail()
    {
        const QString missing = m_dir.filePath("missing input.mp4");
        const QString never = m_dir.filePath("never.wav");
        const QStringList bad = ffmpeg_cmd({"-i", missing, m_dir.filePath("bad.mp4")});
        // The code FFmpeg itself gives for this command.
        QProcess direct;
        // The exit code for a missing input is ffmpeg's own choice, so it is taken from a direct
        // run of the same command and not written down as a number.
        direct.start(bad.first(), bad.mid(1));
        QVERIFY(direct.waitForFinished(30000));
        const int code = direct.exitCode();
        QVERIFY(code != 0);

        FFmpegRunner runner;
        Recorder rec(runner);
        runner.run({ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", m_dir.filePath("first.wav")}),
                    bad,
                    ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", never})},
                   1.0);
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.last().status, JobStatus::Failed);
        const QString message = rec.last().text;
        QVERIFY2(message.startsWith(QStringLiteral("FFmpeg gagal (tahap 2/3, kode %1).\n\n").arg(code)), qPrintable(message));
        QCOMPARE(rec.result.failure, FailureKind::FFmpegExit);
        // Index 1 is the second step, shown as "tahap 2/3". The failed job still counts the step
        // that did not run.
        QCOMPARE(rec.result.step_index, 1);
        QCOMPARE(rec.result.step_count, 3);
        QCOMPARE(rec.result.step_text, QStringLiteral("Tahap 2/3: export"));
        QCOMPARE(rec.result.exit_code, qint64(code));
        // The detail is the tail of FFmpeg's own lines: it names the file and the reason, and ends
        // with the last line FFmpeg wrote.
        QVERIFY2(message.contains(missing + ": No such file or directory"), qPrintable(message));
        QVERIFY(message.endsWith(rec.logs().last().trimmed()));
        QVERIFY(!message.contains(bad.join(' ')));   // the command line is logged, not a message line
        QVERIFY(!QFileInfo::exists(never));
        // No text of step 3 may appear, which together with the absent file shows that the job
        // ended at the failure.
        for (const ProgressEvent &p : rec.progress())
            QVERIFY(p.second.startsWith(QStringLiteral("Tahap 1/3: export")) || p.second.startsWith(QStringLiteral("Tahap 2/3: export")));
    }

    // ---- steps with their own texts, shares and failure meaning -------------------------------

    // Each step shows its own text, and the bar gives each step its share of the job instead of
    // an equal part: a long sound step that costs little moves the bar less than a short encode.
    void steps_bring_their_texts_and_shares()
    {
        // Prints the times it is given as FFmpeg's status fragments.
        const QString tool = test_media::write_script(
            m_dir.path(), QStringLiteral("timed_tool"), "exec 1>&2\nfor t in \"$@\"; do printf 'time=%s\\r' \"$t\"; done\n");
        JobStep sound;
        sound.status_text = QStringLiteral("Menggabungkan audio");
        sound.command = QStringList{tool, "00:00:05.00", "00:00:10.00", "00:00:20.00"};
        // The shares 1, 8 and 1 add up to 10, so this step gets the first tenth of the bar, from 0
        // to 10.
        sound.share = 1;
        sound.output_seconds = 20;   // measured against its own length, not the job's 2 s
        JobStep encode;
        // No output_seconds is set, so its times are measured against the job's 2 seconds.
        encode.status_text = QStringLiteral("Export");
        encode.command = QStringList{tool, "00:00:01.00", "00:00:02.00"};
        encode.share = 8;
        // Without a status text the runner words it itself. The number 3/3 shows that the empty
        // step was gone before the count.
        JobStep unnamed;
        unnamed.command = QStringList{tool, "00:00:01.00"};
        unnamed.share = 1;
        JobStep empty;   // a step without a command is dropped
        empty.status_text = QStringLiteral("never shown");

        FFmpegRunner runner;
        Recorder rec(runner);
        runner.run_steps({sound, empty, encode, unnamed}, 2.0);
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.last().status, JobStatus::Done);
        const QString audio = "Menggabungkan audio" + ELLIPSIS;
        const QString exp = "Export" + ELLIPSIS;
        const QString third = "Tahap 3/3: export" + ELLIPSIS;
        // Sound: 5 of 20 seconds in a tenth is 2.5, shown as 2; 10 seconds is 5; the full length
        // stays at 9, just under the share's end. Encode starts at 10, half of its 80 leads to 50,
        // and its full length stops at 89. The last step starts at 90, and 1 of 2 seconds gives
        // 95.
        QCOMPARE(rec.progress(), (QList<ProgressEvent>{{1, audio}, {1, audio}, {2, audio}, {5, audio}, {9, audio},
                                                       {10, exp}, {50, exp}, {89, exp},
                                                       {90, third}, {95, third},
                                                       {100, "Selesai"}}));
        QCOMPARE(rec.logs(), (QStringList{sound.command.join(' '), encode.command.join(' '), unnamed.command.join(' ')}));
    }

    // A failed step is the job's to judge: the runner asks once, with the failure as a value,
    // and goes on with the steps it is given (the rest as planned, or the steps meant for the
    // step's absence), or ends the job as failed.
    void failing_step_meanings_data()
    {
        // The files on disk are the real proof: with.wav comes from the planned rest, without.wav
        // from the steps meant for the skip.
        QTest::addColumn<bool>("first_fails");
        QTest::addColumn<StepFailure>("on_failure");
        QTest::addColumn<bool>("replace_rest");
        QTest::addColumn<JobStatus>("status");
        QTest::addColumn<QStringList>("written");   // of with.wav, without.wav
        QTest::newRow("skipped, the rest replaced")
            << true << StepFailure::SkipWithNotice << true << JobStatus::Done << QStringList{"without.wav"};
        QTest::newRow("skipped, the rest kept")
            << true << StepFailure::SkipWithNotice << false << JobStatus::Done << QStringList{"with.wav"};
        // A skippable step that works is not asked about, so the replacement steps stay unused
        // although they are set.
        QTest::newRow("skippable step that works")
            << false << StepFailure::SkipWithNotice << true << JobStatus::Done << QStringList{"with.wav"};
        // The flag for replacing the rest is set here too and must have no effect, since the step
        // may not be skipped.
        QTest::newRow("failure fails the job")
            << true << StepFailure::FailJob << true << JobStatus::Failed << QStringList{};
    }
    void failing_step_meanings()
    {
        QFETCH(bool, first_fails);
        QFETCH(StepFailure, on_failure);
        QFETCH(bool, replace_rest);
        QFETCH(JobStatus, status);
        QFETCH(QStringList, written);

        // A folder of its own for each row, because the wav files in it are listed and leftovers
        // from another row would count.
        QTemporaryDir dir;
        const QString music = QDir(dir.path()).filePath("music.m4a");
        JobStep first;
        first.status_text = QStringLiteral("Menyiapkan musik latar");
        // A file ffmpeg cannot read: the real tool's own failure.
        first.command = first_fails ? ffmpeg_cmd({"-i", test_media::not_media(), "-vn", "-c:a", "aac", music})
                                    : ffmpeg_cmd({"-f", "lavfi", "-i", "sine", "-t", "0.2", "-c:a", "aac", music});
        first.on_failure = on_failure;
        first.replace_rest_if_skipped = replace_rest;
        JobStep instead;
        instead.status_text = QStringLiteral("Export tanpa musik");
        instead.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("without.wav")});
        first.instead_if_skipped = {instead};
        JobStep rest;
        rest.status_text = QStringLiteral("Export");
        rest.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("with.wav")});

        FFmpegRunner runner;
        Recorder rec(runner);
        QList<JobResult> asked;
        QStringList asked_about;   // the failed step's text, then the commands still to come
        bool child_alive = false;
        // The handler only records what it is given and leaves the choice to
        // steps_after_failed_step(), so the runner and that rule are tested together. The steps it
        // returns are what the runner goes on with.
        runner.set_step_failure_handler([&](const JobStep &failed, const JobResult &failure, const JobSteps &after) {
            asked << failure;
            asked_about << failed.status_text;
            for (const JobStep &step : after)
                asked_about << step.command.join(' ');
            // Sampled while the question is asked: the failed process must already be gone, or new
            // steps could start beside it.
            child_alive = child_alive || runner.is_running();
            return steps_after_failed_step(failed, after);
        });
        runner.run_steps({first, rest}, 0.2);
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, status);
        QStringList files = QDir(dir.path()).entryList({"*.wav"}, QDir::Files, QDir::Name);
        QCOMPARE(files, written);
        // Asked once for the failing step and not at all when it works.
        QCOMPARE(asked.size(), first_fails ? 1 : 0);
        if (first_fails) {
            QCOMPARE(asked_about, (QStringList{first.status_text, rest.command.join(' ')}));
            QVERIFY(!child_alive);
            const JobResult &failure = asked.first();
            QCOMPARE(failure.status, JobStatus::Failed);
            QCOMPARE(failure.failure, FailureKind::FFmpegExit);
            QCOMPARE(failure.step_index, 0);
            QCOMPARE(failure.step_count, 2);
            QCOMPARE(failure.step_text, QStringLiteral("Menyiapkan musik latar"));
            QVERIFY(failure.exit_code != 0);
            QVERIFY2(failure.ffmpeg_tail.contains(test_media::not_media()), qPrintable(failure.ffmpeg_tail));
        }
        if (status == JobStatus::Failed)
            QVERIFY2(rec.last().text.startsWith("FFmpeg gagal (tahap 1/2, kode "), qPrintable(rec.last().text));
        // The bar never goes back, also where the rest of the job was replaced.
        int last = 0;
        for (const ProgressEvent &p : rec.progress()) {
            QVERIFY2(p.first >= last, "the bar went back");
            last = p.first;
        }
        if (written == QStringList{"without.wav"})
            QVERIFY(rec.progress().contains(ProgressEvent(50, "Export tanpa musik" + ELLIPSIS)));
    }

    // A cancel wins over everything the job would do next: a later step, a skip and its
    // replacement steps.
    void cancel_ends_the_job_wherever_it_is_data()
    {
        QTest::addColumn<bool>("in_gap");
        QTest::newRow("between two steps") << true;
        QTest::newRow("during a skippable step") << false;
    }
    void cancel_ends_the_job_wherever_it_is()
    {
        QFETCH(bool, in_gap);
        QTemporaryDir dir;
        JobStep first;
        first.status_text = QStringLiteral("Menyiapkan musik latar");
        // For the gap the step must end by itself and quickly. For the other row it must still run
        // when the cancel comes, so a minute of sound is read in real time.
        first.command = in_gap ? ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("first.wav")})
                               : ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "sine=duration=60", "-c:a", "aac",
                                             QDir(dir.path()).filePath("music.m4a")});
        // The stopped process also ends without success. Were that judged as a failure, this
        // setting would skip it and carry on with the replacement.
        first.on_failure = StepFailure::SkipWithNotice;
        first.skip_notice = {NoticeKind::MusicLeftOut, QStringLiteral("left out")};
        first.replace_rest_if_skipped = true;
        JobStep instead;
        instead.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("instead.wav")});
        first.instead_if_skipped = {instead};
        JobStep second;
        second.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("second.wav")});

        FFmpegRunner runner;
        Recorder rec(runner);
        int asked = 0;
        runner.set_step_failure_handler([&](const JobStep &failed, const JobResult &, const JobSteps &after) {
            ++asked;
            return steps_after_failed_step(failed, after);
        });
        bool cancelled = false;
        if (in_gap) {
            // The step end is queued: a slot run directly at the step's end lands in the gap,
            // where no child is alive.
            connect(&runner, &FFmpegRunner::_step_finished, this, [&] {
                // The signal can come once per step, and one cancel is enough.
                if (cancelled)
                    return;
                cancelled = true;
                QVERIFY(!runner.is_running());
                runner.cancel();
            }, Qt::DirectConnection);
        }
        runner.run_steps({first, second}, 1.0);
        if (!in_gap) {
            // Bytes in the file show that ffmpeg is really writing, so the cancel hits a working
            // process and not one that is just starting.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(dir.path()).filePath("music.m4a")).size() > 0, 10000);
            QVERIFY(runner.is_running());
            runner.cancel();
            cancelled = true;
        }
        QElapsedTimer t;
        t.start();
        QVERIFY(rec.wait_finished());
        // The step would last a minute, so a quick end shows that the cancel stopped it.
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(cancelled);
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Cancelled);
        QVERIFY(rec.progress().contains(ProgressEvent(0, QStringLiteral("Dibatalkan"))));
        // A cancelled step is no failure to judge.
        QCOMPARE(asked, 0);
        QCOMPARE(rec.logs().first(), first.command.join(' '));
        // A command is logged when its step starts, so its absence from the log shows that the
        // step was not even begun.
        QVERIFY(!rec.logs().contains(second.command.join(' ')));
        QVERIFY(!rec.logs().contains(instead.command.join(' ')));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("second.wav")));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("instead.wav")));
        QVERIFY(!runner.is_running());
    }

    // A step's side commands run at the same time as its command, each in its own process;
    // the next step starts once all of them have ended.
    void side_commands_run_beside_the_step()
    {
        QTemporaryDir dir;
        const QString main_out = QDir(dir.path()).filePath("main.wav");
        const QString side_out = QDir(dir.path()).filePath("side.wav");
        const QString next_out = QDir(dir.path()).filePath("next.wav");
        JobStep both;
        // Real-time reading keeps this command alive for about 3 seconds, while the side command
        // has no such brake and is done early. That leaves time to look at the state in between.
        both.command = ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "anullsrc", "-t", "3", main_out});
        both.side_commands = {ffmpeg_cmd({"-f", "lavfi", "-i", "sine=duration=0.5", side_out})};
        JobStep next;
        next.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", next_out});
        FFmpegRunner runner;
        Recorder rec(runner);
        runner.run_steps({both, next}, 3.2);
        // The side's whole file is there while the main command still runs in real time.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(test_media::probe_duration(side_out) - 0.5) < 0.01, 10000);
        QVERIFY(runner.is_running());
        // The side command has finished by now, but the step has not, so the next one must still
        // be waiting.
        QVERIFY(!QFileInfo::exists(next_out));
        QVERIFY(rec.wait_finished());
        QCOMPARE(rec.last().status, JobStatus::Done);
        QCOMPARE(rec.finished_count, 1);
        QVERIFY(qAbs(test_media::probe_duration(main_out) - 3.0) < 0.01);
        QVERIFY(QFileInfo::exists(next_out));
        // Every command is logged when its step starts, the side's after the step's own.
        const QStringList logs = rec.logs();
        QCOMPARE(logs.mid(0, 2), QStringList({both.command.join(' '), both.side_commands.first().join(' ')}));
        QVERIFY(logs.indexOf(next.command.join(' ')) > 1);
        // step_commands() flattens the steps into the same order in which the runner logs them.
        QCOMPARE(step_commands({both, next}), FFmpegJob({both.command, both.side_commands.first(), next.command}));
    }

    // The first process of a step to fail ends the step: the others are stopped at once, the
    // message holds the failing one's last lines, and no later step runs.
    void a_failing_process_ends_its_step_data()
    {
        QTest::addColumn<bool>("side_fails");
        QTest::newRow("the side command fails") << true;
        QTest::newRow("the step's command fails") << false;
    }
    void a_failing_process_ends_its_step()
    {
        QFETCH(bool, side_fails);
        QTemporaryDir dir;
        const QString missing = QDir(dir.path()).filePath("missing input.wav");
        const QStringList failing = ffmpeg_cmd({"-i", missing, QDir(dir.path()).filePath("never.wav")});
        // Lasts a minute unless it is stopped, which is longer than the 30 seconds wait_finished()
        // allows. A runner that waited for it would fail the test.
        const QStringList lasting = ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "anullsrc", "-t", "60",
                                                QDir(dir.path()).filePath("long.wav")});
        JobStep step;
        // The two commands swap places between the rows, so the rule is tested for the main and
        // for the side process.
        step.command = side_fails ? lasting : failing;
        step.side_commands = {side_fails ? failing : lasting};
        JobStep next;
        next.command = ffmpeg_cmd({"-f", "lavfi", "-i", "anullsrc", "-t", "0.2", QDir(dir.path()).filePath("next.wav")});
        FFmpegRunner runner;
        Recorder rec(runner);
        QElapsedTimer t;
        t.start();
        runner.run_steps({step, next}, 60);
        QVERIFY(rec.wait_finished());
        QVERIFY2(t.elapsed() < 30000, "the lasting process was not stopped");
        QCOMPARE(rec.finished_count, 1);
        QCOMPARE(rec.last().status, JobStatus::Failed);
        // The stopped process ends badly as well, but the code and lines shown must be those of
        // the one that failed first.
        QVERIFY2(rec.last().text.startsWith("FFmpeg gagal (tahap 1/2, kode 1).\n\n"), qPrintable(rec.last().text));
        QVERIFY2(rec.last().text.contains(missing + ": No such file or directory"), qPrintable(rec.last().text));
        QVERIFY(rec.logs().contains(missing + ": No such file or directory"));
        QVERIFY(!rec.logs().contains(next.command.join(' ')));
        QVERIFY(!runner.is_running());
    }

    // A cancel stops the side processes too.
    void cancel_stops_the_side_commands()
    {
        QTemporaryDir dir;
        const QString pid_file = QDir(dir.path()).filePath("side.pid");
        const QString wrapper = test_media::write_script(
            dir.path(), QStringLiteral("pid_ffmpeg"),
            QStringLiteral("echo $$ > '%1'\nexec '%2' \"$@\"\n").arg(pid_file, test_media::ffmpeg_path()));
        JobStep step;
        step.command = ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "anullsrc", "-t", "60", QDir(dir.path()).filePath("a.wav")});
        QStringList side = ffmpeg_cmd({"-re", "-f", "lavfi", "-i", "anullsrc", "-t", "60", QDir(dir.path()).filePath("b.wav")});
        // Only the side command goes through the wrapper, so the number in the file is that of the
        // side process and not of the main one.
        side[0] = wrapper;
        step.side_commands = {side};
        FFmpegRunner runner;
        Recorder rec(runner);
        runner.run_steps({step}, 60);
        // The side's own output has bytes, so its ffmpeg is running and the wrapper has already
        // written its number.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(dir.path()).filePath("b.wav")).size() > 0, 10000);
        QFile pid_text(pid_file);
        QVERIFY(pid_text.open(QIODevice::ReadOnly));
        const qint64 pid = pid_text.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        runner.cancel();
        QVERIFY(rec.wait_finished(5000));
        QCOMPARE(rec.last().status, JobStatus::Cancelled);
        QCOMPARE(rec.finished_count, 1);
        QVERIFY(!runner.is_running());
        // The end may be reported only after the side process is gone too, so this is asked
        // without a further wait.
        QVERIFY2(pid_gone(pid), "the side process is still there");
    }

private:
    // Shared by the tests that name their files under it, and removed with its contents when the
    // test object goes. Scripts and media that must not meet need different names.
    QTemporaryDir m_dir;
};

// Makes a core application without a window. Its event loop is what the runner's processes and
// timers need.
QTEST_GUILESS_MAIN(TestFFmpegRunner)
#include "tst_ffmpeg_runner.moc"
