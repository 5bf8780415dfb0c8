/*
 * Builds the progress, result, output path, overwrite and failure dialogs as real widgets, works
 * them with clicks and keys, and compares what they show, return and emit. Qt Test calls the
 * private slots in turn and runs a slot once per row of the slot with the same name plus "_data".
 * Around each run, init() replaces the video player and the desktop with recorders and cleanup()
 * removes them again, so the result dialog's effects end up in shared lists. A box that blocks its
 * caller has to have its answer scheduled before the action that opens it. The tests that need a
 * running job encode with a real FFmpeg and skip themselves when none is found.
 */
#include <QtTest>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <memory>

#include "core/jobs/export_job.h"
#include "core/jobs/job_temp_folder.h"
#include "core/base/user_error.h"
#include "test_media.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/qt_texts_id.h"
#include "core/ffmpeg/failure_reason.h"

#include <QFileDialog>
#include "ui_helpers.h"

namespace {

// Stands in for the desktop: records every local file or folder it is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Holds the urls in the order they were opened, so a test can check the count as well as the
    // target.
    QList<QUrl> urls;

public slots:
    // Has to be a slot: QDesktopServices::setUrlHandler() takes its name as text and finds it
    // through the meta-object, so renaming it means changing the string in init() too.
    void open(const QUrl &url) { urls << url; }
};

// One request to play a result, kept so that a test can compare the arguments after the dialog has
// made the call.
struct PreviewCall {
    QString output_path;
    QString ffplay_path;
    // Compared as an address only. It is not owned and may dangle once the dialog of that test is
    // gone; init() empties the list before the next run.
    QWidget *parent = nullptr;
};

bool near(double a, double b)
{
    // The tolerance is absolute, which suits values from 0 to 100 and still works when one side is
    // exactly 0.
    return qAbs(a - b) < 1e-9;
}

// Ticks until the bar stops moving (a bar that never settles fails the caller's checks).
void settle(ShimmerProgressBar &bar)
{
    // A target of 99 or more is waited for at 100, because the bar runs on to full there; waiting
    // for 99 would use up all ticks. The limit of 1000 leaves room: at the slowest climb of 0.22 a
    // tick the full 100 would take about 455.
    for (int i = 0; i < 1000 && !near(bar.smooth(), bar.target() >= 99 ? 100.0 : bar.target()); ++i)
        bar.advance();
}

// Has to return void, because QVERIFY leaves the function with a plain return after marking the
// running test as failed. The file is flushed and closed when f goes out of scope.
void write_file(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not really a video");
}

} // namespace

// The members are shared by all tests of the run: the folder and its files last until the object
// is destroyed, while the recorders are emptied before each row.
class TestExportFlowDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, so the first job works in "job1", the next in "job2". A cancelled job's
    // folder is later checked to hold no files, which only means something if no other job wrote
    // there.
    int m_case = 0;
    DesktopRecorder m_desktop;
    QList<PreviewCall> m_previews;
    // What the replaced player reports back: false plays the case of a preview that cannot open.
    bool m_preview_result = true;

    // A real FFmpeg encode that reads its source in real time, so it is still running when the
    // test cancels it.
    std::unique_ptr<ExportJob> long_job()
    {
        // Callers check first that ffmpeg_path() is not empty, since it becomes the program of the
        // only step.
        const QString dir = m_dir.filePath(QStringLiteral("job%1").arg(++m_case));
        QDir().mkpath(dir);
        ExportPlan plan;
        plan.output_path = dir + "/hasil.mp4";
        plan.steps = steps_for_commands({{test_media::ffmpeg_path(), "-hide_banner", "-y", "-re", "-f", "lavfi", "-i",
                          "testsrc=size=160x120:rate=10", "-t", "30", plan.output_path}});
        // Matches the "-t 30" of the command. Together with "-re" that gives a test about 30
        // seconds in which the job is still running.
        plan.target_duration = 30.0;
        // Sits below the job's own folder as a directory, so it does not count when the test lists
        // the plain files left next to the output.
        plan.temp_folder = JobTempFolder::create(dir + "/temp");
        return std::make_unique<ExportJob>(plan);
    }

    // Returns the same path on each call and overwrites the file, so rows can call it freely. The
    // content is no video; that is enough here because init() replaces the player.
    QString result_file()
    {
        const QString path = m_dir.filePath(QStringLiteral("hasil.mp4"));
        write_file(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Runs once before all tests. A failure here makes Qt Test skip them, which is right
        // because nearly all of them build paths in this folder.
        QVERIFY(m_dir.isValid());
    }

    // Runs before each data row, not just before each test function, so no row sees the calls or
    // settings of the one before.
    void init()
    {
        m_previews.clear();
        m_desktop.urls.clear();
        m_preview_result = true;
        // The lambda reads m_preview_result when it is called, not when it is installed. A test
        // can therefore set the result after init(), as long as it does so before the preview
        // starts.
        ExportDoneDialog::set_preview_launcher([this](const QString &path, const QString &ffplay, QWidget *parent) {
            m_previews << PreviewCall{path, ffplay, parent};
            return m_preview_result;
        });
        // From here on QDesktopServices::openUrl() with a file url calls the recorder instead of
        // starting a program of the system. This also undoes a handler that an earlier row pointed
        // at a slot that does not exist.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    }

    // Runs after failed rows as well. A launcher may capture a local variable of its test by
    // reference, as the one with the player window does, so it must not outlive that test.
    void cleanup()
    {
        ExportDoneDialog::set_preview_launcher({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // ---- progress bar ------------------------------------------------------------------------

    // Glides up at least 0.22 a tick, falls at least 0.45, and lands on the target once within
    // 0.4 of it; a target of 99 climbs at least 1.2 a tick and stops at 100.
    void shimmer_step_moves_towards_the_target_data()
    {
        QTest::addColumn<double>("smooth");
        QTest::addColumn<int>("target");
        QTest::addColumn<double>("expected");

        // The gap is 50 - 0 = 50, and a fifth of it is 10, well above the minimum step.
        QTest::newRow("rising, far: a fifth of the gap") << 0.0 << 50 << 10.0;
        // A fifth of the gap of 1 would be 0.2, so the minimum of 0.22 applies. The rest of 0.78
        // is more than 0.4, so the value does not land yet.
        QTest::newRow("rising, near: at least 0.22") << 10.0 << 11 << 10.22;
        // 10.5 + 0.22 = 10.72 leaves 0.28, which is within 0.4, so the step ends on 11 exactly.
        QTest::newRow("rising into 0.4 of the target: lands") << 10.5 << 11 << 11.0;
        // 0.28 of the gap of 50 is 14, and 60 - 14 = 46.
        QTest::newRow("falling, far: 0.28 of the gap") << 60.0 << 10 << 46.0;
        QTest::newRow("falling, near: at least 0.45") << 11.0 << 10 << 10.55;
        // 0.28 of 0.8 is 0.224, so the minimum of 0.45 applies: 10.8 - 0.45 = 10.35 is within 0.4
        // of 10 and lands.
        QTest::newRow("falling into 0.4 of the target: lands") << 10.8 << 10 << 10.0;
        QTest::newRow("on the target: stays") << 42.0 << 42 << 42.0;
        // The share is taken from the gap to 99, not to 100: 0.45 of 49 is 22.05, which gives
        // 72.05.
        QTest::newRow("target 99, far: 0.45 of the gap") << 50.0 << 99 << 72.05;
        // 0.45 of 0.5 is only 0.225, so 1.2 is added. The value passes the target of 99, which no
        // other target allows in these rows.
        QTest::newRow("target 99, near: at least 1.2") << 98.5 << 99 << 99.7;
        // 99.5 + 1.2 would be 100.7 and is cut to 100.
        QTest::newRow("target 99: never above 100") << 99.5 << 99 << 100.0;
        QTest::newRow("target 100 reached: stays") << 100.0 << 100 << 100.0;
    }

    void shimmer_step_moves_towards_the_target()
    {
        QFETCH(double, smooth);
        QFETCH(int, target);
        QFETCH(double, expected);
        const ShimmerStep next = shimmer_step(smooth, 0.0, target);
        // Seventeen digits identify a double exactly, so the message shows a difference that the
        // usual six digits would round away.
        QVERIFY2(near(next.smooth, expected), qPrintable(QString::number(next.smooth, 'g', 17)));
    }

    void shimmer_phase_wraps_data()
    {
        QTest::addColumn<double>("shimmer");
        QTest::addColumn<double>("expected");
        // One step moves the phase by 0.038, and the phase stays below 1: 0.98 + 0.038 = 1.018
        // becomes 0.018.
        QTest::newRow("start") << 0.0 << 0.038;
        QTest::newRow("middle") << 0.5 << 0.538;
        QTest::newRow("past the end: wraps") << 0.98 << 0.018;
    }

    void shimmer_phase_wraps()
    {
        QFETCH(double, shimmer);
        QFETCH(double, expected);
        // Value and target are both 10, so the bar itself rests and the row also shows that the
        // shimmer goes on while nothing moves.
        QVERIFY(near(shimmer_step(10.0, shimmer, 10).shimmer, expected));
    }

    // The runner holds a running job at 99: the bar shows it full.
    void target_99_shows_a_full_bar()
    {
        ShimmerProgressBar bar;
        bar.set_target(99);
        settle(bar);
        QCOMPARE(bar.value(), 100);
        QCOMPARE(bar.text(), QStringLiteral("100%"));
        // Ten more ticks after the bar is full: it must neither fall back to its target of 99 nor
        // run past 100.
        for (int i = 0; i < 10; ++i)
            bar.advance();
        QCOMPARE(bar.smooth(), 100.0);
        QCOMPARE(bar.text(), QStringLiteral("100%"));
    }

    // ---- progress dialog ---------------------------------------------------------------------

    void progress_is_clamped_and_the_lines_shown()
    {
        ExportProgressDialog dlg;
        // The dialog has to be shown first, because isVisible() on a label is false as long as its
        // window is hidden, whatever the label's own state.
        dlg.show();
        QCOMPARE(dlg.lbl_status->text(), QStringLiteral("Menyiapkan…"));
        QCOMPARE(dlg.bar->text(), QStringLiteral("0%"));

        dlg.set_progress(150, QStringLiteral("Proses 1/1 … 42%"));
        // The limit is applied to the target at once, 150 becoming 100 here and -5 becoming 0
        // below. The displayed value only follows with the ticks, hence the settle() before it is
        // read.
        QCOMPARE(dlg.bar->target(), 100);
        QCOMPARE(dlg.lbl_status->text(), QStringLiteral("Proses 1/1 … 42%"));
        settle(*dlg.bar);
        QCOMPARE(dlg.bar->value(), 100);

        dlg.set_progress(-5, QStringLiteral("Menyiapkan…"));
        QCOMPARE(dlg.bar->target(), 0);
        settle(*dlg.bar);
        QCOMPARE(dlg.bar->value(), 0);
        QCOMPARE(dlg.bar->text(), QStringLiteral("0%"));

        QVERIFY(!dlg.lbl_time_left->isVisible());
        dlg.set_time_left(QStringLiteral("Sisa waktu ± 00:01:20"));
        QVERIFY(dlg.lbl_time_left->isVisible());
        QCOMPARE(dlg.lbl_time_left->text(), QStringLiteral("Sisa waktu ± 00:01:20"));
        // An empty text hides the line instead of leaving a blank one.
        dlg.set_time_left(QString());
        QVERIFY(!dlg.lbl_time_left->isVisible());
    }

    // Every way out while the job runs asks "Batalkan export?" first, with "Tidak" as the
    // default: "Tidak" keeps the dialog and FFmpeg running, "Ya" cancels the job (nothing kept)
    // and hides the dialog. Before the start the job is already under way and is asked about too.
    void leaving_a_running_job_asks_first_data()
    {
        QTest::addColumn<QString>("way");  // "Batalkan", "close" or "Escape"
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("started");
        // Three ways out with two answers each give six rows, all with a started job; the two rows
        // below add the time before the start.
        for (const char *way : {"Batalkan", "close", "Escape"}) {
            QTest::addRow("%s, Tidak", way) << QString(way) << false << true;
            QTest::addRow("%s, Ya", way) << QString(way) << true << true;
        }
        QTest::newRow("Batalkan before the start, Ya") << "Batalkan" << true << false;
        QTest::newRow("close before the start, Tidak") << "close" << false << false;
    }

    void leaving_a_running_job_asks_first()
    {
        QFETCH(QString, way);
        QFETCH(bool, yes);
        QFETCH(bool, started);
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not installed");
        // Declared before the spy and the dialog, so it is destroyed after them and the dialog
        // never holds a pointer to a deleted job.
        auto job = long_job();
        // Connected before anything can end the job; a spy created later could miss the only
        // signal.
        QSignalSpy finished(job.get(), &ExportJob::finished_signal);
        ExportProgressDialog dlg;
        dlg.set_job(job.get());
        dlg.show();
        if (started) {
            job->start();
            QTRY_VERIFY(job->runner()->is_running());
        }

        ui_test::SeenBox seen;
        // Scheduled before the action, because the question is answered while the click, close or
        // key press is still being handled; seen is read directly after it.
        ui_test::answer_next_message_box(yes ? QMessageBox::Yes : QMessageBox::No, &seen);
        if (way == "Batalkan")
            dlg.btn_cancel->click();
        else if (way == "close")
            dlg.close();
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Batalkan export?"));
        QCOMPARE(seen.text, QStringLiteral("Batalkan export?"));
        QCOMPARE(seen.default_button, QMessageBox::No);
        // Wide enough that a window manager does not cut the title ("Batalk…xport?").
        QVERIFY2(seen.width >= 360, qPrintable(QString::number(seen.width)));
        // Once it is answered the dialog must not keep hold of the question, or a later way out
        // could find a stale one.
        QVERIFY(!dlg.cancel_question());

        if (!yes) {
            QVERIFY(dlg.isVisible());
            QVERIFY(job->is_active());
            if (started) {
                // Lets events and the FFmpeg process run for a moment, so a cancellation started
                // by mistake would have time to show.
                QTest::qWait(300);
                QVERIFY(job->runner()->is_running());
            }
            QCOMPARE(finished.count(), 0);
            // "Tidak" left the job alive, so the test ends it itself and waits; otherwise FFmpeg
            // could still be running when the job is destroyed.
            job->cancel();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
            return;
        }
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Also holds for the row before the start: cancelling a job that never ran still reports
        // its end, once.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.at(0).at(0).value<JobResult>().status, JobStatus::Cancelled);
        QVERIFY(!job->runner()->is_running());
        QVERIFY(!QFileInfo::exists(job->plan().output_path));
        // Catches partial files under other names too, which the check of the output path alone
        // would not see. Directories are not listed.
        QCOMPARE(QDir(QFileInfo(job->plan().output_path).absolutePath()).entryList(QDir::Files), QStringList());
    }

    // The window opens at least 480 wide: the layout's own minimum (about 200) made a window
    // manager cut the title to "Export… erjalan" and squeeze the notices.
    void the_progress_dialog_opens_wide_enough()
    {
        ExportProgressDialog dlg;
        dlg.add_notice(QStringLiteral("Nama output sudah dipakai \u2014 disimpan sebagai: hasil_vandrel_2.mp4 (file lama tidak ditimpa)."));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY2(dlg.width() >= 480, qPrintable(QString::number(dlg.width())));
        // The minimum is checked besides the actual width, as it is what keeps the window from
        // being made narrower later.
        QVERIFY(dlg.minimumWidth() >= 480);
        // A second notice while it is open: the window grows, the button stays below the text.
        dlg.add_notice(QStringLiteral("Lebih dari 1 video: semua video di-encode ulang ke satu ukuran agar tersambung "
                                      "rapi (lebih lama dari Mode Cepat)."));
        // Retried, because the new text is laid out only when the event loop runs, not inside
        // add_notice().
        QTRY_VERIFY(dlg.lbl_notices->geometry().bottom() < dlg.btn_cancel->geometry().top());
        QVERIFY(dlg.btn_cancel->geometry().bottom() <= dlg.height());
    }

    // Once the job has ended nothing is left to lose: the keys and buttons close at once.
    void an_ended_job_closes_without_a_question()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not installed");
        auto job = long_job();
        QSignalSpy finished(job.get(), &ExportJob::finished_signal);
        ExportProgressDialog dlg;
        dlg.set_job(job.get());
        dlg.show();
        // Cancelling without a start is enough to bring the job to its end, so this test needs no
        // running FFmpeg.
        job->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        // No answer is scheduled, as no box is expected: Escape has to hide the dialog within this
        // one key press.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.cancel_question());
    }

    // The job ends on its own while the question is open, and its owner closes and deletes the
    // dialog as it does after every job: the question goes with it, nothing is cancelled, and
    // nothing touches the deleted dialog.
    void the_job_ending_during_the_question_dismisses_it()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not installed");
        auto job = long_job();
        // The test does not delete the dialog itself, since the handler below does. The QPointer
        // turns null when that has really happened.
        QPointer<ExportProgressDialog> dlg = new ExportProgressDialog;
        dlg->set_job(job.get());
        // The dialog is the context object, so the connection ends with it. deleteLater() leaves
        // the deletion to the event loop instead of destroying the dialog inside a handler that
        // runs on its behalf.
        connect(job.get(), &ExportJob::finished_signal, dlg, [dlg] {
            dlg->close();
            dlg->deleteLater();
        });
        dlg->show();
        job->start();
        QTRY_VERIFY(job->runner()->is_running());
        // Stands for the job's own end while the user still reads the question.
        QTimer::singleShot(200, job.get(), [&job] { job->cancel(); });
        // The timer above has to be set already: nobody answers this question, so only the end of
        // the job can take it away.
        dlg->btn_cancel->click();
        // Waits for the deletion itself, not just for the dialog to be hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg, 30000);
        QCOMPARE(job->status(), JobStatus::Cancelled);
        // A question left behind would still be among the application's top-level windows, even
        // though the dialog that asked it is gone.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QMessageBox *>(w) && w->isVisible()));
    }

    // ---- result dialog -----------------------------------------------------------------------

    // The strip lies over the top of the main window's central widget, as wide as that widget
    // once laid out, else as the window less 48, never under 480; one strip per dialog, gone
    // when the dialog finishes.
    void confetti_over_the_main_window_data()
    {
        QTest::addColumn<int>("window_width");
        QTest::addColumn<bool>("window_shown");
        QTest::addColumn<int>("expected_width");
        QTest::newRow("wide window") << 1000 << true << 1000;
        QTest::newRow("small window: 480") << 300 << true << 480;
        // 900 - 48 = 852. In the next row 400 - 48 = 352 is below the minimum and becomes 480.
        QTest::newRow("window not laid out yet") << 900 << false << 852;
        QTest::newRow("narrow window not laid out yet: 480") << 400 << false << 480;
    }

    void confetti_over_the_main_window()
    {
        QFETCH(int, window_width);
        QFETCH(bool, window_shown);
        QFETCH(int, expected_width);

        QMainWindow window;
        auto *central = new QWidget(&window);
        window.setCentralWidget(central);
        window.resize(window_width, 600);
        // Showing the window is what gives the central widget its real width. Without it the strip
        // has to be sized from the window, which is the other half of the rows.
        if (window_shown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }

        ExportDoneDialog dlg(result_file(), &window);
        dlg.show();
        // Retried, because the strip need not exist yet when show() returns.
        QTRY_VERIFY(dlg.confetti_overlay() != nullptr);
        ConfettiBurstWidget *confetti = dlg.confetti_overlay();
        QCOMPARE(confetti->parentWidget(), central);
        // The position is relative to the central widget, so 0, 0 is its top left corner; the
        // height of 235 is the same for all widths.
        QCOMPARE(confetti->geometry(), QRect(0, 0, expected_width, 235));
        QVERIFY(!confetti->isHidden());

        // A second show must reuse the strip. The short wait gives a second one time to appear
        // before the same pointer and a count of one are checked.
        dlg.hide();
        dlg.show();
        QTest::qWait(50);
        QCOMPARE(dlg.confetti_overlay(), confetti);
        QCOMPARE(central->findChildren<ConfettiBurstWidget *>().size(), 1);

        dlg.btn_close->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.confetti_overlay(), nullptr);
        // The dialog forgets the strip at once, but the widget goes through a deferred deletion. A
        // test function runs outside a normal event loop, so that deletion has to be delivered by
        // hand before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(central->findChildren<ConfettiBurstWidget *>().isEmpty());
    }

    // The name and the folder of the result stay readable: the dialog had asked for 400 px but
    // its layout shrank it to ~260, cutting an ordinary folder path.
    void result_dialog_keeps_room_for_name_and_folder()
    {
        ExportDoneDialog dlg(result_file());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY2(dlg.width() >= 400, qPrintable(QString::number(dlg.width())));
        // Added while the dialog is open, as the new layout could shrink it again; the wait lets
        // that layout take place before the width is read.
        dlg.set_notices({QStringLiteral("Nama output sudah dipakai — disimpan sebagai: hasil_vandrel_2.mp4 (file lama "
                                        "tidak ditimpa).")});
        QTest::qWait(50);
        QVERIFY2(dlg.width() >= 400, qPrintable(QString::number(dlg.width())));
        dlg.btn_close->click();
    }

    void no_confetti_without_a_central_widget()
    {
        QWidget plain_parent;
        plain_parent.resize(800, 600);
        QMainWindow empty_window;
        empty_window.resize(800, 600);
        // Three parents without a place for the strip: a plain widget, a main window with no
        // central widget, and none at all. The casts give the list a single pointer type.
        for (QWidget *parent : {static_cast<QWidget *>(&plain_parent), static_cast<QWidget *>(&empty_window),
                                static_cast<QWidget *>(nullptr)}) {
            ExportDoneDialog dlg(result_file(), parent);
            dlg.show();
            QTest::qWait(50);
            QCOMPARE(dlg.confetti_overlay(), nullptr);
            QVERIFY(plain_parent.findChildren<ConfettiBurstWidget *>().isEmpty());
            QVERIFY(empty_window.findChildren<ConfettiBurstWidget *>().isEmpty());
        }
    }

    // 150 ms after the first show the result is previewed; when the preview cannot open, the
    // desktop is asked, and when that fails too the user is told.
    void automatic_preview_data()
    {
        QTest::addColumn<bool>("preview_opens");
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<bool>("desktop_works");
        QTest::addColumn<int>("previews");
        QTest::addColumn<int>("desktop_opens");
        QTest::addColumn<QString>("box_text");

        QTest::newRow("the preview opens") << true << true << true << 1 << 0 << QString();
        QTest::newRow("the desktop opens the file") << false << true << true << 1 << 1 << QString();
        // The count of opened urls is 0 although the desktop is asked, because the request does
        // not reach the recorder. That it was made shows in the expected warning.
        QTest::newRow("the desktop fails too")
            << false << true << false << 1 << 0 << QStringLiteral("Tidak bisa membuka file.");
        QTest::newRow("no output file: nothing") << true << false << true << 0 << 0 << QString();
    }

    void automatic_preview()
    {
        QFETCH(bool, preview_opens);
        QFETCH(bool, file_exists);
        QFETCH(bool, desktop_works);
        QFETCH(int, previews);
        QFETCH(int, desktop_opens);
        QFETCH(QString, box_text);

        const QString path = file_exists ? result_file() : m_dir.filePath(QStringLiteral("tidak_ada.mp4"));
        // Set before show(), so it is in place when the delayed preview reads it.
        m_preview_result = preview_opens;
        if (!desktop_works) {
            // Plays a desktop that cannot open anything: Qt does not find a slot of this name, so
            // openUrl() returns false.
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "no_such_slot");
            // Keeps the warning out of the log and also demands it: Qt Test fails the row if the
            // message never comes, so a desktop that was not asked is noticed.
            QTest::ignoreMessage(QtWarningMsg, "QMetaObject::invokeMethod: No such method DesktopRecorder::no_such_slot(QUrl)");
        }
        ui_test::SeenBox seen;
        if (!box_text.isEmpty())
            ui_test::answer_next_message_box(QMessageBox::Ok, &seen);

        ExportDoneDialog dlg(path, nullptr, QStringLiteral("/opt/ffmpeg/ffplay"));
        dlg.show();
        // Right after show() nothing may have started, since the preview comes from a timer and
        // not from show() itself.
        QVERIFY(m_previews.isEmpty());
        // Each kind of row waits for its own sign: the answered box, or the sum of all calls (1
        // preview + 1 desktop = 2 when the preview fails). Where nothing is expected, a fixed 400
        // ms goes well past the 150 ms delay.
        if (!box_text.isEmpty())
            QTRY_COMPARE(seen.count, 1);
        else if (previews > 0 || desktop_opens > 0)
            QTRY_COMPARE(m_previews.size() + m_desktop.urls.size(), previews + desktop_opens);
        else
            QTest::qWait(400);

        QCOMPARE(m_previews.size(), previews);
        if (previews > 0) {
            QCOMPARE(m_previews.first().output_path, path);
            QCOMPARE(m_previews.first().ffplay_path, QStringLiteral("/opt/ffmpeg/ffplay"));
            QCOMPARE(m_previews.first().parent, &dlg);
        }
        QCOMPARE(m_desktop.urls.size(), desktop_opens);
        if (desktop_opens > 0)
            QCOMPARE(m_desktop.urls.first(), QUrl::fromLocalFile(path));
        if (!box_text.isEmpty()) {
            QCOMPARE(seen.title, QStringLiteral("Buka hasil"));
            QCOMPARE(seen.text, QString(box_text).replace("{folder}", m_dir.path()));
        }
        // Neither a preview, a failure nor a confirmed box may close the result dialog.
        QVERIFY(dlg.isVisible());
    }

    // The player opens on top of the result dialog; it is moved beside it, so the name, the
    // folder and "Cek Folder Tempatnya" stay in view, both within the screen.
    void the_player_leaves_the_result_in_view()
    {
        QPointer<QDialog> player;
        // Replaces the launcher from init() for this test only; cleanup() takes it out before
        // player could be used after its scope.
        ExportDoneDialog::set_preview_launcher([&player](const QString &, const QString &, QWidget *parent) {
            player = new QDialog(parent);
            player->setMinimumSize(300, 200);
            // The move below relies on this size: 150 and 100 are half of 300 and 200, so the
            // player starts centred over the dialog and hides part of it.
            player->resize(300, 200);
            player->show();
            // Where a window manager puts a new window: over its parent, in the middle.
            player->move(parent->frameGeometry().center() - QPoint(150, 100));
            return true;
        });
        ExportDoneDialog dlg(result_file());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Null until the delayed preview has called the launcher, so the geometry must not be read
        // before this.
        QTRY_VERIFY(player);
        const QRect screen = dlg.screen()->availableGeometry();
        // Retried, because a window manager may carry out a move later than it was asked for.
        // Frame geometry is used so that title bars may not overlap either.
        QTRY_VERIFY2(!dlg.frameGeometry().intersects(player->frameGeometry()),
                     qPrintable(QStringLiteral("result %1,%2 %3x%4, player %5,%6")
                                    .arg(dlg.x()).arg(dlg.y()).arg(dlg.width()).arg(dlg.height())
                                    .arg(player->x()).arg(player->y())));
        QVERIFY(screen.contains(dlg.frameGeometry()));
        QVERIFY(screen.contains(player->frameGeometry()));
        QVERIFY(dlg.location->edit_folder->isVisible());
        delete player.data();
    }

    void the_preview_runs_once_per_dialog()
    {
        ExportDoneDialog dlg(result_file());
        dlg.show();
        QTRY_COMPARE(m_previews.size(), 1);
        dlg.hide();
        dlg.show();
        // Longer than the 150 ms delay, so a timer started again by the second show would have
        // fired by now.
        QTest::qWait(400);
        QCOMPARE(m_previews.size(), 1);
    }

    // A user who closes the dialog at once has moved on: no player pops up afterwards, and a
    // second show of the same dialog does not bring it back.
    void closing_within_150_ms_prevents_the_preview()
    {
        ExportDoneDialog dlg(result_file());
        dlg.show();
        // No event is processed between show() and this click, so the preview timer cannot have
        // fired yet.
        dlg.btn_close->click();
        QTest::qWait(400);
        dlg.show();
        QTest::qWait(400);
        QVERIFY(m_previews.isEmpty());
        QVERIFY(m_desktop.urls.isEmpty());
    }

    void folder_button_data()
    {
        QTest::addColumn<QString>("sub_folder");
        QTest::addColumn<bool>("desktop_works");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("box_text");
        QTest::newRow("the folder opens") << QString() << true << true << QString();
        // This folder below the temporary one is never created; the click then neither asks the
        // desktop nor shows a box.
        QTest::newRow("missing folder: nothing") << QStringLiteral("hilang") << true << false << QString();
        QTest::newRow("the desktop fails")
            << QString() << false << false << QStringLiteral("Tidak bisa membuka folder: {folder}");
    }

    void folder_button()
    {
        QFETCH(QString, sub_folder);
        QFETCH(bool, desktop_works);
        QFETCH(bool, opened);
        QFETCH(QString, box_text);

        const QString folder = sub_folder.isEmpty() ? m_dir.path() : m_dir.filePath(sub_folder);
        if (!desktop_works) {
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "no_such_slot");
            QTest::ignoreMessage(QtWarningMsg, "QMetaObject::invokeMethod: No such method DesktopRecorder::no_such_slot(QUrl)");
        }
        ui_test::SeenBox seen;
        if (!box_text.isEmpty())
            ui_test::answer_next_message_box(QMessageBox::Ok, &seen);

        // The file does not exist, so the automatic preview stays out of the way and the urls and
        // boxes counted below come from the folder button alone.
        ExportDoneDialog dlg(folder + "/belum_ada.mp4");
        dlg.show();
        // Where the file went, as text that can be selected.
        QCOMPARE(dlg.location->edit_name->text(), QStringLiteral("belum_ada.mp4"));
        QCOMPARE(dlg.location->edit_folder->text(), folder);
        QVERIFY(dlg.location->edit_folder->isReadOnly());
        dlg.btn_folder->click();

        QCOMPARE(m_desktop.urls, opened ? QList<QUrl>{QUrl::fromLocalFile(m_dir.path())} : QList<QUrl>{});
        QCOMPARE(seen.count, box_text.isEmpty() ? 0 : 1);
        if (!box_text.isEmpty()) {
            QCOMPARE(seen.title, QStringLiteral("Buka folder"));
            // The path of the temporary folder is known only at run time, so the row carries a
            // placeholder that is filled in here.
            QCOMPARE(seen.text, QString(box_text).replace("{folder}", m_dir.path()));
        }
        QVERIFY(dlg.isVisible());
    }

    // ---- output path dialog ------------------------------------------------------------------

    void output_name_rules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // The name is trimmed and ".mp4" is added unless it is there already in either case.
        // Another extension is kept as part of the name, so "clip.mkv" becomes "clip.mkv.mp4".
        QTest::newRow("no extension") << "video" << "video.mp4" << QString();
        QTest::newRow("another extension") << "clip.mkv" << "clip.mkv.mp4" << QString();
        QTest::newRow("upper-case .MP4 kept") << "CLIP.MP4" << "CLIP.MP4" << QString();
        QTest::newRow("spaces around") << "  hasil akhir.mp4  " << "hasil akhir.mp4" << QString();
        QTest::newRow("empty") << "" << QString() << "Nama file tidak boleh kosong.";
        QTest::newRow("only spaces") << "   " << QString() << "Nama file tidak boleh kosong.";
    }

    // A folder typed into the name is taken as the folder, or refused: never half ignored.
    void typed_folder_in_the_name_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");  // "{dir}" is the dialog's temporary folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("absolute folder") << "{dir}/sub/hasil.mp4" << "{dir}/sub" << "hasil.mp4" << QString();
        // A relative folder counts from the folder field, so "sub/hasil" in the temporary folder
        // gives its "sub" and the name "hasil.mp4".
        QTest::newRow("relative folder") << "sub/hasil" << "{dir}/sub" << "hasil.mp4" << QString();
        QTest::newRow("backslashes") << "sub\\hasil.mp4" << "{dir}/sub" << "hasil.mp4" << QString();
        // The folder is refused, not created, and the message names it without the file name.
        QTest::newRow("missing folder") << "/data/tidak-ada/hasil.mp4" << QString() << QString()
                                        << "Folder di nama file tidak ditemukan: /data/tidak-ada";
        // The folder part is valid here and only the name is missing, so output_dir() returns and
        // output_name() is the call that throws.
        QTest::newRow("only a folder") << "{dir}/sub/" << "{dir}/sub" << QString() << "Nama file tidak boleh kosong.";
    }
    void typed_folder_in_the_name()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, error);
        // The rows with "sub" need it on disk, since a folder that is not there would be refused.
        QDir(m_dir.path()).mkpath("sub");
        const auto fill = [this](QString text) { return text.replace("{dir}", m_dir.path()); };
        OutputPathDialog dlg(nullptr, QStringLiteral("Kompres — Output"), m_dir.path());
        dlg.edit_name->setText(fill(typed));
        try {
            QCOMPARE(dlg.output_dir(), fill(folder));
            QCOMPARE(dlg.output_name(), name);
            // Reached only if neither call threw, so a row that expects an error fails here
            // instead of passing unnoticed.
            QVERIFY(error.isEmpty());
        } catch (const UserError &e) {
            QCOMPARE(e.text(), error);
        }
        // MULAI shows the split in the two fields, or keeps the dialog open with the reason.
        ui_test::SeenBox seen;
        if (!error.isEmpty())
            ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        // The dialog was never shown; the button's click runs the check and accepts or refuses all
        // the same.
        dlg.btn_start->click();
        QCOMPARE(accepted.count(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty()) {
            QCOMPARE(dlg.edit_dir->text(), fill(folder));
            // The name field gets the typed name without an added extension: "sub/hasil" leaves
            // "hasil" in it, while "sub\hasil.mp4" leaves "hasil.mp4".
            QCOMPARE(dlg.edit_name->text(), name == "hasil.mp4" && !typed.endsWith(".mp4") ? "hasil" : name);
        } else {
            QCOMPARE(seen.text, error);
        }
    }

    void output_name_rules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QString, error);

        OutputPathDialog dlg(nullptr, QStringLiteral("Kompres — Output"), m_dir.path());
        dlg.edit_name->setText(typed);
        try {
            const QString name = dlg.output_name();
            QVERIFY2(error.isEmpty(), qPrintable(name));
            QCOMPARE(name, expected);
            QCOMPARE(dlg.output_path(), m_dir.path() + "/" + expected);
        } catch (const UserError &e) {
            QCOMPARE(e.text(), error);
            // The full path must fail as well, so no caller can get a path that ends in an empty
            // name.
            QVERIFY_EXCEPTION_THROWN(dlg.output_path(), UserError);
        }
    }

    void output_folder_rules_data()
    {
        // The rows name a kind instead of a path, because the real paths depend on the temporary
        // folder.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("valid");
        QTest::newRow("existing folder with spaces around") << "folder" << true;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("a file, not a folder") << "file" << false;
    }

    void output_folder_rules()
    {
        QFETCH(QString, kind);
        QFETCH(bool, valid);

        // Stays empty for the kind "empty", which none of the branches below handles.
        QString typed;
        if (kind == "folder")
            typed = "  " + m_dir.path() + "  ";
        else if (kind == "missing")
            typed = m_dir.filePath(QStringLiteral("tidak_ada"));
        else if (kind == "file")
            typed = result_file();
        OutputPathDialog dlg;
        dlg.edit_dir->setText(typed);
        // A valid name, so that a refusal can only come from the folder.
        dlg.edit_name->setText(QStringLiteral("video"));
        if (valid) {
            QCOMPARE(dlg.output_dir(), m_dir.path());
            QCOMPARE(dlg.output_path(), m_dir.path() + "/video.mp4");
            return;
        }
        // Both ways of reading the folder run through the same check; wrapping them as functions
        // delays the call until it is inside the try block.
        for (const auto &read : {std::function<QString()>([&] { return dlg.output_dir(); }),
                                 std::function<QString()>([&] { return dlg.output_path(); })}) {
            try {
                read();
                // Ends the test when the call returned a value, as otherwise a missing error would
                // go unnoticed.
                QFAIL("no error");
            } catch (const UserError &e) {
                QCOMPARE(e.text(), QStringLiteral("Folder output tidak valid. Pilih folder yang ada."));
            }
        }
    }

    // "MULAI" checks the folder first, then the name; each failure leaves the dialog open with
    // what the user typed.
    void mulai_validates_before_accepting()
    {
        const QString missing = m_dir.filePath(QStringLiteral("tidak_ada"));
        OutputPathDialog dlg(nullptr, QStringLiteral("CONVERT TO CBR — Output"), missing, QString(),
                             QStringLiteral("Ubah folder dan nama file hasil CBR, lalu klik MULAI."));
        // No name was given to the constructor, so the dialog falls back to this one.
        QCOMPARE(dlg.edit_name->text(), QStringLiteral("output.mp4"));
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        dlg.show();

        // Now folder and name are both wrong. The message about the folder therefore proves which
        // check comes first.
        dlg.edit_name->clear();
        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        dlg.btn_start->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Validasi"));
        QCOMPARE(seen.text, QStringLiteral("Folder output tidak valid. Pilih folder yang ada."));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.edit_dir->text(), missing);

        dlg.edit_dir->setText(m_dir.path());
        dlg.edit_name->setText(QStringLiteral("   "));
        // Starts the count again at 0; without it the next box would be the second and the check
        // for 1 would fail.
        seen = {};
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        dlg.btn_start->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.text, QStringLiteral("Nama file tidak boleh kosong."));
        QVERIFY(dlg.isVisible());
        QCOMPARE(accepted.count(), 0);

        dlg.edit_name->setText(QStringLiteral("video"));
        dlg.btn_start->click();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dlg.isVisible());
        // The fields can still be read after the dialog has closed, which is when a caller needs
        // them.
        QCOMPARE(dlg.output_name(), QStringLiteral("video.mp4"));
        QCOMPARE(dlg.output_path(), m_dir.path() + "/video.mp4");
    }

    // "Pilih…" starts at the typed folder (or home) and only a chosen folder replaces the text.
    void pilih_asks_the_folder_chooser()
    {
        OutputPathDialog dlg;
        QStringList asked;
        QString answer = QStringLiteral("/media/hasil");
        // Takes the place of the real folder chooser. The answer is captured by reference, so
        // changing it later changes what the next click receives.
        dlg.choose_folder = [&](const QString &title, const QString &start) {
            asked << title + " | " + start;
            return answer;
        };

        dlg.btn_pick->click();
        QCOMPARE(asked, QStringList{"Pilih folder output | " + QDir::homePath()});
        QCOMPARE(dlg.edit_dir->text(), QStringLiteral("/media/hasil"));

        dlg.edit_dir->setText(QStringLiteral("  /srv/video  "));
        // An empty answer stands for a chooser that was cancelled. The start folder is trimmed for
        // the chooser, but the field keeps its text with the spaces.
        answer.clear();
        dlg.btn_pick->click();
        QCOMPARE(asked.last(), QStringLiteral("Pilih folder output | /srv/video"));
        QCOMPARE(dlg.edit_dir->text(), QStringLiteral("  /srv/video  "));
    }

    // The question before a taken name is used: the path, "Timpa", "Simpan sebagai" with the
    // free name, "Batal"; Enter saves under the free name and Escape cancels, so no key replaces.
    void existing_output_question_data()
    {
        QTest::addColumn<QString>("press");  // a button's text, "Enter" or "Escape"
        QTest::addColumn<int>("choice");
        QTest::newRow("Timpa") << "Timpa" << int(ExistingOutputChoice::Replace);
        // The button shows just the file name of the free path, without its folder.
        QTest::newRow("Simpan sebagai") << "Simpan sebagai hasil_2.mp4" << int(ExistingOutputChoice::SaveAsFree);
        QTest::newRow("Batal") << "Batal" << int(ExistingOutputChoice::Cancel);
        QTest::newRow("Enter") << "Enter" << int(ExistingOutputChoice::SaveAsFree);
        QTest::newRow("Escape") << "Escape" << int(ExistingOutputChoice::Cancel);
    }
    void existing_output_question()
    {
        QFETCH(QString, press);
        QFETCH(int, choice);
        QString text;
        QStringList buttons;
        // Set before the question is asked, because ask_existing_output() returns only after an
        // answer. The timer fires while that call waits, so the captured locals are still alive.
        QTimer::singleShot(50, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                text = box->text();
                // Collected before anything is pressed, since the press closes the box.
                for (QAbstractButton *b : box->buttons())
                    buttons << b->text();
                if (press == "Enter" || press == "Escape")
                    QTest::keyClick(box, press == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
                else
                    for (QAbstractButton *b : box->buttons())
                        if (b->text() == press)
                            b->click();
            }
        });
        QCOMPARE(int(ask_existing_output(nullptr, "/data/out/hasil.mp4", "/data/out/hasil_2.mp4")), choice);
        QCOMPARE(text, QStringLiteral("File sudah ada: /data/out/hasil.mp4"));
        // The order of buttons in a message box depends on the platform, so both lists are
        // compared sorted.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Batal", "Simpan sebagai hasil_2.mp4", "Timpa"}));
    }

    // The failure box: the headline as text, the raw message behind Qt's details button, and
    // Qt's own buttons in Indonesian; the encoder advice only for an unknown FFmpeg failure.
    void failure_box_data()
    {
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("known reason") << "Tidak ada izin menulis di folder output: /srv"
                                      << "FFmpeg gagal (tahap 1/1, kode 1).\n\n/srv/a.part.mp4: Permission denied" << ""
                                      << QStringList{"OK", "Tampilkan Detail\u2026"};
        // The headline has to equal FFMPEG_FAILED_HEADLINE: the test derives the flag for an
        // unknown failure from that comparison, and the advice depends on the flag.
        QTest::newRow("unknown FFmpeg failure")
            << "Export gagal saat FFmpeg berjalan." << "FFmpeg gagal (tahap 1/1, kode 1).\n\nrusak"
            << "Buka \u201cTampilkan Detail\u2026\u201d untuk pesan lengkap dari FFmpeg. Jika ada error encoder, coba "
               "Mode Cepat atau ubah \u201cPrioritas encoder\u201d ke CPU (libx264)."
            << QStringList{"OK", "Tampilkan Detail\u2026"};
        // Without details there is no details button, which leaves "OK" alone.
        QTest::newRow("own reason") << "Hasil export tidak utuh." << "" << "" << QStringList{"OK"};
    }
    void failure_box()
    {
        QFETCH(QString, headline);
        QFETCH(QString, details);
        QFETCH(QString, informative);
        QFETCH(QStringList, buttons);
        // Has to come before the box is built, as its buttons take their texts from the installed
        // translation.
        install_indonesian_qt_texts();
        QString text, shown_informative, shown_details, title;
        QStringList shown_buttons;
        // Same pattern as for the overwrite question: the box blocks show_job_failure(), so its
        // texts are copied from inside that call.
        QTimer::singleShot(50, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                title = box->windowTitle();
                text = box->text();
                shown_informative = box->informativeText();
                shown_details = box->detailedText();
                for (QAbstractButton *b : box->buttons())
                    shown_buttons << b->text();
                // Closes the box and lets show_job_failure() return; without it the test would
                // hang.
                box->accept();
            }
        });
        // As explain_job_failure gives it: the general headline only for an unknown FFmpeg failure.
        show_job_failure(nullptr, "Gagal", FailureExplanation{headline, details, QString(), headline == FFMPEG_FAILED_HEADLINE});
        QCOMPARE(title, QStringLiteral("Gagal"));
        QCOMPARE(text, headline);
        QCOMPARE(shown_informative, informative);
        QCOMPARE(shown_details, details);
        shown_buttons.sort();
        QCOMPARE(shown_buttons, buttons);
    }

    // Qt's own texts in the standard boxes and in its file chooser.
    void qt_texts_are_indonesian()
    {
        install_indonesian_qt_texts();
        // Never shown: a message box creates its standard buttons, texts included, when it is
        // constructed.
        QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ya"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Tidak"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Batal"));

        QFileDialog chooser(nullptr, "Pilih", QDir::tempPath());
        // A native chooser has no Qt widgets inside, so there would be no labels or buttons to
        // search below.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList labels;
        for (QLabel *label : chooser.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("&Nama file:")), qPrintable(labels.join('|')));
        QVERIFY2(labels.contains(QStringLiteral("Jenis file:")), qPrintable(labels.join('|')));
        QStringList texts;
        for (QPushButton *b : chooser.findChildren<QPushButton *>())
            texts << b->text();
        QVERIFY2(texts.contains(QStringLiteral("&Buka")) && texts.contains(QStringLiteral("Batal")),
                 qPrintable(texts.join('|')));
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc file has to be included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestExportFlowDialogs)
#include "tst_export_flow_dialogs.moc"
