/*
 * Runs conversions through a real MainWindow, with dialogs answered by callbacks and watchers
 * instead of a person. Each test makes its own window, but all of them share one temporary
 * directory, so a test works in its own output folder and the shared temp folder must be empty
 * again after a job. A run goes from choosing a source, through the page's button and output
 * dialog, to a job in the job manager, and ends with checks on files, log and page. Answers have
 * to be in place before the action that opens a dialog. The waits keep the event loop turning,
 * since reading and encoding finish later.
 */
#include <QtTest>

#include <QProcess>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "test_media.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "core/jobs/job_manager.h"
#include "ui/window/main_window.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/log_page.h"
#include "page_controls.h"
#include "ui_helpers.h"

using namespace ui_test;

// The CBR and compression pages through the real window and real FFmpeg: results, cancels that
// leave an existing output alone, and the one-job-at-a-time rules.
namespace {

// Answers a page's output dialog with `dir` and `name`.
std::function<bool(OutputPathDialog &)> answer_output(const QString &dir, const QString &name)
{
    // Captured by value because the page calls this later, when the arguments of answer_output are
    // gone.
    return [dir, name](OutputPathDialog &dlg) {
        dlg.edit_dir->setText(dir);
        dlg.edit_name->setText(name);
        return true;
    };
}

// A failed QVERIFY returns from this helper only. The test is marked as failed, but its caller
// carries on.
void write_file(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The marker keeps a file that cannot be opened distinct from one that is empty, so a comparison
// that fails shows which it was.
QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden entries are included so that a leftover dot file is noticed too, and sorting by name
// makes the list comparable. A folder that does not exist also gives an empty list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A clip long enough that a job can be cancelled while it runs.
QString long_clip()
{
    // Generated picture and tone, both 40 seconds long. The ultrafast preset keeps making the clip
    // cheap, and the length is checked again after the compression run.
    return test_media::make(QStringLiteral("long_640x360_40s.mp4"),
                            {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=40", "-f", "lavfi", "-i",
                             "sine=frequency=330:sample_rate=48000:duration=40", "-ac", "2", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-shortest"});
}

// Takes file URLs in place of the desktop, so no file manager or player opens during the tests.
// QDesktopServices finds the slot by its name, "open", so renaming it means changing initTestCase
// too.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestWindowConversion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Registered as the file handler for the whole run, so it lives in the test object, and
    // cleanupTestCase removes the registration before that object goes.
    UrlSink m_urls;

    // The tools are copied out, given the temp folder under m_dir and set back as a whole. The
    // folder is then created from the path the window reports, the same one the tests later check
    // for leftovers.
    std::unique_ptr<MainWindow> make_window()
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        {
            WindowTools tools = w->tools();
            tools.temp_folder = m_dir.filePath("temp");
            w->set_tools(tools);
        }
        QDir().mkpath(w->tools().temp_folder);
        return w;
    }

    // Returns once the page has finished reading the file, as the tests press the export button
    // straight afterwards.
    static void choose_cbr_source(MainWindow &w, const QString &path)
    {
        w.cbr_page()->on_file_selected(path);
        QTRY_VERIFY_WITH_TIMEOUT(!w.cbr_page()->is_reading(), 30000);
    }

    // Plays a drag as two events sent straight to the drop zone. It suits only files the page
    // should accept, because it requires the dropped path to become the page's input.
    static void drop_on_compress_page(MainWindow &w, const QString &path)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // A drop reaches only the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*w.compress_page()).drop_zone, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*w.compress_page()).drop_zone, &drop);
        // Checked before the wait, so the page must take the path at once while reading goes on.
        // If it does not, the note under the drop zone is printed as the reason.
        QVERIFY2(w.compress_page()->input_path() == path, qPrintable(CompressControls(*w.compress_page()).lbl_drop_note->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!w.compress_page()->is_reading(), 30000);
    }

private slots:
    // A skip here skips all the tests in the class, since they need FFmpeg to make their media.
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        // A static hook, so one call covers the windows of all tests. It returns true without
        // starting a player.
        ExportDoneDialog::set_preview_launcher([](const QString &, const QString &, QWidget *) { return true; });
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // A CBR conversion from the page's button to the result dialog, replacing a file that was
    // chosen as output only once the new one is complete.
    void cbr_run_to_the_result()
    {
        const QString out_dir = m_dir.filePath("cbr");
        QDir().mkpath(out_dir);
        // Gives the output name an old file, so that the run has to ask before replacing it.
        write_file(QDir(out_dir).filePath("siaran.mp4"), "lama");
        auto w = make_window();
        choose_cbr_source(*w, test_media::clip_with_sound());
        w->cbr_page()->run_output_dialog = answer_output(out_dir, QStringLiteral("siaran.mp4"));
        QStringList asked;
        // The comma expression first records the path in asked and then returns Replace, so the
        // test can check both how often and about which file it was asked.
        w->cbr_page()->choose_existing_output = [&asked](const QString &path, const QString &) {
            return asked << path, ExistingOutputChoice::Replace;
        };
        int done = 0;
        // Installed before the click, as the result dialog appears while the test is waiting. It
        // accepts the dialog and counts it in done.
        on_dialog(QStringLiteral("Export Selesai"), [](QDialog *dlg) { dlg->accept(); }, &done);
        w->cbr_page()->findChild<QPushButton *>(QStringLiteral("cbrBtnPrimary"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 60000);
        // The dialog can be answered before the manager has let go of the job, so this is a
        // separate wait.
        QTRY_VERIFY(!w->job_manager()->job(JobKind::Cbr));

        const QString out = QDir(out_dir).filePath("siaran.mp4");
        // One question, about the final path. The next check finds that file alone in the folder,
        // so no partial file stayed beside it.
        QCOMPARE(asked, QStringList{out});
        QCOMPARE(entries(out_dir), QStringList{"siaran.mp4"});
        const VideoItem result = build_video_item(test_media::ffprobe_path(), out);
        // The test clip lasts about 2 seconds. The margin of 0.2 leaves room for encoders rounding
        // to whole frames and audio blocks.
        QVERIFY2(qAbs(result.duration - 2.0) < 0.2, qPrintable(QString::number(result.duration)));
        QCOMPARE(w->cbr_page()->output_path_done(), out);
        QVERIFY(w->cbr_page()->findChild<QLabel *>(QStringLiteral("cbrResult"))->text().contains(QStringLiteral("\u2705 CBR siap")));
        const QString log = w->log_page()->text();
        QVERIFY2(log.contains(QStringLiteral("[CBR] Selesai: ") + out), qPrintable(log));
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        QVERIFY(!w->cbr_progress_dialog());
    }

    // Cancel on each page while FFmpeg runs: an existing file chosen as output survives as it
    // was, and nothing else is left behind.
    void cancel_keeps_an_existing_output_data()
    {
        // Qt Test pairs this with cancel_keeps_an_existing_output through the _data suffix and
        // runs that test once per row. The row value selects the page.
        QTest::addColumn<QString>("page");
        QTest::newRow("cbr") << "cbr";
        QTest::newRow("compress") << "compress";
    }

    void cancel_keeps_an_existing_output()
    {
        QFETCH(QString, page);
        const QString out_dir = m_dir.filePath("cancel_" + page);
        QDir().mkpath(out_dir);
        const QString out = QDir(out_dir).filePath("hasil.mp4");
        write_file(out, "isi lama");
        auto w = make_window();
        w->show();
        const JobKind kind = page == "cbr" ? JobKind::Cbr : JobKind::Compress;
        // Looks the job up anew on each call, because the manager drops it when it ends. A stored
        // pointer could not show that, while a null result here means the job is gone.
        const auto job = [&w, kind] { return w->job_manager()->job(kind); };
        const auto yes = [](const QString &, const QString &) { return ExistingOutputChoice::Replace; };
        w->cbr_page()->choose_existing_output = yes;
        w->compress_page()->choose_existing_output = yes;
        if (page == "cbr") {
            choose_cbr_source(*w, long_clip());
            w->cbr_page()->run_output_dialog = answer_output(out_dir, QStringLiteral("hasil.mp4"));
            w->cbr_page()->findChild<QPushButton *>(QStringLiteral("cbrBtnPrimary"))->click();
        } else {
            drop_on_compress_page(*w, long_clip());
            w->compress_page()->run_output_dialog = answer_output(out_dir, QStringLiteral("hasil.mp4"));
            CompressControls(*w->compress_page())._btn_compress->click();
        }
        // The null check comes first, as the job may not exist yet when the first poll runs.
        QTRY_VERIFY_WITH_TIMEOUT(job() && job()->status() == JobStatus::Running, 30000);
        // A status of Running alone does not prove there is output. Waiting for a partial file
        // with bytes in it means the cancel has something real to remove.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(job()->partial_path()) &&
                                     QFileInfo(job()->partial_path()).size() > 0,
                                 30000);
        int boxes = 0;
        // Watches for result or failure dialogs, which a cancel must not raise. One that does
        // appear is rejected, so it cannot block the test, and is counted in boxes.
        QPointer<QTimer> watch = on_dialog(
            [](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai" || dlg->windowTitle().contains("Gagal"); },
            [](QDialog *dlg) { dlg->reject(); }, &boxes);
        if (page == "cbr")
            {
                ui_test::SeenBox asked;  // "Batalkan export?"
                // Must come before the click: the confirmation box opens inside it, and click()
                // does not return until the box is answered. The compression page's cancel below
                // gets no such answer prepared.
                ui_test::answer_next_message_box(QMessageBox::Yes, &asked);
                w->cbr_progress_dialog()->btn_cancel->click();
                QCOMPARE(asked.count, 1);
            }
        else
            CompressControls(*w->compress_page())._btn_cancel->click();
        QTRY_VERIFY_WITH_TIMEOUT(!job(), 30000);
        // Gives a late dialog time to appear after the job has gone, before the watcher is removed
        // and the count is read.
        QTest::qWait(200);
        // The QPointer becomes null if the timer has already been deleted, and deleting null does
        // nothing.
        delete watch.data();

        QCOMPARE(boxes, 0);
        // Replace was chosen, yet the old bytes must remain: the output is replaced only by a
        // finished export, not when the job starts.
        QCOMPARE(read_file(out), QByteArray("isi lama"));
        QCOMPARE(entries(out_dir), QStringList{"hasil.mp4"});
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        const QString log = w->log_page()->text();
        if (page == "cbr") {
            QVERIFY(log.contains(QStringLiteral("[CBR] Dibatalkan oleh pengguna.")));
            QCOMPARE(w->cbr_page()->findChild<QFrame *>(QStringLiteral("cbrProgressCard"))->findChild<QLabel *>()->text(), QStringLiteral("Gagal / dibatalkan"));
        } else {
            QVERIFY(log.contains(QStringLiteral("[Compress] Dibatalkan oleh pengguna.")));
            QCOMPARE(CompressControls(*w->compress_page()).lbl_status->text(), QStringLiteral("\u274c Dibatalkan"));
        }
        w->hide();
    }

    // The compression page reads a dropped video at once: its size and length show before any
    // output is asked for. A file without a picture is refused on the spot, and the good video
    // chosen before it stays; what ffprobe reads decides, so a .ts recording is taken.
    void compress_page_reads_the_video_when_dropped()
    {
        auto w = make_window();
        TabCompress *page = w->compress_page();
        drop_on_compress_page(*w, test_media::clip_with_sound());
        QCOMPARE(CompressControls(*page).row_resolution->value(), QStringLiteral("320\u00D7240"));
        QVERIFY(CompressControls(*page)._btn_compress->isEnabled());

        // Sent by hand because drop_on_compress_page would fail here: it demands that the dropped
        // file become the input, and this one must not.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(test_media::not_media())});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*page).drop_zone, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*page).drop_zone, &drop);
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_reading(), 30000);
        // Read after the wait, since the verdict on the file comes only when reading is done. The
        // path must be that of the earlier video again.
        QCOMPARE(page->input_path(), test_media::clip_with_sound());
        QCOMPARE(CompressControls(*page).lbl_drop_note->text(), "\u26A0\uFE0F Bukan file media yang bisa dibaca: "
                                                  + QFileInfo(test_media::not_media()).fileName()
                                                  + "\nVideo sebelumnya tetap dipakai.");
        QCOMPARE(CompressControls(*page).row_resolution->value(), QStringLiteral("320\u00D7240"));
        QCOMPARE(CompressControls(*page).row_name->value(), QFileInfo(test_media::clip_with_sound()).fileName());
        QVERIFY(CompressControls(*page)._btn_compress->isEnabled());

        const QString ts = m_dir.filePath("rekaman.ts");
        // Copies the streams into an MPEG-TS container without encoding, so the picture size stays
        // 320x240. execute() blocks until FFmpeg exits, and 0 means the file is complete.
        QCOMPARE(QProcess::execute(test_media::ffmpeg_path(),
                                   {"-v", "error", "-y", "-i", test_media::clip_with_sound(), "-c", "copy", "-f", "mpegts", ts}),
                 0);
        drop_on_compress_page(*w, ts);
        QCOMPARE(CompressControls(*page).row_resolution->value(), QStringLiteral("320\u00D7240"));
        QVERIFY(!CompressControls(*page).lbl_drop_note->isVisible());
        QVERIFY(CompressControls(*page)._btn_compress->isEnabled());
    }

    // A file without a picture on an empty page leaves the page empty.
    void compress_page_refuses_a_first_file_without_a_picture()
    {
        auto w = make_window();
        TabCompress *page = w->compress_page();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(test_media::zero_byte())});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*page).drop_zone, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*page).drop_zone, &drop);
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_reading(), 30000);
        QVERIFY(page->input_path().isEmpty());
        // An empty file gets its own wording, and with no earlier video there is no second line
        // saying that one is kept.
        QCOMPARE(CompressControls(*page).lbl_drop_note->text(),
                 "\u26A0\uFE0F File kosong (0 byte): " + QFileInfo(test_media::zero_byte()).fileName());
        QVERIFY(!CompressControls(*page)._btn_compress->isEnabled());
    }

    // A compression to the result card, and CBR refused while it runs.
    void compress_run_and_cbr_refused_meanwhile()
    {
        const QString out_dir = m_dir.filePath("compress");
        QDir().mkpath(out_dir);
        auto w = make_window();
        w->show();
        drop_on_compress_page(*w, long_clip());
        // Replaces the sound at the end of a job with an empty function, so the test run stays
        // silent.
        w->compress_page()->play_chime = [] {};
        // Given without an extension. The finished file is expected as kecil.mp4.
        w->compress_page()->run_output_dialog = answer_output(out_dir, QStringLiteral("kecil"));
        CompressControls(*w->compress_page())._btn_compress->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->job_manager()->job(JobKind::Compress) && w->job_manager()->job(JobKind::Compress)->status() == JobStatus::Running, 30000);

        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        // Emitting the signal skips the page's own controls and puts the request straight to the
        // window, whose one-job rule is what is tested. The box is already answered when emit
        // returns, so the count can be read at once.
        emit w->cbr_page()->request_cbr(test_media::clip_with_sound(), QDir(out_dir).filePath("cbr.mp4"), QStringLiteral("720"), 2, true);
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("CBR"));
        QCOMPARE(seen.text, QStringLiteral("Selesaikan Kompres dulu, atau batalkan."));
        QVERIFY(!w->job_manager()->job(JobKind::Cbr));

        // The refused request must not disturb the running job, which gets up to two minutes to
        // encode the 40 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w->job_manager()->job(JobKind::Compress), 120000);
        const QString out = QDir(out_dir).filePath("kecil.mp4");
        QCOMPARE(entries(out_dir), QStringList{"kecil.mp4"});
        const VideoItem result = build_video_item(test_media::ffprobe_path(), out);
        QVERIFY2(qAbs(result.duration - 40.0) < 0.3, qPrintable(QString::number(result.duration)));
        // isHidden() looks at the card's own state, so the answer does not depend on which page
        // the window is showing. isVisible() would need the ancestors visible too.
        QVERIFY(!CompressControls(*w->compress_page()).result_card->isHidden());
        QCOMPARE(w->compress_page()->output_path_done(), out);
        QVERIFY(w->log_page()->text().contains(QStringLiteral("[Compress] Selesai: ") + out));
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        w->hide();
    }

    // A source that has vanished, or that gives no picture, is refused with the page's title.
    void refused_sources()
    {
        const QString out_dir = m_dir.filePath("refused");
        QDir().mkpath(out_dir);
        auto w = make_window();
        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        emit w->cbr_page()->request_cbr(m_dir.filePath("hilang.mp4"), QDir(out_dir).filePath("a.mp4"), QStringLiteral("720"), 2, true);
        // A missing file is refused within the emit, so there is nothing to wait for.
        QCOMPARE(seen.text, QStringLiteral("File input tidak ditemukan."));

        // Each call answers one box, so it is armed again. Reusing seen lets the count go on from
        // 1 to 2.
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        emit w->compress_page()->request_compress(test_media::not_media(), QDir(out_dir).filePath("b.mp4"), QStringLiteral("recommended"),
                           true);
        // This file exists, so the refusal comes only after it has been examined, hence a wait
        // instead of a direct check.
        QTRY_COMPARE_WITH_TIMEOUT(seen.count, 2, 30000);
        QCOMPARE(seen.title, QStringLiteral("Kompres"));
        QVERIFY(!w->job_manager()->job(JobKind::Compress));
        // The page must not be left as if a job were running. The button may be disabled only when
        // there is no input to compress, which is the case here if the request did not set one.
        QVERIFY(CompressControls(*w->compress_page())._btn_compress->isEnabled() || w->compress_page()->input_path().isEmpty());
        // A refused request leaves the output folder empty, without even a partial file.
        QCOMPARE(entries(out_dir), QStringList());
    }
};

// The moc output is included below because classes with Q_OBJECT are defined in this source.
// UrlSink sits in an unnamed namespace, so its generated code can be compiled only here.
QTEST_MAIN(TestWindowConversion)
#include "tst_window_conversion.moc"
