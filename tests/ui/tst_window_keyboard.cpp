#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include "core/jobs/job_manager.h"
#include "core/media/media_models.h"
#include "test_media.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/window/main_window.h"
#include "ui/window/startup_prompts.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/video_page.h"
#include "page_controls.h"
#include "ui_helpers.h"

// The window from the keyboard, with the real window and real files. The focus must never fall
// through to the header's "Sawer", where the next Space opens the support dialog: not after a
// tab switch, not after a file dialog, not after a start. The conversion pages choose their
// video without a mouse.
class TestWindowKeyboard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::unique_ptr<MainWindow> shown_window()
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        {
            WindowTools tools = w->tools();
            tools.temp_folder = m_dir.filePath(QStringLiteral("temp"));
            w->set_tools(tools);
        }
        QDir().mkpath(w->tools().temp_folder);
        w->startup_prompts()->skip_sawer();
        w->startup_prompts()->set_update_source(QStringLiteral("http://127.0.0.1:9/apps.json"), 500);
        w->resize(1024, 600);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        return w;
    }

    static void click_tab(QTabWidget *tabs, int index)
    {
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
    }

    static QString focus_name(QWidget *widget)
    {
        if (!widget)
            return QStringLiteral("nothing");
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return QStringLiteral("button \"%1\"").arg(button->text());
        return QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName();
    }

private slots:
    void initTestCase()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg is not on PATH");
        QVERIFY(m_dir.isValid());
    }

    // Whatever held the focus is hidden with its page: the new page's main control takes it,
    // its list when the list has rows, else its add button, or a conversion page's file choice.
    void a_tab_switch_focuses_the_page()
    {
        auto w = shown_window();
        QVERIFY(w);
        LoopMediaItem loop;
        loop.path = QStringLiteral("/m/putar.mp4");
        loop.name = QStringLiteral("putar.mp4");
        loop.duration = 30;
        w->lists().loop.set({loop});
        ui_test::clear_button_of(w->video_page())->setFocus(Qt::TabFocusReason);

        struct Step {
            QTabWidget *tabs;
            int index;
            QWidget *expected;
        };
        const QList<Step> steps{
            {w->main_tabs(), 1, ui_test::list_of(w->loop_page())},
            {w->main_tabs(), 2, CompressControls(*w->compress_page()).drop_zone},
            {w->main_tabs(), 3, w->cbr_page()->main_control()},
            {w->main_tabs(), 0, ui_test::add_button_of(w->video_page())},
            {w->sub_tabs(), 1, ui_test::add_button_of(w->audio_page())},
        };
        for (const Step &step : steps) {
            click_tab(step.tabs, step.index);
            QVERIFY2(w->focusWidget() == step.expected,
                     qPrintable(QStringLiteral("tab %1: focus on %2").arg(step.index).arg(focus_name(w->focusWidget()))));
            QVERIFY(QApplication::focusWidget() != w->findChild<QPushButton *>(QStringLiteral("headerSawerButton")));
        }
        // Walking the tab bar with the keyboard leaves the focus there, for the next arrow key.
        w->main_tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->main_tabs()->tabBar(), Qt::Key_Right);
        QCOMPARE(w->main_tabs()->currentIndex(), 1);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->main_tabs()->tabBar()));
    }

    // Kompres and CONVERT TO CBR: Tab reaches the "klik untuk pilih file" area, Space or Enter
    // there opens the chooser, and the chosen video is read as if clicked.
    void the_conversion_pages_choose_a_video_by_keyboard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("key");
        QTest::newRow("Kompres, Space") << 2 << int(Qt::Key_Space);
        QTest::newRow("CBR, Enter") << 3 << int(Qt::Key_Return);
    }
    void the_conversion_pages_choose_a_video_by_keyboard()
    {
        QFETCH(int, tab);
        QFETCH(int, key);
        auto w = shown_window();
        QVERIFY(w);
        w->main_tabs()->setCurrentIndex(tab);
        auto *zone = qobject_cast<MediaDropZone *>(tab == 2 ? w->compress_page()->main_control() : w->cbr_page()->main_control());
        QTRY_VERIFY(zone->isVisible());   // a page built on first show appears a moment later
        QString asked;
        zone->choose_file = [&asked](const QString &title, const QString &) {
            asked = title;
            return test_media::clip_with_sound();
        };

        w->main_tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        for (int presses = 0; presses < 8 && QApplication::focusWidget() != zone; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY2(QApplication::focusWidget() == zone, qPrintable(focus_name(QApplication::focusWidget())));
        QTest::keyClick(zone, Qt::Key(key));
        QCOMPARE(asked, QStringLiteral("Pilih Video"));
        const auto reading = [&w, tab] {
            return tab == 2 ? w->compress_page()->is_reading() : w->cbr_page()->is_reading();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!reading(), 30000);
        QVERIFY2(zone->lbl_text->text().contains(QFileInfo(test_media::clip_with_sound()).fileName()),
                 qPrintable(zone->lbl_text->text()));
        // A modifier makes it another key: nothing opens.
        asked.clear();
        QTest::keyClick(zone, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(asked.isEmpty());
    }

    // The three compression profiles are choices like buttons: Tab reaches each one after the
    // file choice, Space or Enter takes it, and a key with a modifier takes nothing.
    void the_compression_profile_is_chosen_by_keyboard()
    {
        auto w = shown_window();
        QVERIFY(w);
        w->main_tabs()->setCurrentIndex(2);
        TabCompress *page = w->compress_page();
        QWidget *zone = page->main_control();
        QTRY_VERIFY(zone->isVisible());
        const QMap<QString, ModeCard *> cards = CompressControls(*page).mode_cards;
        zone->setFocus(Qt::TabFocusReason);
        QTest::keyClick(zone, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cards["high"]));
        QTest::keyClick(cards["high"], Qt::Key_Space);
        QCOMPARE(page->selected_profile(), QStringLiteral("high"));
        QTest::keyClick(cards["high"], Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cards["small"]));
        QTest::keyClick(cards["small"], Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(page->selected_profile(), QStringLiteral("high"));
        QTest::keyClick(cards["small"], Qt::Key_Return);
        QCOMPARE(page->selected_profile(), QStringLiteral("small"));
    }

    // "Tambah File…" gives way while its files are read and takes the focus back after; "Mulai
    // Kompres" goes away while the job runs and leaves the focus on the page's file choice.
    void the_focus_comes_back_after_a_dialog_and_a_start()
    {
        auto w = shown_window();
        QVERIFY(w);
        const QString clip = test_media::clip_with_sound();
        w->set_file_chooser([clip](const QString &, const QString &) { return QStringList{clip}; });
        QPushButton *add = ui_test::add_button_of(w->video_page());
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QCOMPARE(w->lists().video.items().size(), 1);
        QVERIFY2(QApplication::focusWidget() == add, qPrintable(focus_name(QApplication::focusWidget())));

        const QString out_dir = m_dir.filePath(QStringLiteral("kompres"));
        QDir().mkpath(out_dir);
        w->main_tabs()->setCurrentIndex(2);
        TabCompress *page = w->compress_page();
        page->play_chime = [] {};
        CompressControls(*page).drop_zone->choose_file = [clip](const QString &, const QString &) { return clip; };
        CompressControls(*page).drop_zone->setFocus(Qt::TabFocusReason);
        QTest::keyClick(CompressControls(*page).drop_zone, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_reading() && CompressControls(*page)._btn_compress->isEnabled(), 30000);
        page->run_output_dialog = [out_dir](OutputPathDialog &dlg) {
            dlg.edit_dir->setText(out_dir);
            dlg.edit_name->setText(QStringLiteral("kecil.mp4"));
            dlg.btn_start->click();
            return dlg.result() == QDialog::Accepted;
        };
        CompressControls(*page)._btn_compress->setFocus(Qt::TabFocusReason);
        QTest::keyClick(CompressControls(*page)._btn_compress, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(page->is_running(), 30000);
        QVERIFY2(w->focusWidget() == CompressControls(*page).drop_zone, qPrintable(focus_name(w->focusWidget())));
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_running(), 60000);
        QVERIFY(QFileInfo::exists(QDir(out_dir).filePath(QStringLiteral("kecil.mp4"))));
        QVERIFY2(w->focusWidget() != w->findChild<QPushButton *>(QStringLiteral("headerSawerButton")), qPrintable(focus_name(w->focusWidget())));
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_window_keyboard.moc"
