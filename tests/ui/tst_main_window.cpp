/*
 * Builds the real main window with Qt Test and reads it back through object names and page
 * accessors, then tries a few of its widgets on their own. Most tests create a fresh window, put
 * state in through its lists, tools or encoder status, switch tabs or show it, and compare what
 * the widgets say. Order matters in three places: pages are built on demand, so checks that one is
 * absent precede any request for it; the answer to a modal box is set up before the call that
 * opens it; and the first show starts encoder detection unless a status was set earlier.
 */
#include <QtTest>

#include "build_config.h"
#include "core/app/app_paths.h"
#include "core/media/encoder_detector.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/widgets/window_metrics.h"
#include "core/jobs/job_manager.h"
#include "ui/widgets/page_parts.h"
#include "ui/window/main_window.h"
#include "ui/window/startup_prompts.h"
#include "ui/pages/export_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/queue_page.h"
#include "ui/pages/video_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QPlainTextEdit>

#include <functional>

#include "test_media.h"
#include "page_controls.h"
#include "ui_helpers.h"

namespace {

using ui_test::SeenBox;
using ui_test::answer_next_message_box;
using ui_test::roots_in;

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir empty_dir;

    // Tools from PATH (/usr/bin) so the constructor shows no box.
    std::unique_ptr<MainWindow> make_window()
    {
        // The caller owns the window and it dies with the test, so tabs, lists and detection state
        // do not carry over. The root folder is shared by the windows made here and, being a
        // member, outlives them all.
        return std::make_unique<MainWindow>(roots_in(empty_dir.path(), true));
    }

private slots:
    // A skip in initTestCase() skips the whole class. Without ffmpeg the window's constructor
    // would open its modal warning, and tests that have not arranged an answer would hang on it.
    void initTestCase()
    {
        QVERIFY(empty_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is not on PATH");
    }

    void frame_shows_header_tabs_and_log()
    {
        auto w = make_window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Vandrel Pro V4"));
        QCOMPARE(w->findChild<QFrame *>(QStringLiteral("appHeader"))->objectName(), QStringLiteral("appHeader"));
        auto *title = w->findChild<QFrame *>(QStringLiteral("appHeader"))->findChild<QLabel *>(QStringLiteral("appTitle"));
        auto *subtitle = w->findChild<QFrame *>(QStringLiteral("appHeader"))->findChild<QLabel *>(QStringLiteral("appSubtitle"));
        auto *aside = w->findChild<QFrame *>(QStringLiteral("appHeader"))->findChild<QLabel *>(QStringLiteral("appHeaderAside"));
        // A failed QVERIFY returns from the slot, so the three labels are not dereferenced when
        // one of them was not found.
        QVERIFY(title && subtitle && aside);
        QCOMPARE(title->text(), QStringLiteral("Video Audio Vandrel Pro V4"));
        QCOMPARE(subtitle->text(), QStringLiteral("Professional Media Merger • By Kestrowan • v4.0.0"));
        QVERIFY(aside->text().contains(QStringLiteral("GRATIS")));
        // The label holds rich text, so the configured value is expected in escaped form: a value
        // with "&" in it has to appear as "&amp;". Comparing with the raw macro would fail for
        // such values.
        QVERIFY(aside->text().contains(QStringLiteral("Tidak diperjualbelikan · ") +
                                       QString::fromUtf8(VANDREL_MAKER_WEBSITE).toHtmlEscaped()));
        QVERIFY(aside->text().contains(QStringLiteral("Admin: ") +
                                       QString::fromUtf8(VANDREL_MAKER_PHONE).toHtmlEscaped()));
        QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("headerSawerButton"))->text(), QStringLiteral("Sawer"));
        QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("headerSawerButton"))->objectName(), QStringLiteral("headerSawerButton"));

        QCOMPARE(w->main_tabs()->objectName(), QStringLiteral("mainTabWidget"));
        QStringList labels;
        for (int i = 0; i < w->main_tabs()->count(); ++i)
            labels << w->main_tabs()->tabText(i);
        // The order is as important as the labels, because the tests switch tabs by number: 0
        // Vandrel, 1 Loop, 2 Kompres, 3 CBR, 4 Antrian. Moving a tab means changing those indexes
        // too.
        QCOMPARE(labels, (QStringList{"Vandrel", "Loop", "📦 Kompres", "CONVERT TO CBR", "Antrian"}));
        QCOMPARE(w->sub_tabs()->objectName(), QStringLiteral("vandrelSubTabs"));
        QStringList sub_labels;
        for (int i = 0; i < w->sub_tabs()->count(); ++i) {
            sub_labels << w->sub_tabs()->tabText(i);
            auto *area = qobject_cast<QScrollArea *>(w->sub_tabs()->widget(i));
            // A resizable area stretches its page to the viewport, and without a horizontal bar
            // anything wider than the viewport could not be scrolled to by the user.
            QVERIFY(area && area->widgetResizable());
            QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QCOMPARE(sub_labels, (QStringList{"Video", "Audio", "Backsound"}));
        QCOMPARE(qobject_cast<QScrollArea *>(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)))->widget(), static_cast<QWidget *>(w->loop_page()));

        // The panel and the log are owned but never placed in a tab.
        QVERIFY(w->export_page()->isHidden());
        // isHidden() is asked instead of !isVisible(): the window has not been shown yet, so
        // isVisible() would be false for every child and prove nothing.
        QVERIFY(w->log_page()->isHidden());
        QCOMPARE(w->export_page()->output_folder_text(), QDir::toNativeSeparators(default_output_dir()));
        QVERIFY(QFileInfo(w->tools().temp_folder).isDir());
        // The window has only been constructed. Detection belongs to the first show, so there is
        // no status to report yet.
        QVERIFY(w->last_encoder_status().isEmpty());
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_VIDEO);
        QVERIFY(w->job_manager());
        QVERIFY(!w->job_manager()->job(JobKind::Export) && !w->job_manager()->job(JobKind::Cbr) && !w->job_manager()->job(JobKind::Compress));

        const QString log = w->log_page()->text();
        // The whole log is compared, so one more line written during construction makes this fail,
        // as does a change in the order of the two tools.
        QCOMPARE(log, QStringLiteral("FFmpeg terdeteksi: ") + w->tools().ffmpeg + "\nFFprobe terdeteksi: " +
                          w->tools().ffprobe);
        QCOMPARE(w->minimumSize(), QSize(620, 400));
    }

    // The frame holds the header, the tabs and the Export button, in that order, with the names
    // the theme styles them by; the pages not on screen at start are built into their tabs when
    // first shown, the list pages inside scroll areas. That nothing of it is cut at 1024 x 600
    // is measured in tst_window_layout.
    void frame_holds_header_tabs_and_export_button()
    {
        auto w = make_window();
        auto *central_layout = qobject_cast<QVBoxLayout *>(w->centralWidget()->layout());
        QVERIFY(central_layout);
        QCOMPARE(central_layout->count(), 3);
        QCOMPARE(central_layout->itemAt(0)->widget(), static_cast<QWidget *>(w->findChild<QFrame *>(QStringLiteral("appHeader"))));
        QCOMPARE(central_layout->itemAt(1)->widget(), static_cast<QWidget *>(w->main_tabs()));
        // The third entry is a nested layout, so it is read with layout(); widget() would give
        // null for it. The button is expected at index 1 there, and an item inserted before it
        // would shift that.
        auto *bottom = qobject_cast<QHBoxLayout *>(central_layout->itemAt(2)->layout());
        QVERIFY(bottom);
        QCOMPARE(bottom->itemAt(1)->widget(), static_cast<QWidget *>(w->start_button()));
        QCOMPARE(w->start_button()->objectName(), QStringLiteral("primaryExportButton"));

        // Header: titles, the support button, the aside.
        QPushButton *sawer = w->findChild<QPushButton *>(QStringLiteral("headerSawerButton"));
        QVERIFY(sawer);
        QCOMPARE(sawer->text(), QStringLiteral("Sawer"));
        QCOMPARE(sawer->toolTip(), QStringLiteral("Sawer uang kopi \u2014 scan QRIS"));
        auto *aside = w->findChild<QLabel *>(QStringLiteral("appHeaderAside"));
        QVERIFY(aside);
        // The format is set explicitly. With Qt::AutoText Qt would guess from the content whether
        // to read the text as markup.
        QCOMPARE(aside->textFormat(), Qt::RichText);

        // Tabs: the compress and CBR pages are placed as they are, the others scroll.
        QVERIFY(w->sub_tabs()->tabBar()->expanding());
        QCOMPARE(w->sub_tabs()->tabBar()->elideMode(), Qt::ElideNone);
        // Built only when first needed, straight into their tabs (not inside a scroll area).
        QVERIFY(!w->main_tabs()->widget(2)->findChild<TabCompress *>());
        QVERIFY(!w->main_tabs()->widget(3)->findChild<TabCbr *>());
        QVERIFY(!w->main_tabs()->widget(4)->findChild<TabQueue *>());
        QCOMPARE(w->compress_page()->parentWidget(), w->main_tabs()->widget(2));
        QCOMPARE(w->cbr_page()->parentWidget(), w->main_tabs()->widget(3));
        // The queue page takes the other route: selecting its tab builds it, and queue_page() must
        // then return a page sitting in that same tab.
        w->main_tabs()->setCurrentIndex(4);
        QVERIFY(w->main_tabs()->widget(4)->findChild<TabQueue *>());
        QCOMPARE(w->queue_page()->parentWidget(), w->main_tabs()->widget(4));
        w->main_tabs()->setCurrentIndex(0);
        QVERIFY(w->main_tabs()->widget(0)->isAncestorOf(w->sub_tabs()));
        const QList<QWidget *> pages{w->video_page(), w->audio_page(), w->backsound_page(), w->loop_page()};
        for (QWidget *page : pages) {
            // A scroll area puts its page inside a viewport widget, hence two steps up: page,
            // viewport, area.
            auto *area = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
            QVERIFY(area);
            QCOMPARE(area->widget(), page);
            QCOMPARE(area->objectName(), QStringLiteral("vandrelScrollArea"));
        }

        // The log page: hidden, ready, empty but for the tools found.
        QCOMPARE(w->log_page()->status_text(), QStringLiteral("Status: Siap"));
        QCOMPARE(w->log_page()->progress_value(), 0);
    }

    // The rows with a hidden button leave the text empty because it is not compared for them. The
    // last row returns to tab 0, where the window starts.
    void export_button_follows_tab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::newRow("Loop") << 1 << true << "Export Loop";
        QTest::newRow("Kompres") << 2 << false << "";
        QTest::newRow("CBR") << 3 << false << "";
        QTest::newRow("back to Vandrel") << 0 << true << "Export";
    }

    void export_button_follows_tab()
    {
        QFETCH(int, tab);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        auto w = make_window();
        // This has to come before show(), which is what would otherwise start the detection.
        w->set_encoder_status(default_encoder_status()); // no detection needed here
        w->show();
        QCOMPARE(w->start_button()->text(), QStringLiteral("Export"));
        QVERIFY(w->start_button()->isVisible());
        const int width = w->start_button()->width();
        QVERIFY(width >= 220 && width <= 320);
        // Equal minimum and maximum mean a fixed width, so the longer "Export Loop" does not make
        // the button jump. The last check of this test confirms it for every row, hidden button
        // included.
        QCOMPARE(w->start_button()->minimumWidth(), w->start_button()->maximumWidth());

        // Pass through another tab first so that a change really happens.
        w->main_tabs()->setCurrentIndex(tab == 2 ? 3 : 2);
        // For row 0 the detour is essential: tab 0 is already current in a new window, and
        // selecting it again would emit no change signal. It goes 0, 2, 0; the Kompres row goes 0,
        // 3, 2.
        w->main_tabs()->setCurrentIndex(tab);
        QCOMPARE(w->start_button()->isVisible(), visible);
        if (visible)
            QCOMPARE(w->start_button()->text(), text);
        QCOMPARE(w->start_button()->width(), width);
    }

    void close_question_keeps_window_on_no_and_closes_on_yes()
    {
        auto w = make_window();
        w->set_encoder_status(default_encoder_status());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        SeenBox seen;
        // The answer is arranged first because the question is modal: close() does not return
        // until the box has been dismissed.
        answer_next_message_box(QMessageBox::No, &seen);
        // QWidget::close() returns false when the close event was ignored, which is how a "No"
        // reaches the caller.
        QVERIFY(!w->close());
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Tutup aplikasi"));
        QCOMPARE(seen.text, QStringLiteral("Yakin ingin menutup Vandrel Pro V4?"));
        // With "No" as the default, pressing Enter by reflex keeps the window open.
        QCOMPARE(seen.default_button, QMessageBox::No);
        QVERIFY(w->isVisible());

        // A second record starts its count at zero, so the 1 expected below belongs to this box
        // alone.
        SeenBox again;
        answer_next_message_box(QMessageBox::Yes, &again);
        QVERIFY(w->close());
        QCOMPARE(again.count, 1);
        QVERIFY(!w->isVisible());
    }

    void missing_tools_are_reported_and_window_still_opens()
    {
        QTemporaryDir nowhere;
        SeenBox seen;
        answer_next_message_box(QMessageBox::Ok, &seen);
        // The warning appears inside the constructor, so the answer above must already be waiting.
        // The window is still usable once the box has been dismissed.
        MainWindow w(roots_in(nowhere.path(), false));
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("FFmpeg Tidak Ditemukan"));
        QCOMPARE(seen.text,
                 QStringLiteral("File ffmpeg.exe atau ffprobe.exe tidak ditemukan. Pastikan ada di folder aplikasi."));
        QCOMPARE(w.log_page()->text(), QStringLiteral("FFmpeg tidak terdeteksi."));
        // A missing ffmpeg still has a path, the place in the application folder where it was
        // expected, so a non-empty path does not mean the tool exists. A missing ffplay is
        // reported by an empty path instead.
        QVERIFY(!QFileInfo::exists(w.tools().ffmpeg));
        QCOMPARE(QFileInfo(w.tools().ffmpeg).absolutePath(), QDir(nowhere.path()).absolutePath());
        QVERIFY(w.tools().ffplay.isEmpty());

        // Without ffmpeg no detection starts at the first show.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!(w.encoder_detection() != MainWindow::Detection::NotStarted));
        // Runs the event loop a little longer, so that a detection queued by the show would have
        // its chance to start.
        QTest::qWait(50);
        QVERIFY(w.last_encoder_status().isEmpty());
    }

    void first_show_places_window_and_detects_once()
    {
        auto w = make_window();
        QVERIFY(!w->initial_window_placed());
        w->show();
        QVERIFY(w->initial_window_placed());
        // The offscreen screen is 800 x 600, a small one: with margins the window would be
        // 720 x 516, so it takes the whole work area instead (on a large screen it keeps
        // 920 x 560, see the window metrics' own tests).
        const QRect area = w->screen()->availableGeometry();
        // The expectations below hold for this screen size only, so another platform plugin or
        // screen stops the test here with a clear message.
        QCOMPARE(area.size(), QSize(800, 600));
        QVERIFY(w->windowState().testFlag(Qt::WindowMaximized));
        // The window system may apply the maximised geometry only after some events, so this polls
        // instead of comparing once.
        QTRY_COMPARE(w->frameGeometry(), area);
        QVERIFY(w->startup_prompts()->sawer_shown());

        // The detection result lands in the export panel (test encodes may take a while).
        QTRY_VERIFY_WITH_TIMEOUT(!w->last_encoder_status().isEmpty(), 60000);
        // The field has room for the short form only; the full line is kept in the tooltip. Both
        // are derived from the same status.
        const QLineEdit *status = ExportControls(*w->export_page()).encoder_info;
        QCOMPARE(status->text(), format_encoder_status_short(w->last_encoder_status()));
        QCOMPARE(status->toolTip(), format_encoder_status_line(w->last_encoder_status()));

        // A later show (restore after minimise) redoes none of the first-show work.
        w->setWindowState(Qt::WindowNoState);
        // This size differs from the maximised 800 x 600 and lies above the 620 x 400 minimum, so
        // it survives the hide and show only if the window is not placed a second time.
        w->resize(700, 450);
        w->hide();
        w->show();
        QCOMPARE(w->size(), QSize(700, 450));
        QVERIFY(!(w->encoder_detection() == MainWindow::Detection::Running));
        w->hide();
    }

    // The pages not on screen at start are built when their tab is first shown (or a caller asks
    // for them), with the lists and the state the window already holds.
    void pages_are_built_when_first_shown()
    {
        auto w = make_window();
        w->startup_prompts()->skip_sawer();
        AudioItem song;
        song.path = QStringLiteral("/m/lagu.mp3");
        song.name = QStringLiteral("lagu.mp3");
        song.duration = 61;
        // The lists are filled before their pages exist, so no page can have seen the change; it
        // has to read the list when it is built. The same song is put in twice and must give two
        // rows.
        w->lists().audio.set({song, song});
        LoopMediaItem clip;
        clip.path = QStringLiteral("/m/klip.mp4");
        clip.name = QStringLiteral("klip.mp4");
        clip.duration = 30;
        w->lists().loop.set({clip});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->findChild<TabVideo *>());
        QVERIFY(!w->findChild<TabAudio *>());
        QVERIFY(!w->findChild<TabBacksound *>());
        QVERIFY(!w->findChild<TabLoop *>());
        QVERIFY(!w->findChild<TabExport *>());
        // The loop mode is asked of the window at a moment when no Loop page has been built.
        QCOMPARE(w->current_loop_mode(), LoopMode::Video);

        w->sub_tabs()->setCurrentIndex(1);
        // The page must exist as soon as the tab change returns, so it is looked up without
        // waiting. Only its becoming visible is polled for.
        auto *audio = w->findChild<TabAudio *>();
        QVERIFY(audio);
        QTRY_VERIFY(audio->isVisible());
        QCOMPARE(ui_test::list_of(audio)->rowCount(), 2);
        QCOMPARE(ui_test::list_of(audio)->item(1, 1)->text(), QStringLiteral("lagu.mp3"));
        QVERIFY(ui_test::add_button_of(audio)->isEnabled());
        QVERIFY(!w->findChild<TabBacksound *>());

        w->main_tabs()->setCurrentIndex(1);
        auto *loop = w->findChild<TabLoop *>();
        QVERIFY(loop);
        QTRY_VERIFY(loop->isVisible());
        QCOMPARE(ui_test::list_of(loop)->rowCount(), 1);
        QCOMPARE(loop->current_loop_mode(), LoopMode::Video);
        QCOMPARE(w->start_button()->text(), QStringLiteral("Export Loop"));

        // Asked for before any tab shows it: built, same object afterwards.
        TabBacksound *music = w->backsound_page();
        // A second request must not build a second page. Opening its tab afterwards has to show
        // this very object, which is why its pointer is kept.
        QCOMPARE(w->backsound_page(), music);
        w->main_tabs()->setCurrentIndex(0);
        w->sub_tabs()->setCurrentIndex(2);
        QTRY_VERIFY(music->isVisible());
    }

    void log_page_keeps_plain_lines_and_clears()
    {
        TabLog log;
        QCOMPARE(log.status_text(), QStringLiteral("Status: Siap"));
        // The user reads the log; nothing typed into it could be told from what the jobs said.
        const auto *text = log.findChild<QPlainTextEdit *>();
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        // The log is plain text: tags must come back as typed and not turn into formatting.
        log.append_log(QStringLiteral("[Loop] <b>bukan</b> markup"));
        log.append_log(QStringLiteral("baris 1\nbaris 2"));
        // Each append starts a new line, and a line break inside one message is kept as it is.
        QCOMPARE(log.text(), QStringLiteral("[Loop] <b>bukan</b> markup\nbaris 1\nbaris 2"));
        log.show_progress(57, QStringLiteral("Tahap 1/1"));
        QCOMPARE(log.progress_value(), 57);
        QCOMPARE(log.status_text(), QStringLiteral("Status: Tahap 1/1"));
        log.clear_log();
        QVERIFY(log.text().isEmpty());
        QCOMPARE(log.progress_value(), 0);
        QCOMPARE(log.status_text(), QStringLiteral("Status: Siap"));
        // The first line after clearing must not be preceded by an empty one left from before.
        log.append_log(QStringLiteral("baru"));
        QCOMPARE(log.text(), QStringLiteral("baru"));
    }

    // A long job's flood of lines keeps only the newest 20,000.
    void log_page_keeps_the_newest_lines()
    {
        TabLog log;
        for (int i = 1; i <= 20005; ++i)
            log.append_log(QString::number(i));
        const QStringList lines = log.text().split('\n');
        // 20005 lines less the 20000 kept drops the five oldest, so 6 is now first. A trailing
        // line break in the text would show here as 20001 entries.
        QCOMPARE(lines.size(), 20000);
        QCOMPARE(lines.first(), QStringLiteral("6"));
        QCOMPARE(lines.last(), QStringLiteral("20005"));
    }

    // All four rows agree with (width - 36) / 3, rounded down and held between 80 and 200: 636
    // gives 200, 400 gives 364 / 3 = 121, and 200 gives 54, which is raised to 80.
    void sub_tab_width_shares_window_width_data()
    {
        QTest::addColumn<int>("window_width");
        QTest::addColumn<int>("tab_width");
        QTest::newRow("wide window caps at 200") << 920 << 200;
        QTest::newRow("636 is just enough for 200") << 636 << 200;
        QTest::newRow("narrow window shares the budget") << 400 << 121;
        QTest::newRow("tiny window keeps 80") << 200 << 80;
    }

    void sub_tab_width_shares_window_width()
    {
        QFETCH(int, window_width);
        QFETCH(int, tab_width);
        // tabSizeHint() is protected in QTabBar; the using declarations inherit the constructors
        // and make the hint callable from the test.
        struct Probe : VandrelSubTabBar {
            using VandrelSubTabBar::VandrelSubTabBar;
            using VandrelSubTabBar::tabSizeHint;
        };
        QWidget top;
        // The parent is never shown. Resizing it is enough, because the hint depends on its width.
        top.resize(window_width, 300);
        Probe bar(&top);
        for (const char *label : {"Video", "Audio", "Backsound"})
            bar.addTab(QString::fromLatin1(label));
        const QSize hint = bar.tabSizeHint(0);
        QCOMPARE(hint.width(), tab_width);
        // The height depends on the font, so a range is checked and not one number.
        QVERIFY(hint.height() >= 22 && hint.height() <= 30);
    }

    void sub_tab_widget_installs_the_sub_tab_bar()
    {
        VandrelTabWidget tabs;
        QVERIFY(qobject_cast<VandrelSubTabBar *>(tabs.tabBar()));
    }

    void drop_shadow_keeps_an_existing_effect()
    {
        QWidget plain;
        apply_drop_shadow(&plain);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(plain.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->blurRadius(), 18.0);
        QCOMPARE(shadow->offset(), QPointF(0, 6));
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 82));
        // A widget owns one graphics effect and deletes the old one when another is set. The
        // unchanged pointer shows that the second call, despite its different values, left the
        // first shadow in place.
        apply_drop_shadow(&plain, 4.0, 1.0, 10);
        QCOMPARE(plain.graphicsEffect(), static_cast<QGraphicsEffect *>(shadow));
    }

    // "Deteksi…" says that it works while the tests run, then what it found.
    void detection_shows_that_it_runs_and_what_it_found()
    {
        auto w = make_window();
        QTemporaryDir dir;
        WindowTools tools = w->tools();
        // The fake answers "-encoders" after 0.3 s, long enough to see the busy state, and lists
        // libx264 and h264_qsv. Any other call exits with 1, so a test encode fails. The CPU
        // encoder still ends up as available, so that verdict does not hang on a successful
        // encode.
        tools.ffmpeg = test_media::write_script(
            dir.path(), "ffmpeg",
            "if [ \"$2\" = \"-encoders\" ]; then sleep 0.3; printf 'Encoders:\\n V....D libx264\\n V....D h264_qsv\\n'; "
            "exit 0; fi\nexit 1\n");
        // The tools must be swapped before the click. The window is never shown here, so no
        // automatic detection with the real ffmpeg gets in the way.
        w->set_tools(tools);
        // A forced choice made before the detection; the detection rules it out.
        const ExportControls form(*w->export_page());
        form.mode_proses->setCurrentIndex(1);
        form.cmb_encoder_pref->setCurrentIndex(2);   // "Paksa Intel QuickSync (QSV)"
        form.btn_detect_encoder->click();
        // The click returns while the detection is still running, so the busy texts can be checked
        // at once. The disabled button prevents a second run, and its being enabled again marks
        // the end.
        QCOMPARE(form.btn_detect_encoder->text(), QStringLiteral("Mendeteksi\u2026"));
        QVERIFY(!form.btn_detect_encoder->isEnabled());
        QCOMPARE(form.encoder_info->text(), QStringLiteral("Mendeteksi encoder\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(form.btn_detect_encoder->isEnabled(), 20000);
        QCOMPARE(form.btn_detect_encoder->text(), QStringLiteral("Deteksi\u2026"));
        QCOMPARE(form.encoder_info->text(),
                 QStringLiteral("Tersedia: CPU \u2014 tidak tersedia: NVENC, QSV, AMF"));
        QCOMPARE(form.encoder_info->toolTip(),
                 QStringLiteral("NVIDIA NVENC tidak tersedia | Intel QSV tidak tersedia | AMD AMF tidak tersedia | "
                                "libx264 (CPU) tersedia"));
        // The listed QSV failed its test encode, the others were never listed.
        QCOMPARE(w->export_page()->encoder_preference(), QStringLiteral("auto"));
        QStringList entries;
        for (int i = 0; i < form.cmb_encoder_pref->count(); ++i) {
            const QModelIndex index = form.cmb_encoder_pref->model()->index(i, 0);
            // Each entry is reduced to "on" or the reason in its tooltip, so one list comparison
            // covers both which choices are disabled and why.
            entries << (index.flags().testFlag(Qt::ItemIsEnabled) ? QStringLiteral("on") : index.data(Qt::ToolTipRole).toString());
        }
        QCOMPARE(entries,
                 (QStringList{"on",
                              "NVIDIA NVENC tidak tersedia: tidak ada di FFmpeg ini. Tekan \u201cDeteksi\u2026\u201d untuk "
                              "memeriksa lagi.",
                              "Intel QSV tidak tersedia: uji encode gagal (driver atau kartu grafis tidak mendukung). "
                              "Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi.",
                              "AMD AMF tidak tersedia: tidak ada di FFmpeg ini. Tekan \u201cDeteksi\u2026\u201d untuk "
                              "memeriksa lagi.",
                              "on"}));
        // The choice made earlier was dropped in favour of automatic, and the hint has to tell the
        // user so.
        QVERIFY(form.lbl_encoder_hint->text().contains(QStringLiteral("Intel QSV tidak dipakai")));
        QVERIFY(form.lbl_encoder_found->text().contains(QStringLiteral("Tersedia: <b>CPU</b>")));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
