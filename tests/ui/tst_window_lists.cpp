/*
 * Drives a real main window through the work of its video, audio, backsound and loop lists, and
 * checks table rows, list models, log lines and message boxes against one another. Tests that add
 * files replace the file chooser with a lambda, click an add button and spin the event loop until
 * list_busy() turns false; tests of reordering and keys put made-up items straight into the
 * models, so nothing is probed. An answer to a message box, or a timer that closes a dialog, is
 * set up before the action that opens it, because the checks follow without a wait or the dialog
 * holds up the caller. The tests share one temporary directory, and without ffprobe the whole
 * class is skipped.
 */
#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QMimeData>
#include <QRadioButton>

#include "core/media/media_models.h"
#include "test_media.h"
#include "ui/dialogs/audio_preview_dialog.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/window/main_window.h"
#include "ui/widgets/reading_banner.h"
#include "ui/widgets/reorderable_table.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/video_page.h"
#include "ui/widgets/window_metrics.h"
#include "ui_helpers.h"

// The window's video and audio lists through the real window, with real probing.
namespace {

// The label beside a volume slider: the only one on the page that shows a percentage.
QLabel *percent_label(const QWidget *page)
{
    // The search goes through nested children and goes by the text at this moment, so the same
    // call finds the label again after the slider has changed it from "25%" to "150%".
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text().endsWith(QLatin1Char('%')))
            return label;
    // Callers use the result without a null check, so the helper is meant for pages that do show a
    // percentage.
    return nullptr;
}

QCheckBox *music_switch(const QWidget *page)
{
    return ui_test::control_labelled<QCheckBox>(page, QStringLiteral("Aktifkan Backsound"));
}

// Splits the log into whole lines without the empty ones. A contains() on the result therefore
// compares complete lines: "Ditambah 3 video." does not match a line with other text around it.
QStringList log_lines(const MainWindow &w)
{
    return w.log_page()->text().split('\n', Qt::SkipEmptyParts);
}

// Joins the number cell and the name cell of each row, so one comparison covers row count, order,
// numbering and names. A table with the rows 1/A.mp4 and 2/B.mp4 gives "1:A.mp4", "2:B.mp4". Both
// cells must hold an item, since item() returns null for an empty cell.
QStringList names_in(const QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, 0)->text() + ":" + table->item(r, 1)->text();
    return out;
}

// Makes one item per letter for any list type that has path, name and duration: "AB" gives
// /m/A.mp4 and /m/B.mp4. The paths need not exist, because the items are set on a model directly
// and skip the probing. Audio items get the .mp4 ending too, which is why it turns up in the audio
// tables below.
template <typename Item>
QList<Item> named(const QString &letters)
{
    QList<Item> out;
    for (const QChar c : letters) {
        Item item;
        item.path = QStringLiteral("/m/") + c + ".mp4";
        item.name = QString(c) + ".mp4";
        item.duration = 61;
        out << item;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name. The tests keep no window between them; what they share is m_dir,
// which lives as long as this object and removes its folder at the end.
class TestWindowLists : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives the caller a window of its own, destroyed when the test returns, also when a failed
    // check returns early. The roots lie under m_dir, so windows of different tests work on the
    // same folder, one after another.
    std::unique_ptr<MainWindow> make_window()
    {
        auto w = std::make_unique<MainWindow>(ui_test::roots_in(m_dir.path(), true));
        return w;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class. The tests that add files need real probe
        // results, so a machine without ffprobe reports a skip instead of a row of timeouts.
        if (test_media::ffprobe_path().isEmpty())
            QSKIP("ffprobe is not on PATH");
        QVERIFY(m_dir.isValid());
    }

    // Three clips: the busy message, the add buttons off while probing, then the rows
    // numbered on from what is there, in the order they were picked.
    void adding_clips_probes_them_in_the_background()
    {
        auto w = make_window();
        QStringList asked;
        const QStringList picked{test_media::clip_with_sound(), test_media::clip_silent(), test_media::portrait_clip()};
        // Stands in for the file dialog: it records the title and filter the page asks for and
        // hands back the prepared paths, so no dialog waits for a user.
        w->set_file_chooser([&](const QString &title, const QString &filter) {
            asked << title << filter;
            return picked;
        });
        // One row is there before the batch, so the new rows have to be numbered from 2 and land
        // at model indexes 1 to 3.
        w->lists().video.set(named<VideoItem>("A"));

        ui_test::add_button_of(w->video_page())->click();
        QCOMPARE(asked, QStringList({"Pilih Video", "Video (*.mp4 *.mkv *.mov *.avi *.webm)"}));
        // Nothing has run the event loop since the click, so this sees the state the click itself
        // left: the batch has begun and its end has not been handled yet. The checks down to the
        // wait depend on that.
        QVERIFY(w->list_busy());
        // The four pages share one busy state, so a batch for the video list also has to turn off
        // the add buttons of the other three.
        for (QPushButton *b : {ui_test::add_button_of(w->video_page()), ui_test::add_button_of(w->audio_page()), ui_test::add_button_of(w->backsound_page()),
                               ui_test::add_button_of(w->loop_page())})
            QVERIFY(!b->isEnabled());
        // overrideCursor() returns null when no override is set, so the pointer itself tells
        // whether the wait cursor is up. The same call after the wait shows that the cursor was
        // restored.
        QVERIFY(QApplication::overrideCursor());
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QVERIFY(ui_test::add_button_of(w->video_page())->isEnabled());
        QVERIFY(!QApplication::overrideCursor());

        QCOMPARE(w->lists().video.items().size(), 4);
        // Model index 0 is the "A" item set above, hence the offset of one: picked.at(0) is at
        // index 1 and picked.at(2), the portrait clip, at index 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->lists().video.items().at(i + 1).path, picked.at(i));
        QCOMPARE(w->lists().video.items().at(3).resolution, QStringLiteral("1080x1920"));
        QCOMPARE(names_in(ui_test::list_of(w->video_page())),
                 QStringList({"1:A.mp4", "2:clip_sound_320x240.mp4", "3:clip_silent_320x240.mp4",
                              "4:clip_portrait_1080x1920.mp4"}));
        QCOMPARE(ui_test::list_of(w->video_page())->item(1, 2)->text(), QStringLiteral("00:00:02"));
        QCOMPARE(ui_test::list_of(w->video_page())->item(1, 3)->text(), QStringLiteral("Preview"));
        const QStringList log = log_lines(*w);
        QVERIFY2(log.contains(QStringLiteral("Membaca 3 video\u2026")), qPrintable(log.join('\n')));
        QVERIFY2(log.contains(QStringLiteral("Ditambah 3 video.")), qPrintable(log.join('\n')));
    }

    // A long batch grows the list while it is read, with "Membaca file… k/n" under the rows
    // read so far; Export meanwhile says that files are still being read instead of "Minimal
    // harus ada 1 video." or exporting part of the batch. The strip goes when all are listed.
    void a_long_batch_shows_its_reading_and_holds_export()
    {
        auto w = make_window();
        // isVisible() is true only when the parents are shown as well, so the banner checks below
        // need a shown window.
        w->show();
        // The same clip forty times gives a batch long enough to be looked at half way. It also
        // pins down that equal paths are not merged, as 40 rows are expected at the end.
        const QStringList picked = QVector<QString>(40, test_media::clip_with_sound()).toList();
        w->set_file_chooser([&](const QString &, const QString &) { return picked; });
        ui_test::add_button_of(w->video_page())->click();
        ReadingBanner *banner = ReadingBanner::find(ui_test::list_of(w->video_page()));
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Membaca file\u2026 0/40"));

        // Waits just for the first rows, not for the end of the batch. The next check then makes
        // sure that reading still goes on, so that a very fast machine fails with a clear message
        // and not with a puzzling row count.
        QTRY_VERIFY_WITH_TIMEOUT(!w->lists().video.items().isEmpty(), 30000);
        QVERIFY2(w->list_busy(), "the batch was read before the test could look at it");
        // The row count is taken once and compared with the banner without returning to the event
        // loop in between. No further file can be listed between the two, so with 7 rows the text
        // has to be "7/40" exactly.
        const int rows = ui_test::list_of(w->video_page())->rowCount();
        QVERIFY(rows > 0 && rows < 40);
        QCOMPARE(banner->text(), QStringLiteral("Membaca file\u2026 %1/40").arg(rows));
        QVERIFY(banner->isVisible());

        ui_test::SeenBox seen;
        // Set up before the click, because the count is checked straight after it with no wait:
        // the box has to open and be answered inside click().
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        w->start_button()->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Export"));
        QCOMPARE(seen.text, QStringLiteral("Masih membaca file\u2026"));
        // The dialog may not have been created yet, or may exist hidden; both mean that the export
        // did not start.
        QVERIFY(!w->export_dialog() || !w->export_dialog()->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 60000);
        QCOMPARE(ui_test::list_of(w->video_page())->rowCount(), 40);
        QVERIFY(!banner->isVisible());
        QVERIFY(log_lines(*w).contains(QStringLiteral("Ditambah 40 video.")));
    }

    // Files that cannot give a picture are refused when they are added, all named in one box;
    // the rest of the batch is added.
    void files_without_a_picture_are_refused_when_added()
    {
        auto w = make_window();
        // Three of the four cannot give a picture, each for its own reason. The box names them by
        // reason and not in this order: the empty file first, then the text file, and the
        // sound-only file last although it was picked first.
        const QStringList picked{test_media::wav(), test_media::clip_with_sound(), test_media::zero_byte(),
                                 test_media::not_media()};
        w->set_file_chooser([&](const QString &, const QString &) { return picked; });
        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        ui_test::add_button_of(w->video_page())->click();
        // The box is answered while this wait runs the event loop. The count gets a wait of its
        // own below, since the end of the busy state and the box need not come in the same turn.
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QTRY_COMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("File dilewati"));
        // One line per reason, so an empty file and a text file are not mistaken for sound-only files.
        QCOMPARE(seen.text, "File kosong (0 byte): " + QFileInfo(picked[2]).fileName() + "\nBukan file media yang bisa dibaca: "
                                + QFileInfo(picked[3]).fileName() + "\nFile tidak berisi gambar video: "
                                + QFileInfo(picked[0]).fileName());
        QCOMPARE(names_in(ui_test::list_of(w->video_page())), QStringList({"1:clip_sound_320x240.mp4"}));
    }

    void adding_audio_and_a_cancelled_chooser()
    {
        auto w = make_window();
        const QStringList before = log_lines(*w);
        // An empty list is what a cancelled chooser returns. It must neither start a batch nor
        // write a log line, so the log is compared whole with the copy taken before.
        w->set_file_chooser([](const QString &, const QString &) { return QStringList(); });
        ui_test::add_button_of(w->audio_page())->click();
        QVERIFY(!w->list_busy());
        QCOMPARE(log_lines(*w), before);

        QString filter;
        w->set_file_chooser([&](const QString &, const QString &f) {
            filter = f;
            return QStringList{test_media::wav(), test_media::mp3_with_cover()};
        });
        ui_test::add_button_of(w->audio_page())->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QCOMPARE(filter, QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)"));
        QCOMPARE(names_in(ui_test::list_of(w->audio_page())), QStringList({"1:tone.wav", "2:song_with_cover.mp3"}));
        QVERIFY(log_lines(*w).contains(QStringLiteral("Ditambah 2 audio.")));
    }

    // A track or music file that could never play is refused when it is added, by name, before
    // anything probes it (a pipe would keep ffprobe waiting); the usable files of the same
    // choice are added.
    void bad_tracks_are_refused_when_added_data()
    {
        QTest::addColumn<bool>("music");
        QTest::newRow("audio") << false;
        QTest::newRow("backsound") << true;
    }
    // Runs once for the audio list and once for the backsound list. The refusals come in two
    // steps: a first box for what can be told from the file system, and a second one for what the
    // probe finds.
    void bad_tracks_are_refused_when_added()
    {
        QFETCH(bool, music);
        auto w = make_window();
        // The add button of this page is off while its music switch is off, and a click on a
        // disabled button does nothing.
        w->backsound_page()->set_music_enabled(true);
        QTemporaryDir dir;
        // A folder and a missing file that both end in .mp3 pass a check by extension, so they
        // reach the check of what the path really is.
        const QString folder = dir.filePath("folder.mp3");
        QVERIFY(QDir().mkpath(folder));
        QStringList chosen{test_media::wav(), folder, dir.filePath("hilang.mp3"), test_media::clip_silent()};
        QString kind = music ? QStringLiteral("File backsound") : QStringLiteral("File audio");
        QStringList expected{kind + " bukan file biasa: folder.mp3", kind + " tidak ditemukan: hilang.mp3"};
#ifndef Q_OS_WIN
        const QString pipe = dir.filePath("pipa.mp3");
        QCOMPARE(QProcess::execute("mkfifo", {pipe}), 0);
        // The pipe goes in at position 1, giving tone.wav, pipe, folder, missing file and silent
        // clip. The box lists refusals in the order of choice, so its line has to come before the
        // folder's, hence the prepend below.
        chosen.insert(1, pipe);
        expected.prepend(kind + " bukan file biasa: pipa.mp3");
#endif
        w->set_file_chooser([&](const QString &, const QString &) { return chosen; });
        // Two records keep the boxes apart. The second answer is set up after the first box has
        // been counted, so each record holds the text of one known box.
        ui_test::SeenBox first, second;
        ui_test::answer_next_message_box(QMessageBox::Ok, &first);
        if (music)
            ui_test::add_button_of(w->backsound_page())->click();
        else
            ui_test::add_button_of(w->audio_page())->click();
        QTRY_VERIFY_WITH_TIMEOUT(first.count == 1, 10000);
        QCOMPARE(first.title, music ? QStringLiteral("Gagal baca backsound") : QStringLiteral("Gagal baca audio"));
        QCOMPARE(first.text, expected.join('\n'));
        // The clip without sound is refused once it has been probed.
        ui_test::answer_next_message_box(QMessageBox::Ok, &second);
        QTRY_VERIFY_WITH_TIMEOUT(second.count == 1, 30000);
        QTRY_VERIFY(!w->list_busy());
        QCOMPARE(second.text, kind + " tidak berisi suara: " + QFileInfo(test_media::clip_silent()).fileName());
        QTableWidget *table = music ? ui_test::list_of(w->backsound_page()) : ui_test::list_of(w->audio_page());
        QCOMPARE(names_in(table), QStringList{"1:tone.wav"});
    }

    // A probe error drops the whole batch and says why in a box.
    void a_probe_error_drops_the_batch()
    {
        // The current tools are copied and put back with just ffprobe exchanged, which keeps the
        // other paths as the window set them.
        auto w = make_window();
        WindowTools tools = w->tools();
        // The script prints the same JSON whatever it is asked, and its duration "abc" cannot be
        // turned into a number. That makes the probe fail on its output and not on a missing
        // program, and the two made-up paths below need not exist.
        tools.ffprobe = test_media::write_script(m_dir.path(), "bad_ffprobe",
                                                 "echo '{\"format\": {\"duration\": \"abc\"}, \"streams\": []}'\n");
        w->set_tools(tools);
        w->set_file_chooser([](const QString &, const QString &) { return QStringList{"/m/a.mp4", "/m/b.mp4"}; });
        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        ui_test::add_button_of(w->video_page())->click();
        QTRY_VERIFY_WITH_TIMEOUT(seen.count == 1, 30000);
        QTRY_VERIFY(!w->list_busy());
        QCOMPARE(seen.title, QStringLiteral("Gagal baca video"));
        QVERIFY2(seen.text.contains("bukan angka"), qPrintable(seen.text));
        // Neither file may be left behind: the model and the table are checked apart, so a row
        // that stays in one of them is noticed.
        QVERIFY(w->lists().video.items().isEmpty());
        QCOMPARE(ui_test::list_of(w->video_page())->rowCount(), 0);
    }

    // The toolbar's buttons and menus, and a drag, through the window: the list changes and
    // the moved row stays current.
    void reordering_through_the_page()
    {
        auto w = make_window();
        w->lists().video.set(named<VideoItem>("ABCD"));
        TabVideo *page = w->video_page();

        // Row 2 is C. Moving it up swaps it with B and gives A C B D with row 1 current; moving it
        // down puts it back at row 2. The current row has to follow C, or the next command would
        // move another clip.
        ui_test::list_of(page)->setCurrentCell(2, 0);
        ui_test::control_labelled<QToolButton>(page, QStringLiteral("Naik"))->click();
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:A.mp4", "2:C.mp4", "3:B.mp4", "4:D.mp4"}));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 1);
        ui_test::action_labelled(page, QStringLiteral("Pindah ke bawah"))->trigger();
        QCOMPARE(ui_test::list_of(page)->currentRow(), 2);
        ui_test::action_labelled(page, QStringLiteral("Pindah paling atas"))->trigger();
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:C.mp4", "2:A.mp4", "3:B.mp4", "4:D.mp4"}));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 0);
        ui_test::control_labelled<QToolButton>(page, QStringLiteral("Naik"))->click();   // the first row cannot go higher
        QCOMPARE(ui_test::list_of(page)->currentRow(), 0);
        QCOMPARE(w->lists().video.items().first().name, QStringLiteral("C.mp4"));
        // From C A B D the first row goes to the end, which gives A B D C with row 3 current.
        ui_test::action_labelled(page, QStringLiteral("Pindah paling bawah"))->trigger();
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:A.mp4", "2:B.mp4", "3:D.mp4", "4:C.mp4"}));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 3);

        // Sends the signal of a finished row drag without mouse events. The second number is the
        // place to insert at, counted before the row is taken out, so with four rows 4 means after
        // the last one: A B D C becomes B D C A, and the moved A ends at row 3.
        emit page->row_dragged(0, 4);
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:B.mp4", "2:D.mp4", "3:C.mp4", "4:A.mp4"}));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 3);

        ui_test::list_of(page)->setCurrentCell(1, 0);
        ui_test::remove_button_of(page)->click();
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:B.mp4", "2:C.mp4", "3:A.mp4"}));
        // Cell -1, -1 leaves the table without a current cell, the state in which a removal has no
        // row to act on.
        ui_test::list_of(page)->setCurrentCell(-1, -1);
        ui_test::remove_button_of(page)->click();   // no current row: nothing
        QCOMPARE(w->lists().video.items().size(), 3);

        // The order after a shuffle is random and may even equal the old one. The names are
        // therefore sorted first, which checks that no clip was lost or doubled and leaves the
        // order open.
        page->findChild<QPushButton *>(QStringLiteral("vandrelToolButtonShuffle"))->click();
        QStringList sorted;
        for (const VideoItem &item : w->lists().video.items())
            sorted << item.name;
        sorted.sort();
        QCOMPARE(sorted, QStringList({"A.mp4", "B.mp4", "C.mp4"}));
        ui_test::clear_button_of(page)->click();
        QVERIFY(w->lists().video.items().isEmpty());
        QCOMPARE(ui_test::list_of(page)->rowCount(), 0);
    }

    // The lists' keys: Tab and Shift+Tab leave a table (Qt's own tab-key navigation would walk its
    // cells and never let go), Delete removes the current row, Enter previews it.
    void keys_of_the_file_tables()
    {
        auto w = make_window();
        w->resize(1024, 600);
        w->show();
        // Keyboard focus needs a window that is really on the screen; before that, hasFocus()
        // below would stay false.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->lists().audio.set(named<AudioItem>("ABC"));
        w->main_tabs()->setCurrentWidget(w->audio_page());
        QTableWidget *table = ui_test::list_of(w->audio_page());
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier),
                                                      Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            // The first turn has moved the focus out of the table, so it is put back before
            // Shift+Tab is tried.
            table->setFocus();
            table->setCurrentCell(0, 0);
            QTRY_VERIFY(table->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget *focused = QApplication::focusWidget();
            // Checks that the focus exists and has left both the table and its children, such as a
            // cell editor or the viewport. The null test comes first because isAncestorOf() and
            // the message use the pointer.
            QVERIFY2(focused && focused != table && !table->isAncestorOf(focused),
                     focused ? focused->metaObject()->className() : "nothing");
            // The control that took the focus from the keyboard is marked.
            QCOMPARE(FocusRing::target(), focused);
        }
        // A click gives focus without a mark.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!FocusRing::target());

        table->setFocus();
        // Row 1 is B. After its removal C moves up and is renumbered to 2, so the later Enter on
        // row 1 has to preview C and not B.
        table->setCurrentCell(1, 1);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(names_in(table), QStringList({"1:A.mp4", "2:C.mp4"}));

        // Enter opens the preview of the current row; closed here as it shows.
        QString previewed;
        QTimer close_preview;
        // Looks through the open windows every 20 ms for a visible preview, notes its path and
        // rejects it. The timer has to run before the Enter key is sent, because the path is
        // compared straight after keyClick() and the dialog must have opened and closed by then.
        connect(&close_preview, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dlg = qobject_cast<AudioPreviewDialog *>(top); dlg && dlg->isVisible()) {
                    previewed = dlg->media_path();
                    dlg->reject();
                }
        });
        close_preview.start(20);
        table->setCurrentCell(1, 1);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(previewed, QStringLiteral("/m/C.mp4"));
        close_preview.stop();
    }

    // The loop cycle's order from the keyboard alone: Tab goes from the list's buttons on to
    // "Naik" and "Turun", Space moves the current file one place, and Alt+Down opens the
    // button's menu, whose "Pindah paling bawah" is chosen with the arrow keys.
    void the_loop_list_reorders_from_the_keyboard()
    {
        auto w = make_window();
        w->resize(1024, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The loop page sits in a scroll area on the second main tab. A widget on a hidden tab
        // cannot take the keyboard focus, so its tab is brought to the front first.
        w->main_tabs()->setCurrentWidget(qobject_cast<QScrollArea *>(w->main_tabs()->widget(1)));
        w->lists().loop.set(named<LoopMediaItem>("ABCD"));
        TabLoop *page = w->loop_page();
        // Shortens the loop order to the first letters, so A.mp4, C.mp4, B.mp4, D.mp4 reads
        // "ACBD". It reads the model and not the table, where the names carry a prefix such as
        // "[Video]".
        const auto loop_names = [&w] {
            QString out;
            for (const LoopMediaItem &item : w->lists().loop.items())
                out += item.name.left(1);
            return out;
        };

        ui_test::list_of(page)->setCurrentCell(2, 0);
        // Starts at the last of the list's buttons, so a single Tab has to reach "Naik". Focus is
        // given with the Tab reason, as it would be from the keyboard.
        ui_test::clear_button_of(page)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui_test::clear_button_of(page), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Naik"))));
        // C goes from row 2 to row 1, which turns ABCD into ACBD. Space on "Turun" then undoes it,
        // so the menu part starts from ABCD with C current at row 2.
        QTest::keyClick(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Naik")), Qt::Key_Space);
        QCOMPARE(loop_names(), QStringLiteral("ACBD"));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 1);
        QTest::keyClick(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Naik")), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Turun"))));
        QTest::keyClick(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Turun")), Qt::Key_Space);
        QCOMPARE(loop_names(), QStringLiteral("ABCD"));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 2);

        // What a menu offers is read as it opens, not by a timer that looks for the popup later:
        // on a busy machine the popup had already closed again once (an activation change).
        QStringList offered;
        // The menu is the context object of the connection, so the connection ends with the menu.
        // The lambda writes into offered by reference, which works while this test function is
        // running.
        const auto record_offer = [&offered](QMenu *menu) {
            return connect(menu, &QMenu::aboutToShow, menu, [&offered, menu] {
                for (QAction *action : menu->actions())
                    offered << action->text();
            });
        };
        record_offer(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Turun"))->menu());
        QTimer choose;
        connect(&choose, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // The popup may not be open at the first tick; the timer then just tries again 20 ms
            // later.
            if (!menu)
                return;
            // Stopped before the keys are sent, so that a further tick cannot send them a second
            // time while the menu handles them.
            choose.stop();
            // The first Down marks "Pindah ke bawah", the second "Pindah paling bawah", and Return
            // chooses it. C then goes from row 2 to the end: ABCD becomes ABDC with row 3 current.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        choose.start(20);
        // The results are compared straight after this key, so the menu has to open, be answered
        // by the timer and close before keyClick() returns. That is why the timer is started
        // first.
        QTest::keyClick(ui_test::control_labelled<QToolButton>(page, QStringLiteral("Turun")), Qt::Key_Down, Qt::AltModifier);
        choose.stop();
        QCOMPARE(offered, QStringList({QStringLiteral("Pindah ke bawah"), QStringLiteral("Pindah paling bawah")}));
        QCOMPARE(loop_names(), QStringLiteral("ABDC"));
        QCOMPARE(ui_test::list_of(page)->currentRow(), 3);
        // The same keys on the video page's button, whose menu is the same kind.
        offered.clear();
        w->main_tabs()->setCurrentIndex(0);
        QMenu *video_menu = ui_test::control_labelled<QToolButton>(w->video_page(), QStringLiteral("Naik"))->menu();
        record_offer(video_menu);
        // Nothing is chosen from this menu; it is closed after 20 ms so that it does not hold up
        // the test. The call is queued before the key that opens the menu, for the same reason as
        // the timer above.
        QTimer::singleShot(20, video_menu, &QMenu::close);
        ui_test::control_labelled<QToolButton>(w->video_page(), QStringLiteral("Naik"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui_test::control_labelled<QToolButton>(w->video_page(), QStringLiteral("Naik")), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(offered, QStringList({QStringLiteral("Pindah ke atas"), QStringLiteral("Pindah paling atas")}));
    }

    // The audio list is its own list: the same operations do not touch the clips.
    void the_audio_list_is_separate()
    {
        auto w = make_window();
        w->lists().video.set(named<VideoItem>("XY"));
        w->lists().audio.set(named<AudioItem>("ABC"));
        // Makes A the current row, so the move to the bottom gives B C A, while the video table
        // must still read X Y.
        ui_test::list_of(w->audio_page())->setCurrentCell(0, 0);
        ui_test::action_labelled(w->audio_page(), QStringLiteral("Pindah paling bawah"))->trigger();
        QCOMPARE(names_in(ui_test::list_of(w->audio_page())), QStringList({"1:B.mp4", "2:C.mp4", "3:A.mp4"}));
        QCOMPARE(names_in(ui_test::list_of(w->video_page())), QStringList({"1:X.mp4", "2:Y.mp4"}));
        ui_test::clear_button_of(w->audio_page())->click();
        QVERIFY(w->lists().audio.items().isEmpty());
        QCOMPARE(w->lists().video.items().size(), 2);
    }

    // Background music: probed like the audio tracks, logged with the busy message only, and
    // the switch leaves it out without emptying the list.
    void background_music_list_and_switch()
    {
        auto w = make_window();
        TabBacksound *page = w->backsound_page();
        QVERIFY(page->is_enabled());
        // The two states differ: enabled is the switch alone, active also needs at least one
        // listed file. A new page is enabled but not active.
        QVERIFY(!page->is_active());   // nothing listed yet
        QCOMPARE(page->volume_value(), 25);
        QCOMPARE(percent_label(page)->text(), QStringLiteral("25%"));

        QStringList asked;
        w->set_file_chooser([&](const QString &title, const QString &filter) {
            asked << title << filter;
            return QStringList{test_media::mp3_with_cover(), test_media::wav()};
        });
        // The log already holds lines from the start of the window. Comparing just the part after
        // this count shows that the batch wrote one line and no "Ditambah" line, unlike the video
        // and audio lists.
        const int lines_before = log_lines(*w).size();
        ui_test::add_button_of(page)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QCOMPARE(asked, QStringList({"Pilih File Backsound", "Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)"}));
        QCOMPARE(log_lines(*w).mid(lines_before), QStringList{QStringLiteral("Membaca 2 backsound\u2026")});
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList({"1:song_with_cover.mp3", "2:tone.wav"}));
        // This mp3 carries a cover picture, which a probe reports as a stream of its own; the
        // codec kept has to be that of the sound.
        QCOMPARE(w->lists().backsound.items().at(0).audio_codec, QStringLiteral("mp3"));
        QCOMPARE(ui_test::list_of(page)->rowHeight(0), vandrel_table_row_height());
        QCOMPARE(ui_test::list_of(page)->item(0, 3)->text(), QStringLiteral("Preview"));
        QVERIFY(!(ui_test::list_of(page)->item(0, 1)->flags() & Qt::ItemIsDragEnabled));
        QVERIFY(page->is_active());

        page->set_music_enabled(false);
        QVERIFY(!page->is_active());
        // The casts give the different widget types one common type, which the braced list needs.
        // The table is turned off as well, yet keeps its two rows.
        for (QWidget *widget : {static_cast<QWidget *>(ui_test::only_child<QSlider>(page)), static_cast<QWidget *>(percent_label(page)),
                                static_cast<QWidget *>(ui_test::add_button_of(page)), static_cast<QWidget *>(ui_test::remove_button_of(page)),
                                static_cast<QWidget *>(ui_test::clear_button_of(page)), static_cast<QWidget *>(ui_test::list_of(page))})
            QVERIFY(!widget->isEnabled());
        QCOMPARE(ui_test::list_of(page)->rowCount(), 2);
        // Leaving a busy state of another list does not undo the switch.
        page->set_busy(true);
        // Ending the busy state must take the switch into account: the add button stays off here,
        // because music is still switched off.
        page->set_busy(false);
        QVERIFY(!ui_test::add_button_of(page)->isEnabled());
        page->set_music_enabled(true);
        QVERIFY(page->is_active() && ui_test::add_button_of(page)->isEnabled() && ui_test::list_of(page)->isEnabled());

        ui_test::only_child<QSlider>(page)->setValue(150);
        QCOMPARE(percent_label(page)->text(), QStringLiteral("150%"));
        QCOMPARE(page->volume_value(), 150);
        ui_test::only_child<QSlider>(page)->setValue(0);
        QCOMPARE(percent_label(page)->text(), QStringLiteral("0%"));

        // The preview cell opens the modal audio preview of that row; closed here as it shows.
        QString previewed;
        QTimer close_preview;
        connect(&close_preview, &QTimer::timeout, [&] {
            // activeModalWidget() is null, or some other dialog, until the preview is open; the
            // cast gives null in both cases and the timer tries again.
            if (auto *dlg = qobject_cast<AudioPreviewDialog *>(QApplication::activeModalWidget())) {
                previewed = dlg->media_path();
                dlg->reject();
            }
        });
        close_preview.start(20);
        QSignalSpy preview(page, &TabBacksound::preview_clicked);
        // Column 3 holds "Preview" and column 1 the name. Both clicks are on row 1, and just the
        // first may send the signal, so the spy counts one call with row 1, whose file is
        // tone.wav.
        emit ui_test::list_of(page)->cellClicked(1, 3);
        emit ui_test::list_of(page)->cellClicked(1, 1);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.first().at(0).toInt(), 1);
        QCOMPARE(previewed, test_media::wav());
        close_preview.stop();

        ui_test::list_of(page)->setCurrentCell(0, 0);
        ui_test::remove_button_of(page)->click();
        QCOMPARE(names_in(ui_test::list_of(page)), QStringList{"1:tone.wav"});
        ui_test::clear_button_of(page)->click();
        QVERIFY(w->lists().backsound.items().isEmpty());
        QVERIFY(!page->is_active());
    }

    // Uses the pages without a window around them, so the values seen are the ones the pages set
    // up by themselves.
    void audio_page_settings()
    {
        TabAudio page;
        QComboBox *order = ui_test::only_child<QComboBox>(&page);
        QSlider *volume = ui_test::only_child<QSlider>(&page);
        QCOMPARE(ui_test::add_button_of(&page)->text(), QStringLiteral("Tambah File\u2026"));
        QCOMPARE(ui_test::remove_button_of(&page)->text(), QStringLiteral("Hapus Terpilih"));
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("vandrelToolButtonShuffle"))->text(), QStringLiteral("Shuffle Audio"));
        QCOMPARE(order->count(), 3);
        QCOMPARE(order->currentText(), QStringLiteral("Sesuai List"));
        QCOMPARE(order->itemText(1), QStringLiteral("Shuffle/Acak"));
        QCOMPARE(volume->value(), 100);
        QCOMPARE(percent_label(&page)->text(), QStringLiteral("100%"));
        // Goes to 0 and to 200 from the default of 100, to show that the slider takes both values
        // and that the label follows without a window to pass them on.
        volume->setValue(0);
        QCOMPARE(percent_label(&page)->text(), QStringLiteral("0%"));
        volume->setValue(200);
        QCOMPARE(percent_label(&page)->text(), QStringLiteral("200%"));
        TabVideo video;
        QCOMPARE(ui_test::remove_button_of(&video)->text(), QStringLiteral("Hapus Video Terpilih"));
        QCOMPARE(ui_test::remove_button_of(&video)->minimumWidth(), 188);
        QVERIFY(ui_test::add_button_of(&video)->maximumHeight() <= 30);
        QCOMPARE(ui_test::list_of(&video)->toolTip(), QStringLiteral("Seret baris dengan mouse untuk mengubah urutan"));
    }

    // The join reads the order as a value: each text of the box names its own order.
    void audio_order_follows_the_box_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AudioOrder>("order");
        QTest::newRow("list") << "Sesuai List" << AudioOrder::List;
        QTest::newRow("shuffle") << "Shuffle/Acak" << AudioOrder::Shuffle;
        QTest::newRow("manual") << "Manual" << AudioOrder::Manual;
    }
    // The default is checked before the box is touched. For the "list" row the entry is already
    // the current one, so setting it changes nothing and the order has to stay List.
    void audio_order_follows_the_box()
    {
        QFETCH(QString, text);
        QFETCH(AudioOrder, order);
        TabAudio page;
        QCOMPARE(page.audio_order(), AudioOrder::List);
        QComboBox *box = ui_test::only_child<QComboBox>(&page);
        const int index = box->findText(text);
        // findText() returns -1 when the text is not in the box, and setting index -1 would clear
        // the choice and blur what failed.
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        QCOMPARE(page.audio_order(), order);
    }

    // The loop list takes only files of the mode that was current when they were chosen; the
    // others are counted in one box.
    void loop_files_follow_the_mode_they_were_chosen_in()
    {
        auto w = make_window();
        QStringList asked;
        w->set_file_chooser([&](const QString &title, const QString &filter) {
            asked << title << filter;
            return QStringList{test_media::clip_with_sound(), test_media::mp3_with_cover(), test_media::clip_silent()};
        });
        ui_test::SeenBox seen;
        // One file of the three, the mp3, does not fit the video mode, so exactly one box is
        // expected and its text counts 1.
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        ui_test::add_button_of(w->loop_page())->click();
        // Switching while the files are read changes nothing about this batch.
        w->loop_page()->set_loop_mode(TabLoop::MODE_AUDIO);
        QTRY_VERIFY_WITH_TIMEOUT(seen.count == 1, 30000);
        QCOMPARE(asked, QStringList({"Pilih Video (Loop Video)",
                                     "Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.wmv *.mpeg *.mpg);;Semua (*.*)"}));
        QCOMPARE(seen.title, QStringLiteral("File dilewati"));
        QCOMPARE(seen.text, QStringLiteral("1 file tidak sesuai mode Loop saat ini (hanya video) dan tidak ditambahkan."));
        QCOMPARE(names_in(ui_test::list_of(w->loop_page())),
                 QStringList({"1:[Video] clip_sound_320x240.mp4", "2:[Video] clip_silent_320x240.mp4"}));
        QVERIFY(log_lines(*w).contains(QStringLiteral("Membaca 3 file loop\u2026")));

        // Empties the list through the model, so the second batch is numbered from 1 again. The
        // mode is already audio, set while the first batch was being read.
        w->lists().loop.set({});
        asked.clear();
        w->set_file_chooser([&](const QString &title, const QString &filter) {
            asked << title << filter;
            return QStringList{test_media::wav(), test_media::clip_with_sound(), test_media::mp3_with_cover()};
        });
        // The same record is used again and its count goes on, so the second box is the one that
        // brings it to 2. This time the video clip is the file that does not fit.
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        ui_test::add_button_of(w->loop_page())->click();
        QTRY_VERIFY_WITH_TIMEOUT(seen.count == 2, 30000);
        QCOMPARE(asked, QStringList({"Pilih Audio (Loop Audio)",
                                     "Audio (*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus);;Semua (*.*)"}));
        QCOMPARE(seen.text, QStringLiteral("1 file tidak sesuai mode Loop saat ini (hanya audio) dan tidak ditambahkan."));
        QCOMPARE(names_in(ui_test::list_of(w->loop_page())), QStringList({"1:[Audio] tone.wav", "2:[Audio] song_with_cover.mp3"}));

        ui_test::list_of(w->loop_page())->setCurrentCell(0, 0);
        ui_test::remove_button_of(w->loop_page())->click();
        QCOMPARE(names_in(ui_test::list_of(w->loop_page())), QStringList({"1:[Audio] song_with_cover.mp3"}));
        ui_test::clear_button_of(w->loop_page())->click();
        QVERIFY(w->lists().loop.items().isEmpty());
        QCOMPARE(ui_test::list_of(w->loop_page())->rowCount(), 0);
    }

    // A mode change asks before it empties a filled list; No puts the radios back.
    void changing_the_loop_mode_protects_a_filled_list()
    {
        // The window keeps the committed mode apart from what the radios show. That gives it a
        // mode to go back to when the question is answered with No.
        auto w = make_window();
        TabLoop *page = w->loop_page();
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_VIDEO);

        ui_test::control_labelled<QRadioButton>(page, QStringLiteral("Loop Audio"))->click();   // empty list: no question
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_AUDIO);
        ui_test::control_labelled<QRadioButton>(page, QStringLiteral("Loop Video"))->click();
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_VIDEO);

        LoopMediaItem clip;
        clip.path = "/m/a.mp4";
        clip.name = "a.mp4";
        clip.duration = 4;
        // One item is enough to make the list count as filled, which is the condition for the
        // question.
        w->lists().loop.set({clip});

        ui_test::SeenBox seen;
        ui_test::answer_next_message_box(QMessageBox::No, &seen);
        ui_test::control_labelled<QRadioButton>(page, QStringLiteral("Loop Audio"))->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Ubah mode Loop"));
        QCOMPARE(seen.text, QStringLiteral("Mengganti antara Loop Video dan Loop Audio akan menghapus semua file di "
                                           "daftar.\n\nLanjut?"));
        QCOMPARE(seen.default_button, QMessageBox::No);
        // After No the radios, the text of the add button, the list and the committed mode have to
        // agree on video again. A refusal that restored just some of them would leave the page
        // asking for one kind of file while the list takes the other.
        QCOMPARE(page->current_loop_mode(), TabLoop::MODE_VIDEO);
        QCOMPARE(ui_test::add_button_of(page)->text(), QStringLiteral("Tambah File Video\u2026"));
        QCOMPARE(w->lists().loop.items().size(), 1);
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_VIDEO);

        ui_test::control_labelled<QRadioButton>(page, QStringLiteral("Loop Video"))->click();   // the committed mode again: no question
        QCOMPARE(seen.count, 1);

        // With Yes the change goes through: the count rises to 2, the model and the table are
        // emptied, and the committed mode and the button text both turn to audio.
        ui_test::answer_next_message_box(QMessageBox::Yes, &seen);
        ui_test::control_labelled<QRadioButton>(page, QStringLiteral("Loop Audio"))->click();
        QCOMPARE(seen.count, 2);
        QVERIFY(w->lists().loop.items().isEmpty());
        QCOMPARE(ui_test::list_of(page)->rowCount(), 0);
        QCOMPARE(w->committed_loop_mode(), TabLoop::MODE_AUDIO);
        QCOMPARE(ui_test::add_button_of(page)->text(), QStringLiteral("Tambah File Audio\u2026"));
    }

    // Files dragged from a file manager onto a page (over its table, which keeps its own row
    // drags) go through the page's chooser filter, probing and messages.
    void dropped_files_are_added_like_chosen_ones_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("box");
        QTest::newRow("video") << "video" << QStringList{"1:clip_sound_320x240.mp4"} << "Ditambah 1 video." << "";
        QTest::newRow("audio") << "audio" << QStringList{"1:tone.wav", "2:song_with_cover.mp3"} << "Ditambah 2 audio."
                               << "";
        QTest::newRow("backsound") << "backsound" << QStringList{"1:tone.wav", "2:song_with_cover.mp3"}
                                   << "Membaca 2 backsound\u2026" << "";
        // The loop chooser offers all files, so the mode decides, with its box.
        QTest::newRow("loop") << "loop" << QStringList{"1:[Video] clip_sound_320x240.mp4"} << "Membaca 4 file loop\u2026"
                              << "3 file tidak sesuai mode Loop saat ini (hanya video) dan tidak ditambahkan.";
    }

    // Sends the drag events by hand, in the order enter, move, drop, as a window system would. The
    // same five URLs are dropped on each page, and the data row says which of them that page has
    // to keep.
    void dropped_files_are_added_like_chosen_ones()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, added);
        QFETCH(QString, logged);
        QFETCH(QString, box);
        auto w = make_window();
        w->resize(900, 700);
        w->show();
        QWidget *page = nullptr;
        QTableWidget *table = nullptr;
        if (list == "video") {
            page = w->video_page();
            table = ui_test::list_of(w->video_page());
        } else if (list == "audio") {
            page = w->audio_page();
            table = ui_test::list_of(w->audio_page());
        } else if (list == "backsound") {
            page = w->backsound_page();
            table = ui_test::list_of(w->backsound_page());
        } else {
            page = w->loop_page();
            table = ui_test::list_of(w->loop_page());
        }
        // An empty text file is enough here, since the video and audio filters go by its ending.
        const QString notes = m_dir.filePath("notes.txt");
        QFile(notes).open(QIODevice::WriteOnly);
        QMimeData mime;
        // Four local files and one web address. The address is not a local file and is left out
        // before anything is read, which is why the loop row logs "Membaca 4" and not 5. Of those
        // four the video mode keeps the clip and counts the other three in its box.
        mime.setUrls({QUrl::fromLocalFile(test_media::clip_with_sound()), QUrl::fromLocalFile(test_media::wav()),
                      QUrl::fromLocalFile(notes), QUrl::fromLocalFile(test_media::mp3_with_cover()),
                      QUrl(QStringLiteral("https://example.com/x.mp4"))});

        const QPoint at = table->viewport()->rect().center();
        // The enter and move events go to the table's viewport, the widget under the mouse, so
        // this also shows that the table lets file drags through to the page.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QVERIFY(move.isAccepted());
        // The window system sends the drop to the widget that took the drag: the page.
        ui_test::SeenBox seen;
        // Only the loop row expects a box. For the others no answer is set up, and box is empty.
        if (!box.isEmpty())
            ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        QDropEvent drop(table->mapTo(page, at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &drop);
        QVERIFY(drop.isAccepted());
        // The drop has to start the batch at once, as the add button does; the refusal of the
        // second drag below depends on the busy state.
        QVERIFY(w->list_busy());

        // A second drag while the first batch is read is refused, as the add button is off.
        QDragEnterEvent busy_enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &busy_enter);
        QVERIFY(!busy_enter.isAccepted());

        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        if (!box.isEmpty()) {
            QTRY_COMPARE(seen.count, 1);
            QCOMPARE(seen.text, box);
        }
        QCOMPARE(names_in(table), added);
        QVERIFY2(log_lines(*w).contains(logged), qPrintable(log_lines(*w).join('\n')));
    }

    // Files handed to the program at start (dropped on the launcher): videos to the Video list,
    // else audio to the Audio list, shown; what neither list takes is left out.
    void files_given_at_start_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("videos");
        QTest::addColumn<QStringList>("audios");
        QTest::addColumn<int>("sub_tab");
        QTest::newRow("video with a song") << QStringList{"CLIP", "WAV", "NOTES"}
                                           << QStringList{"1:clip_sound_320x240.mp4"} << QStringList{} << 0;
        QTest::newRow("songs only") << QStringList{"WAV", "MP3"} << QStringList{}
                                    << QStringList{"1:tone.wav", "2:song_with_cover.mp3"} << 1;
        QTest::newRow("nothing usable") << QStringList{"NOTES", "MISSING"} << QStringList{} << QStringList{} << 2;
    }

    // Drops nothing and clicks nothing: open_files() gets the paths directly. Besides the two
    // lists, the test checks which tab ends up in front.
    void files_given_at_start()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, videos);
        QFETCH(QStringList, audios);
        QFETCH(int, sub_tab);
        const QString notes = m_dir.filePath("notes.txt");
        QFile(notes).open(QIODevice::WriteOnly);
        // The data rows hold short names, which are exchanged here for real paths. "MISSING"
        // stands for a path in m_dir at which no file is created.
        const QHash<QString, QString> paths{{"CLIP", test_media::clip_with_sound()}, {"WAV", test_media::wav()},
                                            {"MP3", test_media::mp3_with_cover()}, {"NOTES", notes},
                                            {"MISSING", m_dir.filePath("gone.mp4")}};
        for (QString &file : given)
            file = paths.value(file);
        auto w = make_window();
        // Starts on tabs that no usable file leads to, so a switch can be seen. A video must bring
        // main tab 0 and sub tab 0, songs main tab 0 and sub tab 1; with nothing usable both stay
        // at 1 and 2.
        w->main_tabs()->setCurrentIndex(1);
        w->sub_tabs()->setCurrentIndex(2);
        w->open_files(given);
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_busy(), 30000);
        QCOMPARE(names_in(ui_test::list_of(w->video_page())), videos);
        QCOMPARE(names_in(ui_test::list_of(w->audio_page())), audios);
        QCOMPARE(w->sub_tabs()->currentIndex(), sub_tab);
        // Sub tab 2 is the starting value and so means that nothing was shown; the main tab must
        // then still be 1.
        QCOMPARE(w->main_tabs()->currentIndex(), sub_tab == 2 ? 1 : 0);
    }

    // What the page would not take shows a refusal, and the rows' own drags keep working.
    void drops_the_page_refuses()
    {
        auto w = make_window();
        const QString notes = m_dir.filePath("notes.txt");
        QFile(notes).open(QIODevice::WriteOnly);
        QMimeData text_only;
        text_only.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(m_dir.path())});
        // Reports whether a widget turns a drag down as it enters. Each call sends a new event, so
        // an earlier answer cannot carry over to the next target.
        const auto refused = [](QWidget *target, QMimeData *mime) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            return !enter.isAccepted();
        };
        QVERIFY(refused(ui_test::list_of(w->video_page())->viewport(), &text_only));
        QMimeData song;
        song.setUrls({QUrl::fromLocalFile(test_media::wav())});
        // The same song is refused by the video page and taken by the backsound page, so the
        // answer depends on what the page accepts and not just on the kind of drag.
        QVERIFY(refused(w->video_page(), &song));
        QVERIFY(!refused(w->backsound_page(), &song));
        w->backsound_page()->set_music_enabled(false);   // its add button is off too
        QVERIFY(refused(w->backsound_page(), &song));

        w->lists().video.set(named<VideoItem>("ABC"));
        QSignalSpy reordered(w->video_page(), &ListPage::row_dragged);
        // Carries row 0 in the table's own drag format, not as file URLs. The unique_ptr owns the
        // data, and the events below just point to it, so it has to outlive them.
        std::unique_ptr<QMimeData> row(ReorderableFileTable::row_mime_data(0));
        const QRect last = ui_test::list_of(w->video_page())->visualRect(ui_test::list_of(w->video_page())->model()->index(2, 1));
        // A point two pixels above the lower edge of the last row, in its bottom half, so the drop
        // counts as behind C and not in front of it. A moved from row 0 to the end gives B C A.
        const QPoint below(last.center().x(), last.bottom() - 2);
        QWidget *viewport = ui_test::list_of(w->video_page())->viewport();
        QDragEnterEvent enter(below, Qt::MoveAction, row.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(below, Qt::MoveAction, row.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(below, Qt::MoveAction, row.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(reordered.count(), 1);
        QCOMPARE(names_in(ui_test::list_of(w->video_page())), QStringList({"1:B.mp4", "2:C.mp4", "3:A.mp4"}));
        // A row drag must not be taken for dropped files, so no batch may have started.
        QVERIFY(!w->list_busy());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindowLists)
#include "tst_window_lists.moc"
