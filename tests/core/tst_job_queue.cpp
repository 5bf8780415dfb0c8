#include <QtTest>

#include "core/jobs/job_queue.h"
#include "core/jobs/job_temp_folder.h"
#include "core/base/user_error.h"
#include "test_media.h"

// The export queue: entries planned when their turn comes, run one at a time on the export
// job's life cycle, each ending on its own, and one summary when the run is over.
namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An export of `seconds` of test picture and tone into `out`, checked with ffprobe like a real
// one; with `realtime` it lasts about that long, long enough to be cancelled.
JobQueue::Planner planner(const QString &out, double seconds, const QString &temp_root, bool realtime = false,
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
    QList<int> order;   // ids in the order they ended
    QList<QList<int>> summaries;
    explicit Watch(JobQueue &queue)
    {
        QObject::connect(&queue, &JobQueue::entry_finished, [this](int id) { order << id; });
        QObject::connect(&queue, &JobQueue::run_finished,
                         [this](int done, int failed, int cancelled) { summaries << QList<int>{done, failed, cancelled}; });
    }
};

} // namespace

class TestJobQueue : public QObject {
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
        JobQueue::Entry entry;
        entry.status = JobStatus::Failed;
        entry.output_path = "/media/cd/hasil.mp4";
        entry.reason = "Tidak bisa menulis di folder output: /media/cd (Read-only file system)";
        QCOMPARE(JobQueue::status_text(entry), QStringLiteral("Gagal: Folder hanya-baca, file tidak bisa ditulis: /media/cd"));
        entry.reason = "Minimal harus ada 1 video.";
        QCOMPARE(JobQueue::status_text(entry), QStringLiteral("Gagal: Minimal harus ada 1 video."));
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
        JobQueue queue;
        Watch watch(queue);
        int running_at_once = 0;
        int most_at_once = 0;
        connect(&queue, &QAbstractItemModel::dataChanged, [&] {
            running_at_once = 0;
            for (const JobQueue::Entry &e : queue.entries())
                running_at_once += e.status == JobStatus::Running ? 1 : 0;
            most_at_once = std::max(most_at_once, running_at_once);
        });
        const int a = queue.add(QueuePage::Join, "a.mp4", planner(dir + "/a.mp4", 1, temp));
        QCOMPARE(queue.entry(a)->status, JobStatus::Running);   // nothing ran: it starts at once
        const int b = queue.add(QueuePage::Cbr, "b.mp4",
                                planner(dir + "/b.mp4", 1, temp, false, test_media::not_media()));
        const int c = queue.add(QueuePage::Compress, "c.mp4", planner(dir + "/c.mp4", 1, temp));
        QCOMPARE(queue.entry(b)->status, JobStatus::Pending);
        QCOMPARE(JobQueue::status_text(*queue.entry(c)), QStringLiteral("Menunggu"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);

        QCOMPARE(watch.order, (QList<int>{a, b, c}));
        QCOMPARE(watch.summaries.first(), (QList<int>{2, 1, 0}));
        QCOMPARE(most_at_once, 1);
        QCOMPARE(queue.entry(a)->status, JobStatus::Done);
        QCOMPARE(queue.entry(b)->status, JobStatus::Failed);
        QCOMPARE(JobQueue::status_text(*queue.entry(b)), QStringLiteral("Gagal: Export gagal saat FFmpeg berjalan."));
        QVERIFY(queue.data(queue.index(1, JobQueue::StatusColumn), Qt::ToolTipRole)
                    .toString()
                    .contains("FFmpeg gagal (tahap 1/1, kode "));
        QCOMPARE(queue.entry(c)->status, JobStatus::Done);
        QCOMPARE(JobQueue::status_text(*queue.entry(c)), QStringLiteral("Selesai"));
        QCOMPARE(queue.entry(c)->output_path, dir + "/c.mp4");
        QCOMPARE(entries(dir), (QStringList{"a.mp4", "c.mp4", "temp"}));
        QCOMPARE(entries(temp), QStringList());
        QCOMPARE(queue.data(queue.index(2, JobQueue::PageColumn)).toString(), QStringLiteral("Kompres"));

        queue.clear_finished();
        QCOMPARE(queue.rowCount(), 0);
    }

    // A waiting entry is taken out without running; the running one ends cancelled and leaves
    // neither its partial file nor its temporary folder; the rest goes on.
    void cancel_of_a_running_and_of_a_waiting_entry()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobQueue queue;
        Watch watch(queue);
        const int slow = queue.add(QueuePage::Loop, "slow.mp4", planner(dir + "/slow.mp4", 30, temp, true));
        const int waiting = queue.add(QueuePage::Join, "never.mp4", planner(dir + "/never.mp4", 1, temp));
        const int last = queue.add(QueuePage::Join, "last.mp4", planner(dir + "/last.mp4", 1, temp));
        QTRY_VERIFY_WITH_TIMEOUT(queue.entry(slow)->percent > 1, 20000);
        queue.cancel(waiting);
        QVERIFY(!queue.entry(waiting));
        QCOMPARE(queue.rowCount(), 2);
        queue.cancel(slow);
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);
        QCOMPARE(watch.order, (QList<int>{slow, last}));
        QCOMPARE(queue.entry(slow)->status, JobStatus::Cancelled);
        QCOMPARE(JobQueue::status_text(*queue.entry(slow)), QStringLiteral("Dibatalkan"));
        QCOMPARE(queue.entry(last)->status, JobStatus::Done);
        QCOMPARE(watch.summaries.first(), (QList<int>{1, 0, 1}));
        QCOMPARE(entries(dir), (QStringList{"last.mp4", "temp"}));
        QCOMPARE(entries(temp), QStringList());
    }

    // Names are reserved when an entry starts: a name taken after it was queued gets the next
    // number, and the row says so. A planner that refuses fails its entry only.
    void names_are_taken_when_the_entry_starts()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobQueue queue;
        Watch watch(queue);
        bool gate_open = false;
        queue.set_start_gate([&gate_open](QueuePage) { return gate_open; });
        const int refused = queue.add(QueuePage::Join, "x.mp4", [] () -> ExportPlan {
            throw UserError(QStringLiteral("Minimal harus ada 1 video."));
        });
        const int named = queue.add(QueuePage::Join, "hasil.mp4", [=] {
            ExportPlan plan = planner(dir + "/hasil.mp4", 1, temp)();
            plan.output_policy = OutputPolicy::KeepExisting;
            return plan;
        });
        QTest::qWait(100);
        QCOMPARE(queue.entry(refused)->status, JobStatus::Pending);   // the gate holds the run
        {
            QFile taken(dir + "/hasil.mp4");
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("someone else's file");
        }
        gate_open = true;
        queue.poke();
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 60000);
        QCOMPARE(JobQueue::status_text(*queue.entry(refused)), QStringLiteral("Gagal: Minimal harus ada 1 video."));
        QCOMPARE(queue.entry(named)->output_path, dir + "/hasil_2.mp4");
        QCOMPARE(JobQueue::status_text(*queue.entry(named)), QStringLiteral("Selesai \u2014 disimpan sebagai hasil_2.mp4"));
        QCOMPARE(queue.data(queue.index(1, JobQueue::NameColumn)).toString(), QStringLiteral("hasil_2.mp4"));
        QCOMPARE(watch.summaries.first(), (QList<int>{1, 1, 0}));
    }

    // Waiting entries change places among themselves only; cancel_all ends everything.
    void move_and_cancel_all()
    {
        const QString dir = fresh_dir();
        const QString temp = dir + "/temp";
        JobQueue queue;
        Watch watch(queue);
        const int running = queue.add(QueuePage::Loop, "r.mp4", planner(dir + "/r.mp4", 30, temp, true));
        const int b = queue.add(QueuePage::Join, "b.mp4", planner(dir + "/b.mp4", 1, temp));
        const int c = queue.add(QueuePage::Join, "c.mp4", planner(dir + "/c.mp4", 1, temp));
        QVERIFY(!queue.move(b, -1));   // not above the running one
        QVERIFY(queue.move(c, -1));
        QCOMPARE(queue.entries().at(1).id, c);
        QVERIFY(!queue.move(running, 1));
        QCOMPARE(queue.pending_count(), 3);
        queue.cancel_all();
        QTRY_COMPARE_WITH_TIMEOUT(watch.summaries.size(), 1, 30000);
        QCOMPARE(watch.summaries.first(), (QList<int>{0, 0, 3}));
        for (const JobQueue::Entry &e : queue.entries())
            QCOMPARE(e.status, JobStatus::Cancelled);
        QCOMPARE(entries(dir), QStringList{"temp"});
        QCOMPARE(entries(temp), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJobQueue)
#include "tst_job_queue.moc"
