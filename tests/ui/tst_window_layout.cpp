#include <QtTest>

#include <QTabBar>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include "core/media/media_models.h"
#include "core/ffmpeg/failure_reason.h"
#include "ui/widgets/app_theme.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/window/startup_prompts.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/video_page.h"
#include "job_results.h"
#include "page_controls.h"
#include "ui_helpers.h"

// The window at the sizes people's screens give it: every page's lists show at least four rows
// and no text is cut, comparing each widget's geometry with what is really visible. With
// VANDREL_SHOTS set to a folder, each page is also saved there as a picture.
namespace {

// The part of `widget` not hidden by the frames of its ancestors (scroll areas included), in
// the window's coordinates.
QRect visible_rect(const QWidget *widget)
{
    const QWidget *window = widget->window();
    QRect visible(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        visible &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return visible & window->rect();
}

// Texts that are shown cut: a single-line label or a button narrower than its text, or a
// widget of which only a part is visible.
QStringList clipped_texts(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        QString text;
        int needed = 0;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty() || label->wordWrap() || !label->pixmap(Qt::ReturnByValue).isNull() || label->textFormat() == Qt::RichText)
                continue;
            text = label->text();
            needed = label->fontMetrics().horizontalAdvance(text.section('\n', 0, 0)) + 2 * label->margin();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            text = button->text();
            needed = button->minimumSizeHint().width();
        } else {
            continue;
        }
        if (w->width() + 1 < needed)
            out << QStringLiteral("%1 (%2 < %3)").arg(text).arg(w->width()).arg(needed);
        // Scrolled out of view entirely is not cut; cut at a side is.
        else if (!visible_rect(w).isEmpty() && visible_rect(w).width() + 1 < std::min(w->width(), needed))
            out << QStringLiteral("%1 (seen %2 of %3)").arg(text).arg(visible_rect(w).width()).arg(w->width());
    }
    return out;
}

// Widgets that stick out of what their dialog shows: cut by the dialog's edge or by a parent
// that is too small (the content of a scroll area may scroll and is left out).
QStringList cut_widgets(QWidget *dialog)
{
    QStringList out;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        bool scrolled = false;
        for (QWidget *up = w->parentWidget(); up && up != dialog; up = up->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea *>(up);
        if (scrolled)
            continue;
        const QRect full(w->mapTo(dialog, QPoint(0, 0)), w->size());
        const QRect seen = visible_rect(w);
        if (seen.width() + 1 < full.width() || seen.height() + 1 < full.height())
            out << QStringLiteral("%1 %2 (%3x%4 of %5x%6 seen)")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(seen.width()).arg(seen.height()).arg(full.width()).arg(full.height());
    }
    return out;
}

// Rows of `table` visible in the window without scrolling anything.
int visible_rows(const QTableWidget *table)
{
    const int row_height = table->rowCount() > 0 ? table->rowHeight(0) : table->verticalHeader()->defaultSectionSize();
    const QRect seen = visible_rect(table->viewport());
    return row_height > 0 ? seen.height() / row_height : 0;
}

template <typename Item>
QList<Item> six()
{
    QList<Item> out;
    for (int i = 0; i < 6; ++i) {
        Item item;
        item.path = QStringLiteral("/m/klip%1.mp4").arg(i);
        item.name = QStringLiteral("klip%1.mp4").arg(i);
        item.duration = 61;
        out << item;
    }
    return out;
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void shoot(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("VANDREL_SHOTS");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(name + ".png"));
    }

private slots:
    // The application's look, as the program sets it up: sizes depend on it.
    // Shows the window at `size` once its background work can no longer change what is measured:
    // no support dialog, no release check on the network, and the encoder detection over (its
    // result rewrites the export form's encoder line and list).
    static void show_settled(MainWindow &w, const QSize &size)
    {
        w.startup_prompts()->skip_sawer();
        w.startup_prompts()->set_update_source(QStringLiteral("http://127.0.0.1:9/apps.json"), 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT((w.encoder_detection() != MainWindow::Detection::NotStarted) && !(w.encoder_detection() == MainWindow::Detection::Running), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.startup_prompts()->update_check_running(), 30000);
        QCoreApplication::processEvents();
        // A small screen opens the window maximized; the sizes measured here are set by hand.
        w.setWindowState(Qt::WindowNoState);
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
    }

    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QFont font(QStringLiteral("Segoe UI"), 9);
        QApplication::setFont(font);
        qApp->setStyleSheet(joined_application_stylesheet());
    }

    void pages_fit_the_screen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        // What a 1024 x 600 screen really gives the window: maximized, less a title bar.
        QTest::newRow("1024x600 maximized") << QSize(1024, 570);
    }
    void pages_fit_the_screen()
    {
        QFETCH(QSize, size);
        MainWindow w(ui_test::roots_in(m_dir.path(), true));
        w.lists().video.set(six<VideoItem>());
        w.lists().audio.set(six<AudioItem>());
        QList<LoopMediaItem> loop;
        for (int i = 0; i < 6; ++i) {
            LoopMediaItem item;
            item.path = QStringLiteral("/m/loop%1.mp4").arg(i);
            item.name = QStringLiteral("loop%1.mp4").arg(i);
            item.duration = 30;
            loop << item;
        }
        w.lists().loop.set(loop);
        show_settled(w, size);
        if (QTest::currentTestFailed())
            return;

        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QStringList problems;
        const auto check = [&](const QString &page_name, QWidget *page, QTableWidget *table) {
            QTest::qWait(50);
            shoot(&w, page_name + "_" + tag);
            if (table && visible_rows(table) < 4)
                problems << QStringLiteral("%1: %2 rows visible").arg(page_name).arg(visible_rows(table));
            for (const QString &cut : clipped_texts(page))
                problems << page_name + ": cut " + cut;
        };
        // The frame around the pages: the header's texts, every tab's label whole and no tab
        // scrolled off its bar, the Export button wholly in view.
        for (const QString &cut : clipped_texts(w.findChild<QFrame *>(QStringLiteral("appHeader"))))
            problems << "header: cut " + cut;
        for (QTabBar *bar : {w.main_tabs()->tabBar(), w.sub_tabs()->tabBar()}) {
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                if (tab.width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)) || tab.right() >= bar->width())
                    problems << QStringLiteral("tab %1: %2 px at %3 of a %4 px bar")
                                    .arg(bar->tabText(i)).arg(tab.width()).arg(tab.left()).arg(bar->width());
            }
        }
        const QRect button(w.start_button()->mapTo(&w, QPoint(0, 0)), w.start_button()->size());
        if (visible_rect(w.start_button()) != button || w.start_button()->width() < w.start_button()->minimumSizeHint().width())
            problems << QStringLiteral("Export button: %1x%2 seen").arg(visible_rect(w.start_button()).width())
                            .arg(visible_rect(w.start_button()).height());

        QTabWidget *inner = w.sub_tabs();
        w.main_tabs()->setCurrentIndex(0);
        if (inner) {
            inner->setCurrentIndex(0);
            check("video", w.main_tabs()->currentWidget(), ui_test::list_of(w.video_page()));
            inner->setCurrentIndex(1);
            check("audio", w.main_tabs()->currentWidget(), ui_test::list_of(w.audio_page()));
            inner->setCurrentIndex(2);
            check("backsound", w.main_tabs()->currentWidget(), nullptr);
        }
        w.main_tabs()->setCurrentIndex(1);
        check("loop", w.main_tabs()->currentWidget(), ui_test::list_of(w.loop_page()));
        // The list gives way, not the page: a page a few pixels taller than its view scrolled.
        if (const int extra = qobject_cast<QScrollArea *>(w.main_tabs()->widget(1))->verticalScrollBar()->maximum(); extra > 0)
            problems << QStringLiteral("loop: the page scrolls by %1 px").arg(extra);
        w.main_tabs()->setCurrentIndex(2);
        check("kompres", w.main_tabs()->currentWidget(), nullptr);
        // The result of a compression stands wholly in view.
        const QString source = m_dir.filePath("klip.mp4");
        const QString output = m_dir.filePath("klip_compressed.mp4");
        for (const QString &path : {source, output}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        w.compress_page()->ffprobe_path.clear();
        w.compress_page()->play_chime = [] {};
        emit CompressControls(*w.compress_page()).drop_zone->file_dropped(source);
        w.compress_page()->on_job_started();
        w.compress_page()->on_job_finished(test_jobs::ended(JobStatus::Done, output));
        QTest::qWait(400);
        const QRect card = visible_rect(CompressControls(*w.compress_page()).result_card);
        if (card.height() < CompressControls(*w.compress_page()).result_card->height())
            problems << QStringLiteral("kompres: result card %1 of %2 px in view")
                            .arg(card.height())
                            .arg(CompressControls(*w.compress_page()).result_card->height());
        check("kompres_result", w.main_tabs()->currentWidget(), nullptr);
        w.main_tabs()->setCurrentIndex(3);
        check("cbr", w.main_tabs()->currentWidget(), nullptr);
        // The export form, over the window, with its custom duration open.
        w.main_tabs()->setCurrentIndex(0);
        QTimer look;
        bool seen = false;
        connect(&look, &QTimer::timeout, [&] {
            QDialog *dlg = w.export_dialog();
            if (!dlg || !dlg->isVisible() || seen)
                return;
            seen = true;
            QTest::qWait(50);
            w.export_page()->set_duration_section_visible(true);
            if (dlg->height() > size.height() || dlg->width() > size.width())
                problems << QStringLiteral("export form: %1x%2").arg(dlg->width()).arg(dlg->height());
            for (QScrollArea *area : dlg->findChildren<QScrollArea *>())
                if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                    problems << QStringLiteral("export form scrolls by %1 px").arg(area->verticalScrollBar()->maximum());
            for (const QString &cut : clipped_texts(dlg))
                problems << "export form: cut " + cut;
            shoot(dlg, "export_" + tag);
            dlg->reject();
        });
        look.start(30);
        w._show_export_workspace();
        QVERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // The dialogs of an export and a conversion over the window at the same sizes: each fits the
    // screen, no text or control is cut, and with VANDREL_SHOTS each is saved as a picture.
    void dialogs_fit_the_screen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    void dialogs_fit_the_screen()
    {
        QFETCH(QSize, size);
        MainWindow w(ui_test::roots_in(m_dir.path(), true));
        w.lists().video.set(six<VideoItem>());
        show_settled(w, size);
        if (QTest::currentTestFailed())
            return;
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QStringList problems;
        const auto check = [&](const QString &name, QWidget *dlg) {
            QTest::qWait(60);
            const QSize outer = dlg->frameGeometry().size().expandedTo(dlg->size());
            if (outer.width() > size.width() || outer.height() > size.height())
                problems << QStringLiteral("%1: %2x%3 on a %4 screen").arg(name).arg(outer.width()).arg(outer.height()).arg(tag);
            for (const QString &cut : clipped_texts(dlg))
                problems << name + ": cut " + cut;
            for (const QString &cut : cut_widgets(dlg))
                problems << name + ": outside " + cut;
            shoot(dlg, name + "_" + tag);
        };
        // Runs `look` on the first visible top-level widget `match` accepts, from a nested loop.
        const auto when_shown = [](std::function<bool(QWidget *)> match, std::function<void(QWidget *)> look) {
            auto *timer = new QTimer;
            timer->setInterval(20);
            QObject::connect(timer, &QTimer::timeout, [timer, match, look] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top->isVisible() && match(top)) {
                        timer->stop();
                        timer->deleteLater();
                        look(top);
                        return;
                    }
                }
            });
            timer->start();
        };

        // The export form in the encoding mode after a detection that found only the CPU, with a
        // custom length chosen earlier, and its encoder list open.
        TabExport *panel = w.export_page();
        const ExportControls form(*panel);
        form.mode_proses->setCurrentIndex(1);
        panel->show_encoder_status_line(
            {{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", true}});
        panel->set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", true}},
                                  {{"h264_nvenc", "tidak ada di FFmpeg ini"},
                                   {"h264_qsv", "tidak ada di FFmpeg ini"},
                                   {"h264_amf", "tidak ada di FFmpeg ini"}});
        form.rb_dur_manual->click();
        form.rb_manual_custom->click();
        form.sp_dur_h->setValue(1);
        form.sp_dur_m->setValue(30);
        bool seen = false;
        when_shown([&](QWidget *top) { return top == w.export_dialog(); },
                   [&](QWidget *dlg) {
                       seen = true;
                       check("dialog_export", dlg);
                       QWidget *row = form.sp_dur_h->parentWidget();
                       const QRect in_view = visible_rect(row);
                       if (in_view.height() < row->height())
                           problems << QStringLiteral("export form: custom length %1 of %2 px in view")
                                           .arg(in_view.height()).arg(row->height());
                       if (!form.lbl_duration_choice->isVisible() || visible_rect(form.lbl_duration_choice).isEmpty())
                           problems << QStringLiteral("export form: the chosen length is not named in view");
                       // The encoder status is read whole, not cut at the field's end.
                       QLineEdit *status = form.encoder_info;
                       const int needed = status->fontMetrics().horizontalAdvance(status->text()) + 16;
                       if (status->width() < needed)
                           problems << QStringLiteral("export form: encoder status needs %1 px, has %2")
                                           .arg(needed).arg(status->width());
                       // Every choice in view at once: a box that scrolls hid Preset and Custom
                       // below its fold, with nothing saying so.
                       for (QScrollArea *area : dlg->findChildren<QScrollArea *>())
                           if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
                               problems << QStringLiteral("export form: %1 scrolls by %2 px")
                                               .arg(area->objectName())
                                               .arg(area->verticalScrollBar()->maximum());
                       for (QWidget *choice : {static_cast<QWidget *>(form.rb_dur_auto),
                                               static_cast<QWidget *>(form.rb_dur_manual),
                                               static_cast<QWidget *>(form.rb_manual_preset),
                                               static_cast<QWidget *>(form.rb_manual_custom)})
                           if (visible_rect(choice).height() < choice->height())
                               problems << QStringLiteral("export form: \"%1\" out of view")
                                               .arg(static_cast<QAbstractButton *>(choice)->text());
                       form.cmb_encoder_pref->showPopup();
                       QTest::qWait(100);
                       shoot(form.cmb_encoder_pref->view()->window(), "dialog_export_encoders_" + tag);
                       form.cmb_encoder_pref->hidePopup();
                       static_cast<QDialog *>(dlg)->reject();
                   });
        w._show_export_workspace();
        QVERIFY(seen);
        form.rb_dur_auto->click();

        // The output dialog of a compression.
        {
            OutputPathDialog dlg(&w, QStringLiteral("Kompres \u2014 Output"), m_dir.path(),
                                 QStringLiteral("Klip Liburan Keluarga 2024_compressed.mp4"),
                                 QStringLiteral("Ubah folder dan nama file hasil kompres, lalu klik MULAI."));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            check("dialog_output", &dlg);
        }

        // Progress of a join, with a notice and the time left.
        {
            ExportProgressDialog dlg(&w);
            dlg.set_progress(42, QStringLiteral("Tahap 2/3: menggabungkan video\u2026"));
            dlg.set_time_left(QStringLiteral("Sisa waktu \u00b1 00:03:12"));
            dlg.add_notice(QStringLiteral("Beberapa video digabung: video akan di-encode ulang (kualitas di bawah dipakai)."));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            check("dialog_progress", &dlg);
        }

        // The result, with a long name and a notice; no player opens.
        {
            ExportDoneDialog::set_preview_launcher([](const QString &, const QString &, QWidget *) { return true; });
            const QString out = m_dir.filePath(QStringLiteral("hasil_vandrel_gabungan_liburan_keluarga_2024_v2.mp4"));
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            ExportDoneDialog dlg(out, &w);
            dlg.set_notices({QStringLiteral("Nama output sudah dipakai \u2014 disimpan sebagai "
                                            "hasil_vandrel_gabungan_liburan_keluarga_2024_v2.mp4")});
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            check("dialog_done", &dlg);
            dlg.close();
            ExportDoneDialog::set_preview_launcher(nullptr);
        }

        // The taken-name question and a failure box (message boxes run their own loop).
        bool asked = false;
        when_shown([](QWidget *top) { return qobject_cast<QMessageBox *>(top) != nullptr; },
                   [&](QWidget *box) {
                       asked = true;
                       check("dialog_overwrite", box);
                       static_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
                   });
        QCOMPARE(ask_existing_output(&w, m_dir.filePath(QStringLiteral("Klip Liburan Keluarga 2024_compressed.mp4")),
                                     m_dir.filePath(QStringLiteral("Klip Liburan Keluarga 2024_compressed_2.mp4"))),
                 ExistingOutputChoice::Cancel);
        QVERIFY(asked);
        asked = false;
        when_shown([](QWidget *top) { return qobject_cast<QMessageBox *>(top) != nullptr; },
                   [&](QWidget *box) {
                       asked = true;
                       check("dialog_failure", box);
                       static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
                   });
        show_job_failure(&w, QStringLiteral("Gagal"),
                         explain_job_failure(test_jobs::ended(JobStatus::Failed, m_dir.filePath(QStringLiteral("x.mp4")),
                                                              QStringLiteral("Error while decoding stream #0:0"))));
        QVERIFY(asked);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
