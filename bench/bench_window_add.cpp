// Adding a batch of clips through the main window's own add path (chooser answered, probing
// in the background, rows appended and the table refreshed), against probing the same files
// one after another on one thread. A 10 ms timer on the GUI thread meanwhile shows how long
// the window stops answering.
// Goals on two cores: at most 0.6x the one-by-one wall time, no timer gap of 50 ms or more.
// Usage: bench_window_add [files=40] [rounds=5]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>   // ui_helpers.h converts the default button without including it
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/media/ffprobe_utils.h"
#include "test_media.h"
#include "ui/pages/video_page.h"
#include "ui/window/main_window.h"
#include "ui/window/startup_prompts.h"
#include "ui_helpers.h"

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The load shows whether another job shared the two cores during the run.
QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Seconds all cores together were not idle, from the first line of /proc/stat.
double machine_busy_seconds()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    qint64 busy = 0;
    for (int i = 1; i < fields.size(); ++i) {
        if (i != 4 && i != 5)   // idle and iowait
            busy += fields.at(i).toLongLong();
    }
    return double(busy) / double(sysconf(_SC_CLK_TCK));
}

// What one timed run cost: the CPU of the ffprobe children tells whether the probes themselves
// got dearer, this process's CPU what the window adds around them, and the machine's other
// busy time whether someone else's job took cores from the run.
class Usage {
public:
    Usage()
        : m_self(cpu_seconds(RUSAGE_SELF)), m_children(cpu_seconds(RUSAGE_CHILDREN)), m_machine(machine_busy_seconds())
    {
        m_clock.start();
    }
    double wall() const { return m_clock.nsecsElapsed() / 1e9; }
    double self() const { return cpu_seconds(RUSAGE_SELF) - m_self; }
    double children() const { return cpu_seconds(RUSAGE_CHILDREN) - m_children; }
    double others() const { return std::max(0.0, machine_busy_seconds() - m_machine - self() - children()); }
    // Share of the cores' time nobody used: what more probes at once could still take.
    double idle() const
    {
        const double capacity = wall() * QThread::idealThreadCount();
        return std::max(0.0, 1.0 - (machine_busy_seconds() - m_machine) / capacity);
    }

private:
    QElapsedTimer m_clock;
    double m_self;
    double m_children;
    double m_machine;
};

struct Run {
    double seconds = 0.0;
    double self_cpu = 0.0;
    double probe_cpu = 0.0;
    double others = 0.0;
    double idle = 0.0;
    double longest_gap_ms = 0.0;
    QList<VideoItem> items;
    bool ok = true;
};

Run one_by_one(const QString &ffprobe, const QStringList &paths)
{
    Run run;
    const Usage usage;
    for (const QString &path : paths)
        run.items << build_video_item(ffprobe, path);
    run.seconds = usage.wall();
    run.self_cpu = usage.self();
    run.probe_cpu = usage.children();
    run.others = usage.others();
    run.idle = usage.idle();
    return run;
}

Run add_through_window(MainWindow &w, const QStringList &paths)
{
    w.lists().video.set({});
    QCoreApplication::processEvents();

    Run run;
    run.ok = false;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last_tick = 0;
    qint64 done_at = -1;

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longest_gap_ms = std::max(run.longest_gap_ms, (now - last_tick) / 1e6);
        last_tick = now;
        // One more tick after the rows arrived, so the repaint the refresh asks for counts too.
        // The end is seen up to one tick late: at most 10 ms on seconds, and against the window.
        if (done_at >= 0) {
            loop.quit();
            return;
        }
        if (w.list_busy())
            return;
        done_at = now;
        run.ok = w.lists().video.items().size() == paths.size();
        if (!run.ok) {
            // A failed batch shows a message box; close it so the run ends with a report.
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
            loop.quit();
        }
    });
    QTimer::singleShot(120000, &loop, [&] { loop.quit(); });

    w.set_file_chooser([paths](const QString &, const QString &) { return paths; });
    const Usage usage;
    clock.start();
    ticker.start();
    emit w.video_page()->add_clicked();
    loop.exec();
    ticker.stop();

    run.ok = run.ok && done_at >= 0;
    run.seconds = done_at / 1e9;
    run.self_cpu = usage.self();
    run.probe_cpu = usage.children();
    run.others = usage.others();
    run.idle = usage.idle();
    run.items = w.lists().video.items();
    return run;
}

bool same_item(const VideoItem &a, const VideoItem &b)
{
    return a.path == b.path && a.name == b.name && a.duration == b.duration && a.resolution == b.resolution
        && a.video_codec == b.video_codec && a.has_audio == b.has_audio;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString clip = test_media::clip_with_sound();
    QTemporaryDir dir;
    if (clip.isEmpty() || !dir.isValid()) {
        std::fprintf(stderr, "ffmpeg/ffprobe and a temporary folder needed\n");
        return 1;
    }
    // Distinct files, as a user picks them; the same path 40 times could be served by
    // whatever the tool or the system remembers of one file.
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString copy = dir.filePath(QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        if (!QFile::copy(clip, copy)) {
            std::fprintf(stderr, "cannot copy the test clip\n");
            return 1;
        }
        paths << copy;
    }

    MainWindow w(ui_test::roots_in(dir.path(), true));
    const QString ffprobe = w.tools().ffprobe;
    if (ffprobe.isEmpty()) {
        std::fprintf(stderr, "the window found no ffprobe on PATH\n");
        return 1;
    }
    // Shown, so the table really lays out and paints. Showing also starts the release check
    // (no network from a benchmark: an empty address fails at once) and the support dialog,
    // whose countdown would tick on the GUI thread through the first rounds; the encoder
    // detection it starts runs test encodes, so it has to be over before anything is timed.
    w.startup_prompts()->set_update_source(QString(), 0);
    w.startup_prompts()->skip_sawer();
    w.show();
    QElapsedTimer settle;
    settle.start();
    while ((w.encoder_detection() == MainWindow::Detection::Running) && settle.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    build_video_item(ffprobe, paths.first());   // the tool's libraries into the cache

    const QString load_before = load_average();
    QList<Run> serial;
    QList<Run> window;
    for (int r = 0; r < rounds; ++r) {
        // Alternating which goes first keeps a drift in the machine's load out of the ratio.
        for (int step = 0; step < 2; ++step) {
            if ((step == 0) == (r % 2 == 0)) {
                serial << one_by_one(ffprobe, paths);
                continue;
            }
            const Run run = add_through_window(w, paths);
            if (!run.ok) {
                std::fprintf(stderr, "the window did not add the %d files (round %d)\n", files, r + 1);
                return 1;
            }
            window << run;
        }
        // A faster add that records less (a failed probe gives defaults) would be no gain.
        for (int i = 0; i < files; ++i) {
            if (!same_item(serial.last().items.at(i), window.last().items.at(i))) {
                std::fprintf(stderr, "the window's record of %s differs from one by one\n", qPrintable(paths.at(i)));
                return 1;
            }
        }
    }

    const auto median_of = [](const QList<Run> &runs, double Run::*field) {
        QList<double> values;
        for (const Run &run : runs)
            values << run.*field;
        return median(values);
    };
    const double s = median_of(serial, &Run::seconds);
    const double b = median_of(window, &Run::seconds);
    QList<double> gaps;
    for (const Run &run : window)
        gaps << run.longest_gap_ms;
    std::printf("%d files, %d probe threads, median of %d rounds (load %s before, %s after)\n", files,
                QThread::idealThreadCount(), rounds, qPrintable(load_before), qPrintable(load_average()));
    std::printf("  one by one: %.3f s\n  window add: %.3f s\n  ratio: %.2f (goal <= 0.6)\n", s, b, b / s);
    std::printf("  longest timer gap: %.1f ms median, %.1f ms worst round (goal < 50 ms)\n", median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    // Two probes at once can each cost more CPU than one alone; on two cores the wall ratio
    // cannot go below half the CPU ratio.
    const double serial_cpu = median_of(serial, &Run::probe_cpu) + median_of(serial, &Run::self_cpu);
    const double window_cpu = median_of(window, &Run::probe_cpu) + median_of(window, &Run::self_cpu);
    std::printf("  CPU, ffprobe + this process: one by one %.2f + %.2f s, window add %.2f + %.2f s (ratio %.2f)\n",
                median_of(serial, &Run::probe_cpu), median_of(serial, &Run::self_cpu),
                median_of(window, &Run::probe_cpu), median_of(window, &Run::self_cpu), window_cpu / serial_cpu);
    // Another job on the machine slows the concurrent add more than the one-by-one run, which
    // leaves a core free; rounds where others took a core say little about the ratio.
    std::printf("  per round: one by one / window add / ratio; other processes' CPU in each; cores idle in each\n");
    for (int r = 0; r < rounds; ++r)
        std::printf("    %.3f s / %.3f s / %.2f; %.1f + %.1f s; %.0f%% + %.0f%%\n", serial.at(r).seconds,
                    window.at(r).seconds, window.at(r).seconds / serial.at(r).seconds, serial.at(r).others,
                    window.at(r).others, 100 * serial.at(r).idle, 100 * window.at(r).idle);
    return 0;
}
