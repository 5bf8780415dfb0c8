// The main window during a real export: how long the GUI thread stops answering and whether
// the process's memory stays flat while FFmpeg writes to the log page. A 10 ms timer on the
// GUI thread measures the longest gap between two ticks from the job's start to its end (the
// export modal and the result dialog are outside, and the first second is reported apart: it
// holds the job's preparation and the first paint of the progress dialog); VmRSS is read
// every 100 ms.
// Goals: longest gap under 50 ms, memory growth under 16 MB.
// Usage: bench_export_gui [clip_seconds=120] [job=join|music|compress|queue]
//   (offscreen unless QT_QPA_PLATFORM says otherwise)
// join: the window's join export of the clip twice (two clips are re-encoded), through the
// export modal and the result dialog. The runner logs FFmpeg's message lines but not its status
// line, so this job writes about 90 lines whatever its length.
// music: the same join with a background-music file ten times as long as the clip switched on;
// the music is prepared by the job's first step (only as long as the export), so the window
// stays responsive through it.
// queue: three exports lined up in the window's queue (a join of the clip twice, a compression
// and a CBR conversion of the clip), run one after another; measured from the first start to
// the queue's summary.
// compress: the compression job (plan_compress_job) on the window's compression runner, whose
// log goes to the log page as the window wires it; its "-progress pipe:2" output adds ten
// lines every half second of wall time (about 20 a second, whatever the clip), the most a real
// job writes to the log: filling the page's 20,000 lines takes some 1,000 s of compression.
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "core/plans/cbr_engine.h"
#include "core/plans/compress_engine.h"
#include "core/jobs/job_manager.h"
#include "core/plans/join_job.h"
#include "core/plans/conversion_jobs.h"
#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "test_media.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/log_page.h"
#include "ui_helpers.h"

namespace {

// Catches the desktop's "open this" requests, so no file manager opens.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

// Calls `on_close` when the watched widget is asked to close: the window closes the progress
// dialog first thing when the job's finished signal arrives, before the result dialog.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(std::function<void()> on_close) : _on_close(std::move(on_close)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && _on_close) {
            auto call = std::move(_on_close);
            _on_close = nullptr;
            call();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _on_close;
};

double rss_mb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// Where the GUI thread's time went, from the scheduler: on a core, or ready but waiting for
// one (FFmpeg's threads and anything else share the two cores). What a gap holds beyond both
// was spent asleep or blocked in a system call. Zeros where the kernel keeps no such record.
struct ThreadTimes {
    double cpu_ms = 0.0;
    double queue_ms = 0.0;
};

ThreadTimes thread_times()
{
    // Opened by the GUI thread on its first call, so it names that thread.
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char buf[128] = {};
    if (fd < 0 || ::pread(fd, buf, sizeof buf - 1, 0) <= 0)
        return {};
    unsigned long long run_ns = 0, wait_ns = 0;
    if (std::sscanf(buf, "%llu %llu", &run_ns, &wait_ns) != 2)
        return {};
    return {run_ns / 1e6, wait_ns / 1e6};
}

// The load shows whether another job shared the cores during the run.
QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Runs `action` on the first visible top-level dialog `wanted` picks, from the event loop
// (the dialogs are modal, so main() cannot act on them directly).
void on_dialog(std::function<bool(QDialog *)> wanted, std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QDialog *>(widget);
            if (!dlg || !dlg->isVisible() || !wanted(dlg))
                continue;
            timer->stop();
            timer->deleteLater();
            action(dlg);
            return;
        }
    });
    timer->start();
}

QPushButton *button_named(QDialog *dlg, const QString &text)
{
    for (QPushButton *b : dlg->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A testsrc + sine clip; long ones are the 120-second clip repeated by stream copy, which takes
// seconds where encoding the whole length would take minutes.
QString make_clip(int seconds)
{
    const auto encoded = [](int s) {
        const QString d = QString::number(s);
        return test_media::make(QStringLiteral("bench_gui_%1s_640x360.mp4").arg(s),
                                {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=30:duration=" + d, "-f", "lavfi",
                                 "-i", "sine=frequency=440:sample_rate=48000:duration=" + d, "-ac", "2", "-c:v",
                                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                                 "128k", "-shortest"});
    };
    if (seconds <= 120)
        return encoded(seconds);
    const QString base = encoded(120);
    if (base.isEmpty())
        return QString();
    return test_media::make(QStringLiteral("bench_gui_%1s_640x360.mp4").arg(seconds),
                            {"-stream_loop", "-1", "-i", base, "-t", QString::number(seconds), "-c", "copy"});
}

// What one run measured.
struct Figures {
    bool running = false;
    double job_seconds = 0.0;
    int ticks = 0;
    double longest_gap = 0.0, longest_gap_cpu = 0.0, longest_gap_queue = 0.0, longest_gap_at = 0.0;
    double first_second_gap = 0.0;
    int gaps_over_50 = 0;
    double rss_start = 0.0, rss_peak = 0.0, rss_end = 0.0;
    double gui_cpu = 0.0;
    long job_lines = 0;
    int log_blocks = 0;
};

// The 10 ms ticker and the memory sampler, from begin() to end().
class GuiWatch {
public:
    GuiWatch()
    {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(10);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            if (!f.running)
                return;
            ++f.ticks;
            _record_gap(_clock.nsecsElapsed());
        });
        _memory.setInterval(100);
        QObject::connect(&_memory, &QTimer::timeout, [this] {
            if (f.running)
                f.rss_peak = std::max(f.rss_peak, rss_mb());
        });
    }

    void begin()
    {
        f.running = true;
        f.rss_start = f.rss_peak = rss_mb();
        _start_times = _last_tick_times = thread_times();
        _clock.start();
        _ticker.start();
        _memory.start();
    }

    void end()
    {
        if (!f.running)
            return;
        // The gap under way counts up to the job's end, not to the tick after the result dialog.
        _record_gap(_clock.nsecsElapsed());
        f.running = false;
        f.job_seconds = _clock.nsecsElapsed() / 1e9;
        f.gui_cpu = thread_times().cpu_ms - _start_times.cpu_ms;
        f.rss_end = rss_mb();
        f.rss_peak = std::max(f.rss_peak, f.rss_end);
        _ticker.stop();
        _memory.stop();
    }

    Figures f;

private:
    void _record_gap(qint64 now_ns)
    {
        const double gap = (now_ns - _last_tick_ns) / 1e6;
        const ThreadTimes times = thread_times();
        if (_last_tick_ns < 1000000000LL) {
            f.first_second_gap = std::max(f.first_second_gap, gap);
        } else {
            if (gap > f.longest_gap) {
                f.longest_gap = gap;
                f.longest_gap_cpu = times.cpu_ms - _last_tick_times.cpu_ms;
                f.longest_gap_queue = times.queue_ms - _last_tick_times.queue_ms;
                f.longest_gap_at = now_ns / 1e9;
            }
            if (gap >= 50.0)
                ++f.gaps_over_50;
        }
        _last_tick_ns = now_ns;
        _last_tick_times = times;
    }

    QElapsedTimer _clock;
    QTimer _ticker;
    QTimer _memory;
    qint64 _last_tick_ns = 0;
    ThreadTimes _last_tick_times;
    ThreadTimes _start_times;
};

// Waits in the event loop until `done` says so (checked every 50 ms) or an hour has passed.
void wait_until(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(3600 * 1000, &loop, [&] { loop.quit(); });
    loop.exec();
}

// The join export as a user starts it: MULAI in the modal, the progress dialog, the result
// dialog closed. The measurement ends when the window closes the progress dialog, the first
// thing it does on the job's finished signal.
bool run_join(MainWindow &w, const QString &clip, const QString &music, GuiWatch &watch)
{
    // Two clips cannot be stream-copied safely, so the join re-encodes them.
    w.lists().video.set({build_video_item(w.tools().ffprobe, clip), build_video_item(w.tools().ffprobe, clip)});
    if (!music.isEmpty()) {
        const AudioItem probed = build_audio_item(w.tools().ffprobe, music);
        w.lists().backsound.set({BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec}});
        w.backsound_page()->set_music_enabled(true);
    }

    on_dialog([&w](QDialog *dlg) { return dlg == w.export_dialog(); },
              [](QDialog *dlg) { button_named(dlg, QStringLiteral("MULAI"))->click(); });
    int result_dialogs = 0;
    on_dialog([](QDialog *dlg) { return dlg->windowTitle() == QLatin1String("Export Selesai"); },
              [&result_dialogs](QDialog *dlg) {
                  ++result_dialogs;
                  dlg->accept();
              });
    QString failure;
    on_dialog([](QDialog *dlg) { return dlg->windowTitle() == QLatin1String("Gagal"); },
              [&failure](QDialog *dlg) {
                  if (auto *box = qobject_cast<QMessageBox *>(dlg))
                      failure = box->detailedText();
                  dlg->accept();
              });

    // Returns once the modal is accepted and the job is made; the job itself begins one
    // event-loop turn later, so everything below is connected in time.
    w.start_button()->click();
    QPointer<ExportJob> job = w.job_manager()->job(JobKind::Export);
    if (!job || !w.progress_dialog()) {
        std::fprintf(stderr, "the export did not start\n");
        return false;
    }
    // After the log page's own connection, so the page already holds the line when it is counted.
    QObject::connect(job, &ExportJob::log_signal, [&](const QString &) {
        ++watch.f.job_lines;
        watch.f.log_blocks = w.log_page()->line_count();
    });
    CloseWatch end_watch([&watch] { watch.end(); });
    w.progress_dialog()->installEventFilter(&end_watch);

    watch.begin();
    wait_until([&] {
        return !watch.f.running && !w.job_manager()->job(JobKind::Export) && !w.progress_dialog()
               && (result_dialogs > 0 || !failure.isEmpty());
    });
    if (watch.f.running || result_dialogs != 1) {
        std::fprintf(stderr, "the export did not succeed%s%s\n", failure.isEmpty() ? "" : ":\n",
                     qPrintable(failure));
        return false;
    }
    return true;
}

// Three exports through the window's queue, planned as the pages plan them.
bool run_queue(MainWindow &w, const QString &clip, const QString &out_dir, GuiWatch &watch)
{
    const VideoItem source = build_video_item(w.tools().ffprobe, clip);
    JoinJobInputs join;
    join.ffmpeg_path = w.tools().ffmpeg;
    join.ffprobe_path = w.tools().ffprobe;
    join.videos = {source, source};
    join.settings.output_dir = out_dir;
    join.settings.output_name = QStringLiteral("queue_join.mp4");
    const QString temp_root = w.tools().temp_folder;
    const QString ffmpeg = w.tools().ffmpeg;
    const QString ffprobe = w.tools().ffprobe;
    int done = -1, failed = -1;
    QObject::connect(w.job_manager(), &JobManager::log_signal, &w, [&](const QString &) {
        ++watch.f.job_lines;
        watch.f.log_blocks = w.log_page()->line_count();
    });
    QObject::connect(w.job_manager(), &JobManager::queue_finished, &w, [&](int d, int f, int) {
        watch.end();
        done = d;
        failed = f;
    });
    // The window's summary box is answered as a user would.
    on_dialog([](QDialog *dlg) { return dlg->windowTitle() == QLatin1String("Antrian"); },
              [](QDialog *dlg) { dlg->accept(); });
    watch.begin();
    w.job_manager()->enqueue(QueuePage::Join, join.settings.output_name, [join, temp_root, ffprobe]() mutable {
        std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(temp_root);
        join.temp_dir = folder->path();
        return export_plan_for(prepare_join_job(join), folder, ffprobe);
    });
    w.job_manager()->enqueue(QueuePage::Compress, QStringLiteral("queue_small.mp4"), [=] {
        const CompressJob job = plan_compress_job(ffmpeg, source, QDir(out_dir).filePath("queue_small.mp4"),
                                                  DEFAULT_PROFILE_KEY, false, EncoderStatus(),
                                                  OutputPolicy::KeepExisting);
        return export_plan_for(job, JobTempFolder::create(temp_root), ffprobe);
    });
    w.job_manager()->enqueue(QueuePage::Cbr, QStringLiteral("queue_cbr.mp4"), [=] {
        const CbrJob job = plan_cbr_job(ffmpeg, source, QDir(out_dir).filePath("queue_cbr.mp4"), QString(), 2, true,
                                        OutputPolicy::KeepExisting);
        return export_plan_for(job, JobTempFolder::create(temp_root), ffprobe);
    });
    wait_until([&] { return !watch.f.running; });
    if (done != 3) {
        std::fprintf(stderr, "the queue did not finish well: %d done, %d failed\n", done, failed);
        return false;
    }
    return true;
}

// The compression job through the window's job manager: its log reaches the log page
// through the window's own connection, so the job's log signal is not wired a second time.
bool run_compress(MainWindow &w, const QString &clip, const QString &output, GuiWatch &watch)
{
    const VideoItem source = build_video_item(w.tools().ffprobe, clip);
    const CompressJob planned = plan_compress_job(w.tools().ffmpeg, source, output, DEFAULT_PROFILE_KEY, false,
                                                  EncoderStatus());
    ExportPlan plan = export_plan_for(planned, JobTempFolder::create(w.tools().temp_folder), w.tools().ffprobe);
    JobStatus status = JobStatus::Pending;
    QString message;
    QObject::connect(w.job_manager(), &JobManager::log_signal, &w, [&](const QString &) {
        ++watch.f.job_lines;
        watch.f.log_blocks = w.log_page()->line_count();
    });
    QObject::connect(w.job_manager(), &JobManager::finished_signal, &w,
                     [&](JobKind, const JobResult &result, const QList<JobNotice> &) {
                         watch.end();
                         status = result.status;
                         message = result.message;
                     });
    watch.begin();
    w.job_manager()->start(JobKind::Compress, std::move(plan));
    wait_until([&] { return !watch.f.running; });
    if (status != JobStatus::Done) {
        std::fprintf(stderr, "the compression did not succeed: %s\n", qPrintable(message));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clip_seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 120;
    const QString kind = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("join");
    if (kind != QLatin1String("join") && kind != QLatin1String("music") && kind != QLatin1String("compress")
        && kind != QLatin1String("queue")) {
        std::fprintf(stderr, "usage: bench_export_gui [clip_seconds=120] [job=join|music|compress|queue]\n");
        return 2;
    }
    QString music;
    if (kind == QLatin1String("music")) {
        const QString d = QString::number(clip_seconds * 10);
        music = test_media::make(QStringLiteral("bench_gui_music_%1s.mp3").arg(d),
                                 {"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=" + d, "-ac",
                                  "2", "-c:a", "libmp3lame", "-b:a", "128k"});
    }

    const QString clip = make_clip(clip_seconds);
    QTemporaryDir dir;
    if (test_media::ffmpeg_path().isEmpty() || clip.isEmpty() || !dir.isValid()) {
        std::fprintf(stderr, "ffmpeg/ffprobe and a temporary folder needed\n");
        return 1;
    }

    UrlSink urls;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    ExportDoneDialog::set_preview_launcher([](const QString &, const QString &, QWidget *) { return true; });

    MainWindow w(ui_test::roots_in(dir.path(), true));
    if (w.tools().ffmpeg.isEmpty() || w.tools().ffprobe.isEmpty()) {
        std::fprintf(stderr, "the window found no ffmpeg/ffprobe on PATH\n");
        return 1;
    }
    {
        WindowTools tools = w.tools();
        tools.temp_folder = dir.filePath(QStringLiteral("temp"));
        w.set_tools(tools);
    }
    const QString out_dir = dir.filePath(QStringLiteral("out"));
    const QString out = QDir(out_dir).filePath(QStringLiteral("bench_export.mp4"));
    QDir().mkpath(w.tools().temp_folder);
    QDir().mkpath(out_dir);
    w.export_page()->set_output_folder(out_dir);
    w.export_page()->set_output_name(QFileInfo(out).fileName());

    // Shown, so the progress dialog really paints; the encoder detection that showing starts
    // runs test encodes, so it has to be over before anything is measured.
    w.show();
    QElapsedTimer settle;
    settle.start();
    while ((w.encoder_detection() == MainWindow::Detection::Running) && settle.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();

    const QString load_before = load_average();
    GuiWatch watch;
    const bool ok = kind == QLatin1String("compress") ? run_compress(w, clip, out, watch)
                    : kind == QLatin1String("queue")  ? run_queue(w, clip, out_dir, watch)
                                                      : run_join(w, clip, music, watch);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (!ok)
        return 1;
    const Figures &f = watch.f;
    const double out_seconds = kind == QLatin1String("queue") ? 0.0 : test_media::probe_duration(out);

    if (kind == QLatin1String("join"))
        std::printf("join export of 2 x %d s 640x360 clips (re-encoded to %.1f s)", clip_seconds, out_seconds);
    else if (kind == QLatin1String("queue"))
        std::printf("queue of three exports of a %d s 640x360 clip (join of it twice, compression, CBR)", clip_seconds);
    else if (kind == QLatin1String("music"))
        std::printf("join export of 2 x %d s 640x360 clips with %d s of background music (re-encoded to %.1f s)",
                    clip_seconds, clip_seconds * 10, out_seconds);
    else
        std::printf("compression of a %d s 640x360 clip (%.1f s out)", clip_seconds, out_seconds);
    std::printf(", load %s before, %s after\n", qPrintable(load_before), qPrintable(load_average()));
    std::printf("  job wall time: %.1f s (GUI thread CPU %.2f s, %d timer ticks)\n", f.job_seconds, f.gui_cpu / 1e3,
                f.ticks);
    std::printf("  log lines from the job: %ld (%.1f/s); log page at the end: %d lines (cap %d)\n", f.job_lines,
                f.job_lines / std::max(f.job_seconds, 1e-9), f.log_blocks, TabLog::MAX_LOG_LINES);
    std::printf("  longest timer gap: %.1f ms at %.1f s (GUI thread on a core %.1f ms of it, waiting for a core "
                "%.1f ms); %d gaps >= 50 ms (goal < 50 ms)\n",
                f.longest_gap, f.longest_gap_at, f.longest_gap_cpu, f.longest_gap_queue, f.gaps_over_50);
    std::printf("  longest gap in the first second (the job's start): %.1f ms\n",
                f.first_second_gap);
    std::printf("  memory (VmRSS): start %.1f MB, peak %.1f MB, end %.1f MB, growth %.1f MB (goal < 16 MB)\n",
                f.rss_start, f.rss_peak, f.rss_end, f.rss_peak - f.rss_start);
    return 0;
}

#include "bench_export_gui.moc"
