#include <QtTest>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

#include "core/media/ffprobe_utils.h"
#include "core/jobs/job_manager.h"
#include "core/jobs/job_queue_model.h"
#include "test_media.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/queue_page.h"
#include "page_controls.h"
#include "ui_helpers.h"

using namespace ui_test;

// The export queue through the real window: exports from three pages lined up with "Tambah ke
// Antrian", run one after another with real FFmpeg, one summary at the end; and closing the
// window with a queue.
namespace {

// Answers a page's output dialog with `dir` and `name` through "Tambah ke Antrian".
std::function<bool(OutputPathDialog &)> queue_output(const QString &dir, const QString &name)
{
    // Captures by value, because the page calls this after queue_output has returned. The result
    // is true only if the click itself accepted the dialog.
    return [dir, name](OutputPathDialog &dlg) {
        dlg.edit_dir->setText(dir);
        dlg.edit_name->setText(name);
        dlg.btn_queue->click();
        return dlg.result() == QDialog::Accepted;
    };
}

QStringList entries(const QString &dir)
{
    // Hidden entries and folders count too, so a leftover dot-file shows up. Sorting by name lets
    // callers compare with a fixed list; a folder that does not exist gives an empty list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Takes the "file" URLs the application asks the desktop to open and drops them, so no file
// manager appears during the run.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

} // namespace

class TestWindowQueue : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Registered by address as the URL handler, so it has to live until cleanupTestCase
    // unregisters it.
    UrlSink m_urls;

    std::unique_ptr<MainWindow> make_window(const QString &out_dir)
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        {
            WindowTools tools = w->tools();
            tools.temp_folder = m_dir.filePath("temp");
            w->set_tools(tools);
        }
        QDir().mkpath(w->tools().temp_folder);
        QDir().mkpath(out_dir);
        w->export_page()->set_output_folder(out_dir);
        return w;
    }

    static void drop_on_compress_page(MainWindow &w, const QString &path)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*w.compress_page()).drop_zone, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(CompressControls(*w.compress_page()).drop_zone, &drop);
    }

    // Queues a join of `clips` through the export modal's "Tambah ke Antrian".
    static void queue_join(MainWindow &w, const QStringList &clips, const QString &name)
    {
        QList<VideoItem> items;
        for (const QString &clip : clips)
            items << build_video_item(test_media::ffprobe_path(), clip);
        w.lists().video.set(items);
        w.export_page()->set_output_name(name);
        on_dialog([&w](QDialog *dlg) { return dlg == w.export_dialog(); },
                  [](QDialog *dlg) { button_named(dlg, QStringLiteral("Tambah ke Antrian"))->click(); });
        w.start_button()->click();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class.
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        ExportDoneDialog::set_preview_launcher([](const QString &, const QString &, QWidget *) { return true; });
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // A join, a compression and a CBR conversion queued from their pages finish in that
    // order, one at a time, with no result dialog each but one summary; a direct export while
    // the queue runs is refused with the reason.
    void three_pages_queued_run_in_order()
    {
        const QString out_dir = m_dir.filePath("three");
        auto w = make_window(out_dir);
        w->show();
        int result_dialogs = 0;
        QPointer<QTimer> no_results = on_dialog(
            [](QDialog *dlg) { return dlg->windowTitle() == "Export Selesai"; }, [](QDialog *dlg) { dlg->accept(); },
            &result_dialogs);
        QString summary;
        on_dialog([](QDialog *dlg) { return dlg->windowTitle() == "Antrian"; }, [&summary](QDialog *dlg) {
            if (auto *box = qobject_cast<QMessageBox *>(dlg))
                summary = box->text();
            dlg->accept();
        });
        QList<int> order;
        connect(w->job_manager(), &JobManager::entry_finished, [&order](int id) { order << id; });

        queue_join(*w, {test_media::clip_with_sound(), test_media::clip_silent()}, QStringLiteral("gabung.mp4"));
        QCOMPARE(w->job_manager()->queue_table()->rowCount(), 1);

        drop_on_compress_page(*w, test_media::clip_with_sound());
        QTRY_VERIFY_WITH_TIMEOUT(!w->compress_page()->is_reading(), 30000);   // the page reads the video first
        w->compress_page()->run_output_dialog = queue_output(out_dir, QStringLiteral("kecil.mp4"));
        CompressControls(*w->compress_page())._btn_compress->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->job_manager()->queue_table()->rowCount(), 2, 20000);
        // The page is free at once: nothing of it runs. It says where the job went, and the
        // queue's tab counts it.
        QVERIFY(!w->compress_page()->is_running());
        QCOMPARE(CompressControls(*w->compress_page()).lbl_drop_note->text(),
                 QStringLiteral("Ditambahkan ke antrian: kecil.mp4 \u2014 lihat tab \u201cAntrian\u201d."));
        QVERIFY(CompressControls(*w->compress_page()).lbl_drop_note->isVisibleTo(w->compress_page()));
        const int queue_tab = w->main_tabs()->count() - 1;
        QVERIFY2(w->main_tabs()->tabText(queue_tab).startsWith(QStringLiteral("Antrian (")),
                 qPrintable(w->main_tabs()->tabText(queue_tab)));

        w->cbr_page()->on_file_selected(test_media::clip_with_sound());
        QTRY_VERIFY_WITH_TIMEOUT(!w->cbr_page()->is_reading(), 30000);
        w->cbr_page()->run_output_dialog = queue_output(out_dir, QStringLiteral("siaran.mp4"));
        w->cbr_page()->findChild<QPushButton *>(QStringLiteral("cbrBtnPrimary"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->job_manager()->queue_table()->rowCount(), 3, 20000);
        QCOMPARE(w->cbr_page()->findChild<QLabel *>(QStringLiteral("cbrResult"))->text(),
                 QStringLiteral("Ditambahkan ke antrian: siaran.mp4 \u2014 lihat tab \u201cAntrian\u201d."));
        QVERIFY(w->cbr_page()->findChild<QLabel *>(QStringLiteral("cbrResult"))->isVisibleTo(w->cbr_page()));

        // While the queue runs, a direct export waits for nothing: it is refused with the reason.
        if (w->job_manager()->queue_running())
            QVERIFY(w->job_manager()->refusal(JobKind::Export)->startsWith(QStringLiteral("Antrian sedang berjalan.")));

        QTRY_VERIFY_WITH_TIMEOUT(!summary.isEmpty(), 120000);
        QCOMPARE(summary, QStringLiteral("Antrian selesai: 3 selesai, 0 gagal."));
        QCOMPARE(w->queue_page()->summary_text(), summary);
        const QList<JobManager::QueueEntry> &all = w->job_manager()->queued();
        const QAbstractItemModel *table = w->job_manager()->queue_table();
        QCOMPARE(order, (QList<int>{all.at(0).id, all.at(1).id, all.at(2).id}));
        QCOMPARE(table->data(table->index(0, JobQueueModel::PageColumn)).toString(), QStringLiteral("Gabung"));
        QCOMPARE(table->data(table->index(1, JobQueueModel::PageColumn)).toString(), QStringLiteral("Kompres"));
        QCOMPARE(table->data(table->index(2, JobQueueModel::PageColumn)).toString(), QStringLiteral("CBR"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(table->data(table->index(row, JobQueueModel::StatusColumn)).toString(), QStringLiteral("Selesai"));
        QCOMPARE(entries(out_dir), (QStringList{"gabung.mp4", "kecil.mp4", "siaran.mp4"}));
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
        QCOMPARE(result_dialogs, 0);
        delete no_results.data();
        QCOMPARE(w->main_tabs()->tabText(queue_tab), QStringLiteral("Antrian"));

        QVERIFY(click_labelled(w->queue_page(), QStringLiteral("Bersihkan yang selesai")));
        QCOMPARE(w->job_manager()->queue_table()->rowCount(), 0);
        w->hide();
    }

    // Closing with a running and a waiting export asks once, names how many, and on yes
    // leaves neither output nor temporary files.
    void close_with_a_queue()
    {
        const QString out_dir = m_dir.filePath("close");
        auto w = make_window(out_dir);
        w->show();
        // Long enough that the join outlasts FFmpeg's first progress report (half a second): a
        // shorter one was joined whole before the window was closed.
        const QString long_clip = test_media::make(
            QStringLiteral("queue_long_320x180_300s.mp4"),
            {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=300", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p"});
        // Clips of two sizes are re-encoded: the first export lasts seconds, not the blink of a
        // stream copy, so it is still running when the window closes.
        const QString other_clip = test_media::make(
            QStringLiteral("queue_long_320x240_40s.mp4"),
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=40", "-c:v", "libx264", "-preset",
             "ultrafast", "-pix_fmt", "yuv420p"});
        queue_join(*w, {long_clip, other_clip}, QStringLiteral("satu.mp4"));
        queue_join(*w, {long_clip, other_clip}, QStringLiteral("dua.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(w->job_manager()->queue_table()->rowCount() == 2 && w->job_manager()->queue_running(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->job_manager()->queued().first().percent > 1, 30000);

        int questions = 0;
        QString question;
        on_dialog([](QDialog *dlg) { return dlg->windowTitle() == "Tutup aplikasi"; },
                  [&](QDialog *dlg) {
                      if (auto *box = qobject_cast<QMessageBox *>(dlg)) {
                          question = box->text();
                          box->button(QMessageBox::Yes)->click();
                      }
                  },
                  &questions);
        QVERIFY(w->close());
        QCOMPARE(questions, 1);
        QCOMPARE(question, QStringLiteral("Masih ada 2 export yang berjalan atau menunggu di antrian. Tutup Vandrel Pro V4 "
                                          "dan batalkan semuanya?"));
        QVERIFY(!w->job_manager()->queue_running());
        QCOMPARE(entries(out_dir), QStringList());
        QCOMPARE(entries(w->tools().temp_folder), QStringList());
    }
};

// Creates the QApplication the widgets need. The moc file is included below because classes with
// Q_OBJECT are defined in this source file.
QTEST_MAIN(TestWindowQueue)
#include "tst_window_queue.moc"
