#include <QtTest>

#include "core/jobs/job_manager.h"
#include "core/jobs/job_queue_model.h"
#include "core/jobs/job_temp_folder.h"
#include "core/base/user_error.h"
#include "test_media.h"

// Every job in one manager: the direct jobs of the pages, which kinds may run together, and the
// queue, whose entries are planned when their turn comes, run one at a time on the export job's
// life cycle, each ending on its own, with one summary when the run is over.
namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An export of `seconds` of test picture and tone into `out`, checked with ffprobe like a real
// one; with `realtime` it lasts about that long, long enough to be cancelled.
JobManager::Planner planner(const QString &out, double seconds, const QString &temp_root, bool realtime = false,
                          const QString &input = QString())
{
    return [=] {
        ExportPlan plan;
        plan.output_path = out;
        FFmpegCommand c{test_media::ffmpeg_path(), "-y", "-hide_banner"};
        if (realtime)
            c << "-re";
        if (input.isEmpty())
            c << "-f" << "lavfi" << "-i" << QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds);
        else
            c << "-i" << input;
        c << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << out;
        plan.steps = steps_for_commands({c});
        plan.target_duration = seconds;
        plan.temp_folder = JobTempFolder::create(temp_root);
        plan.ffprobe_path = test_media::ffprobe_path();
        plan.expected.picture = true;
        plan.expected.picture_seconds = seconds;
        return plan;
    };
}

struct Watch {
    QList<int> order;   // queued ids in the order they ended
    QList<QList<int>> summaries;
    QList<QPair<JobKind, JobResult>> direct_ends;
    QStringList time_left;   // every direct job's time-left text that was not empty
    explicit Watch(JobManager &jobs)
    {
        QObject::connect(&jobs, &JobManager::entry_finished, [this](int id) { order << id; });
        QObject::connect(&jobs, &JobManager::queue_finished,
                         [this](int done, int failed, int cancelled) { summaries << QList<int>{done, failed, cancelled}; });
        QObject::connect(&jobs, &JobManager::finished_signal, [this](JobKind kind, const JobResult &result) {
            direct_ends << qMakePair(kind, result);
        });
        QObject::connect(&jobs, &JobManager::progress_signal, [this](JobKind, int, const QString &, const QString &left) {
            if (!left.isEmpty())
                time_left << left;
        });
    }
};

QString status_cell(const JobManager &jobs, int row)
{
    const QAbstractItemModel *table = jobs.queue_table();
    return table->data(table->index(row, JobQueueModel::StatusColumn)).toString();
}

} // namespace

Q_DECLARE_METATYPE(QList<JobKind>)

class TestJobManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_case = 0;

    QString fresh_dir()
    {
        const QString dir = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    // A failed entry's cell names the reason in Indonesian, in full (no system English cut off
    // in the cell); the raw message is in the tool tip.
    void a_failed_entry_says_why_in_indonesian()
    {
        JobManager::QueueEntry entry;
        entry.status = JobStatus::Failed;
        entry.result.status = JobStatus::Failed;
        entry.result.failure = FailureKind::OutputReservation;
        entry.result.output_path = "/media/cd/hasil.mp4";
        entry.result.folder = "/media/cd";
        entry.result.system_reason = "Read-only file system";
        entry.result.message = "Tidak bisa menulis di folder output: /media/cd (Read-only file system)";
        QCOMPARE(JobManager::status_text(entry), QStringLiteral("Gagal: Folder hanya-baca, file tidak bisa ditulis: /media/cd"));
        entry.result = JobResult();
        entry.result.failure = FailureKind::Plan;
        entry.result.message = "Minimal harus ada 1 video.";
        QCOMPARE(JobManager::status_text(entry), QStringLiteral("Gagal: Minimal harus ada 1 video."));
    }

    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
    }

    // Three entries run one after another in their order; a failing one in the middle does
    // not stop the others; one summary at the end.
    void entries_run_in_order_and_a_failure_does_not_stop_the_rest()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager queue;
        Watch watch(queue);
        int running_at_once = 0;
        int most_at_once = 0;
        connect(queue.queue_table(), &QAbstractItemModel::dataChanged, [&] {
            running_at_once = 0;
            for (const JobManager::QueueEntry &e : queue.queued())
                running_at_once += e.status == JobStatus::Running ? 1 : 0;
            most_at_once = std::max(most_at_once, running_at_once);
        });
        const int a = queue.enqueue(QueuePage::Join, "a.mp4", planner(dir + "/a.mp4", 1, temp));
        QCOMPARE(queue.queued_entry(a)->status, JobStatus::Running);   // nothing ran: it starts at once
        const int b = queue.enqueue(QueuePage::Cbr, "b.mp4",
                                planner(dir + "/b.mp4", 1, temp, false, test_media::not_media()));
        const int c = queue.enqueue(QueuePage::Compress, "c.mp4", planner(dir + "/c.mp4", 1, temp));
        QCOMPARE(queue.queued_entry(b)->status, JobStatus::Pending);
        QCOMPARE(JobManager::status_text(*queue.queued_entry(c)), QStringLiteral("Menunggu"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);

        QCOMPARE(watch.order, (QList<int>{a, b, c}));
        QCOMPARE(watch.summaries.first(), (QList<int>{2, 1, 0}));
        QCOMPARE(most_at_once, 1);
        QCOMPARE(queue.queued_entry(a)->status, JobStatus::Done);
        QCOMPARE(queue.queued_entry(b)->status, JobStatus::Failed);
        QCOMPARE(JobManager::status_text(*queue.queued_entry(b)), QStringLiteral("Gagal: Export gagal saat FFmpeg berjalan."));
        QCOMPARE(queue.queued_entry(b)->result.failure, FailureKind::FFmpegExit);
        QCOMPARE(status_cell(queue, 1), QStringLiteral("Gagal: Export gagal saat FFmpeg berjalan."));
        const QAbstractItemModel *table = queue.queue_table();
        QVERIFY(table->data(table->index(1, JobQueueModel::StatusColumn), Qt::ToolTipRole)
                    .toString()
                    .contains("FFmpeg gagal (tahap 1/1, kode "));
        QCOMPARE(queue.queued_entry(c)->status, JobStatus::Done);
        QCOMPARE(JobManager::status_text(*queue.queued_entry(c)), QStringLiteral("Selesai"));
        QCOMPARE(queue.queued_entry(c)->result.output_path, dir + "/c.mp4");
        QCOMPARE(entries(dir), (QStringList{"a.mp4", "c.mp4", "temp"}));
        QCOMPARE(entries(temp), QStringList());
        QCOMPARE(table->data(table->index(2, JobQueueModel::PageColumn)).toString(), QStringLiteral("Kompres"));

        queue.clear_finished();
        QCOMPARE(table->rowCount(), 0);
    }

    // A waiting entry is taken out without running; the running one ends cancelled and leaves
    // neither its partial file nor its temporary folder; the rest goes on.
    void cancel_of_a_running_and_of_a_waiting_entry()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager queue;
        Watch watch(queue);
        const int slow = queue.enqueue(QueuePage::Loop, "slow.mp4", planner(dir + "/slow.mp4", 30, temp, true));
        const int waiting = queue.enqueue(QueuePage::Join, "never.mp4", planner(dir + "/never.mp4", 1, temp));
        const int last = queue.enqueue(QueuePage::Join, "last.mp4", planner(dir + "/last.mp4", 1, temp));
        QTRY_VERIFY_WITH_TIMEOUT(queue.queued_entry(slow)->percent > 1, 20000);
        queue.cancel_queued(waiting);
        QVERIFY(!queue.queued_entry(waiting));
        QCOMPARE(queue.queue_table()->rowCount(), 2);
        queue.cancel_queued(slow);
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);
        QCOMPARE(watch.order, (QList<int>{slow, last}));
        QCOMPARE(queue.queued_entry(slow)->status, JobStatus::Cancelled);
        QCOMPARE(JobManager::status_text(*queue.queued_entry(slow)), QStringLiteral("Dibatalkan"));
        QCOMPARE(queue.queued_entry(last)->status, JobStatus::Done);
        QCOMPARE(watch.summaries.first(), (QList<int>{1, 0, 1}));
        QCOMPARE(entries(dir), (QStringList{"last.mp4", "temp"}));
        QCOMPARE(entries(temp), QStringList());
    }

    // Names are reserved when an entry starts: a name taken after it was queued gets the next
    // number, and the row says so. A planner that refuses fails its entry only. A direct job
    // keeps the queue waiting until it ends.
    void names_are_taken_when_the_entry_starts()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager queue;
        Watch watch(queue);
        ExportJob *direct = queue.start(JobKind::Cbr, planner(dir + "/direct.mp4", 30, temp, true)());
        QVERIFY(direct);
        const int refused = queue.enqueue(QueuePage::Join, "x.mp4", [] () -> ExportPlan {
            throw UserError(QStringLiteral("Minimal harus ada 1 video."));
        });
        const int named = queue.enqueue(QueuePage::Join, "hasil.mp4", [=] {
            ExportPlan plan = planner(dir + "/hasil.mp4", 1, temp)();
            plan.output_policy = OutputPolicy::KeepExisting;
            return plan;
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir + "/direct.part.mp4").size() > 0, 20000);
        // The direct job holds the run: nothing was planned yet.
        QCOMPARE(queue.queued_entry(refused)->status, JobStatus::Pending);
        QCOMPARE(queue.queued_entry(named)->status, JobStatus::Pending);
        QVERIFY(!queue.queue_running());
        QCOMPARE(queue.open_job_count(), 3);
        {
            QFile taken(dir + "/hasil.mp4");
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("someone else's file");
        }
        queue.cancel(JobKind::Cbr);
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);
        QCOMPARE(watch.direct_ends.size(), 1);
        QCOMPARE(watch.direct_ends.first().first, JobKind::Cbr);
        QCOMPARE(watch.direct_ends.first().second.status, JobStatus::Cancelled);
        QCOMPARE(queue.queued_entry(refused)->result.failure, FailureKind::Plan);
        QCOMPARE(JobManager::status_text(*queue.queued_entry(refused)), QStringLiteral("Gagal: Minimal harus ada 1 video."));
        QCOMPARE(queue.queued_entry(named)->result.output_path, dir + "/hasil_2.mp4");
        QCOMPARE(JobManager::status_text(*queue.queued_entry(named)), QStringLiteral("Selesai \u2014 disimpan sebagai hasil_2.mp4"));
        QCOMPARE(queue.queue_table()->data(queue.queue_table()->index(1, JobQueueModel::NameColumn)).toString(),
                 QStringLiteral("hasil_2.mp4"));
        QCOMPARE(watch.summaries.first(), (QList<int>{1, 1, 0}));
    }

    // Waiting entries change places among themselves only; cancel_queue ends everything.
    void move_and_cancel_all()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager queue;
        Watch watch(queue);
        const int running = queue.enqueue(QueuePage::Loop, "r.mp4", planner(dir + "/r.mp4", 30, temp, true));
        const int b = queue.enqueue(QueuePage::Join, "b.mp4", planner(dir + "/b.mp4", 1, temp));
        const int c = queue.enqueue(QueuePage::Join, "c.mp4", planner(dir + "/c.mp4", 1, temp));
        QSignalSpy moved(queue.queue_table(), &QAbstractItemModel::rowsMoved);
        QVERIFY(!queue.move_queued(b, -1));   // not above the running one
        QVERIFY(queue.move_queued(c, -1));
        QCOMPARE(queue.queued().at(1).id, c);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(queue.queue_table()->index(1, 0).data(Qt::UserRole).toInt(), c);
        QVERIFY(!queue.move_queued(running, 1));
        QCOMPARE(queue.queue_pending_count(), 3);
        queue.cancel_queue();
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 30000);
        QCOMPARE(watch.summaries.first(), (QList<int>{0, 0, 3}));
        for (const JobManager::QueueEntry &e : queue.queued())
            QCOMPARE(e.status, JobStatus::Cancelled);
        QCOMPARE(entries(dir), QStringList{"temp"});
        QCOMPARE(entries(temp), QStringList());
    }

    // Which direct jobs may run beside which: one of each kind, and no CBR conversion beside a
    // compression (both fill every core), while an export runs beside either.
    void direct_jobs_that_may_run_together_data()
    {
        QTest::addColumn<QList<JobKind>>("running");
        QTest::addColumn<JobKind>("asked");
        QTest::addColumn<QString>("refusal");   // empty: it starts
        using K = JobKind;
        QTest::newRow("nothing runs") << QList<K>{} << K::Export << "";
        QTest::newRow("a second export") << QList<K>{K::Export} << K::Export << "Export lain masih berjalan.";
        QTest::newRow("a second CBR") << QList<K>{K::Cbr} << K::Cbr << "Proses CBR sedang berjalan.";
        QTest::newRow("a second compression")
            << QList<K>{K::Compress} << K::Compress << "Proses compress sedang berjalan.";
        QTest::newRow("CBR beside a compression")
            << QList<K>{K::Compress} << K::Cbr << "Selesaikan Kompres dulu, atau batalkan.";
        QTest::newRow("compression beside a CBR") << QList<K>{K::Cbr} << K::Compress << "";
        QTest::newRow("export beside both") << QList<K>{K::Cbr, K::Compress} << K::Export << "";
        QTest::newRow("CBR beside an export") << QList<K>{K::Export} << K::Cbr << "";
        QTest::newRow("compression beside an export") << QList<K>{K::Export} << K::Compress << "";
    }
    void direct_jobs_that_may_run_together()
    {
        QFETCH(QList<JobKind>, running);
        QFETCH(JobKind, asked);
        QFETCH(QString, refusal);
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager jobs;
        int n = 0;
        for (const JobKind kind : running)
            QVERIFY(jobs.start(kind, planner(QStringLiteral("%1/running%2.mp4").arg(dir).arg(++n), 30, temp, true)()));
        QCOMPARE(jobs.refusal(asked).value_or(QString()), refusal);
        ExportJob *started = jobs.start(asked, planner(dir + "/asked.mp4", 30, temp, true)());
        QCOMPARE(started != nullptr, refusal.isEmpty());
        QCOMPARE(jobs.job(asked) != nullptr, refusal.isEmpty() || running.contains(asked));
        QCOMPARE(jobs.open_job_count(), int(running.size()) + (refusal.isEmpty() ? 1 : 0));
        jobs.end_all();
        QCOMPARE(jobs.open_job_count(), 0);
        QCOMPARE(entries(temp), QStringList());
    }

    // While the queue runs no direct job starts (the user is told to queue it), and the queue's
    // next entry waits for nothing else; a direct job's progress comes with its time left.
    void a_running_queue_refuses_direct_jobs()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager jobs;
        Watch watch(jobs);
        const int slow = jobs.enqueue(QueuePage::Loop, "slow.mp4", planner(dir + "/slow.mp4", 30, temp, true));
        QVERIFY(jobs.queue_running());
        const QString told = QStringLiteral("Antrian sedang berjalan. Tambahkan export ini ke antrian, atau tunggu "
                                            "sampai antrian selesai.");
        for (const JobKind kind : {JobKind::Export, JobKind::Cbr, JobKind::Compress}) {
            QCOMPARE(jobs.refusal(kind).value_or(QString()), told);
            QVERIFY(!jobs.start(kind, planner(dir + "/direct.mp4", 1, temp)()));
        }
        QVERIFY(!QFileInfo::exists(dir + "/direct.part.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(jobs.queued_entry(slow)->time_left.startsWith("Perkiraan sisa waktu: "), 20000);
        QVERIFY(status_cell(jobs, 0).startsWith(QStringLiteral("Berjalan ")));
        QVERIFY(status_cell(jobs, 0).contains(QStringLiteral(" \u2014 Perkiraan sisa waktu: ")));
        jobs.cancel_queued(slow);
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 20000);
        QVERIFY(!jobs.refusal(JobKind::Export));

        // A direct job's own estimate.
        QVERIFY(jobs.start(JobKind::Export, planner(dir + "/direct.mp4", 30, temp, true)()));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.time_left.isEmpty(), 20000);
        QVERIFY(watch.time_left.first().startsWith("Perkiraan sisa waktu: "));
        jobs.cancel(JobKind::Export);
        QTRY_COMPARE_WITH_TIMEOUT(watch.direct_ends.size(), 1, 20000);
        QCOMPARE(watch.direct_ends.first().second.failure, FailureKind::Cancelled);
        QVERIFY(!jobs.job(JobKind::Export));
        QCOMPARE(entries(dir), QStringList{"temp"});
    }

    // Closing the window ends every job at once, direct and queued, without a signal: no
    // partial file, no temporary folder; waiting entries show as cancelled and never start.
    void closing_ends_everything_and_leaves_no_files()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobManager jobs;
        Watch watch(jobs);
        QVERIFY(jobs.start(JobKind::Compress, planner(dir + "/direct.mp4", 30, temp, true)()));
        const int waiting = jobs.enqueue(QueuePage::Join, "waiting.mp4", planner(dir + "/waiting.mp4", 1, temp));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir + "/direct.part.mp4").size() > 0, 20000);
        QCOMPARE(jobs.open_job_count(), 2);
        QSignalSpy changed(jobs.queue_table(), &QAbstractItemModel::dataChanged);
        jobs.end_all();
        QCOMPARE(jobs.open_job_count(), 0);
        QVERIFY(!jobs.job(JobKind::Compress));
        QCOMPARE(jobs.queued_entry(waiting)->status, JobStatus::Cancelled);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(status_cell(jobs, 0), QStringLiteral("Dibatalkan"));
        QTest::qWait(300);
        QVERIFY(watch.direct_ends.isEmpty());
        QVERIFY(watch.order.isEmpty());
        QVERIFY(watch.summaries.isEmpty());
        QCOMPARE(entries(dir), QStringList{"temp"});
        QCOMPARE(entries(temp), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJobManager)
#include "tst_job_manager.moc"
