/*
 * Drives the compress page through its real widgets and compares what it shows and what it emits.
 * A case builds a page, drops a sparse file on it or answers its chooser, then acts as the window
 * by calling the page's job and probe methods; no case runs a real compress job, so the emitted
 * signals are the result that counts. The page's hooks for dialogs, choosers, questions and the
 * chime are replaced with lambdas that record what they were given and return a scripted answer.
 * Paths come from numbered folders inside one temporary directory shared by the whole run, and
 * folder openings land in a recorder registered as the desktop's file handler. The two measuring
 * cases are the exception: they need ffmpeg, wait on real trial encodes and are skipped without
 * it.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "core/ffmpeg/ffmpeg_runner.h"
#include "job_results.h"
#include "test_media.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/compress_page.h"
#include "page_controls.h"
#include "ui_helpers.h"
#include "core/plans/compress_trial.h"

// The compress page on its own: the window's probe and runner are played by the test through
// set_video_info, on_job_started, on_progress and on_job_finished.
namespace {

// Typed as qint64 so that products such as 120 * MiB stay 64-bit and match the qint64 data columns
// they are streamed into.
const qint64 MiB = 1048576;
// Compared character for character with the zone's style sheet while a drag is over it, so any
// change of colour, border or spacing in the widget has to be repeated here.
const QString HIGHLIGHT =
    "QFrame#compressDropZone { background-color: #ede9fe; border: 2px dashed #7c3aed; border-radius: 10px; }";
const QString NOTE_RUNNING = "\u23F3 Kompres sedang berjalan \u2014 pilih video lain setelah selesai.";

// Stands in for the desktop: records every local file or folder it is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Openings in the order they came. init() empties the list before each test function and data
    // row, so a count is about one case alone.
    QList<QUrl> urls;

public slots:
    // Found by its name, "open", through the meta-object system when QDesktopServices hands over a
    // URL. It therefore has to stay a slot with this exact name and a QUrl parameter.
    void open(const QUrl &url) { urls << url; }
};

// A file of an exact size without writing it (sparse where the file system allows).
QString sized_file(const QString &path, qint64 bytes)
{
    // Creates missing parent folders as well, which lets callers name a folder that is not there
    // yet, such as the "out" folder in ready_page().
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // WriteOnly truncates a file that already exists, and resize() then extends it to the wanted
    // length. The content is therefore not a video, which is enough wherever only the name and the
    // size matter.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes))
        return QString();
    // The path comes back unchanged so that a call can be nested inside drop_file(); a null string
    // means the file could not be made.
    return path;
}

// What has to be caught between the two events of a drag: the zone clears its highlight on the
// drop, so the style cannot be read afterwards.
struct DragResult {
    bool enter_accepted = false;
    QString style_while_over;
};

// What a file manager does: a drag enters the zone with the files, then drops them.
DragResult drag_and_drop(MediaDropZone *zone, const QList<QUrl> &urls)
{
    // The events keep only a pointer to this object. It can live on the stack because sendEvent()
    // delivers synchronously and both events are done before the function returns.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    // Read after the enter event and before the drop event; one step later the style sheet would
    // already be empty again.
    DragResult result{enter.isAccepted(), zone->styleSheet()};
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent whether or not the enter event was accepted, unlike a real drag, so callers
    // that care about acceptance have to look at enter_accepted.
    QApplication::sendEvent(zone, &drop);
    return result;
}

// The usual way for a case to choose a file. It goes through the same events as a user's drag, so
// the page's refusals and notes apply here too.
void drop_file(TabCompress &page, const QString &path)
{
    drag_and_drop(CompressControls(page).drop_zone, {QUrl::fromLocalFile(path)});
}

// Joins the keys of all active cards, so comparing with a single key proves two things at once:
// that card is active and no other is. Two active cards would give something like "high,small".
QString active_cards(const TabCompress &page)
{
    QStringList keys;
    for (ModeCard *card : CompressControls(page).mode_cards)
        if (card->is_active())
            keys << card->key();
    return keys.join(',');
}

// The state of the output dialog as it opened, before answer_dialog() types anything into it. The
// object may serve several dialogs: the texts are overwritten each time while count adds up.
struct DialogSeen {
    QString title;
    QString dir;
    QString name;
    // Text of the dialog's word-wrapped label; with more than one such label the last one found
    // wins.
    QString hint;
    int count = 0;
};

// Answers the output dialog: records its defaults, types `name` and `dir` when given.
std::function<bool(OutputPathDialog &)> answer_dialog(DialogSeen *seen, const QString &name = QString(),
                                                      const QString &dir = QString(), bool accept = true)
{
    // Captures by value, so name and dir are copied but `seen` is copied as a pointer. The
    // DialogSeen must outlive the page's use of the returned function, which is why cases declare
    // it as a local beside the page.
    return [=](OutputPathDialog &dialog) {
        ++seen->count;
        seen->title = dialog.windowTitle();
        seen->dir = dialog.edit_dir->text();
        seen->name = dialog.edit_name->text();
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->wordWrap())
                seen->hint = label->text();
        // The test is for null, not for empty: QString() leaves the suggested text alone, while a
        // string of blanks is really typed. The "empty name" row depends on that difference.
        if (!name.isNull())
            dialog.edit_name->setText(name);
        if (!dir.isNull())
            dialog.edit_dir->setText(dir);
        // Tells the page whether the dialog was accepted. The fields are filled in even when it is
        // false, so a cancelled dialog can still hold changed text.
        return accept;
    };
}

// What a question box showed, and which of its buttons was clicked.
struct GrowthBoxSeen {
    QString title;
    QString text;
    QStringList buttons;
    // Stays empty if the box has no default button.
    QString default_button;
    int count = 0;
};

// Clicks the button labelled `answer` in the next message box that shows.
void answer_next_box_with(const QString &answer, GrowthBoxSeen *seen)
{
    // A modal box runs its own event loop and would block the case, so the click has to come from
    // inside that loop. The timer keeps firing there, looking for a visible box every 20 ms. It
    // has to be started before the action that brings up the box.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            // Stopped before the click, so that one call answers one box. deleteLater() is used
            // because this lambda is still being run by the timer's own signal.
            timer->stop();
            timer->deleteLater();
            ++seen->count;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->buttons.clear();
            for (QAbstractButton *button : box->buttons())
                seen->buttons << button->text();
            // Sorted because the order of buttons in a message box depends on the platform's
            // style. Expected lists must be written in the same code point order, which puts the
            // label starting with the package symbol after the plain letters.
            seen->buttons.sort();
            if (box->defaultButton())
                seen->default_button = box->defaultButton()->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) {
                    // Everything was recorded above, because the click may close the box and let
                    // its owner carry on at once.
                    button->click();
                    return;
                }
            // Reached when no button carries the wanted label, which is how a null answer stands
            // for closing the box without choosing.
            box->reject();
            return;
        }
    });
    timer->start();
}

} // namespace

// One object runs all cases, so its fields persist between them: the temporary directory and the
// folder counter are shared, while pages are built anew inside each case. The private slots ending
// in _data fill the rows for the slot of the same name without that ending.
class TestTabCompress : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    DesktopRecorder m_desktop;
    // Number of the last folder handed out. It is raised before use, so the first is "case1", and
    // it does not go back between cases or rows.
    int m_case = 0;

    // A fresh folder per case, so names never meet files of an earlier case.
    QString case_dir()
    {
        // Each call makes another folder, even within one case. A case that needs two files side
        // by side must keep the returned path instead of calling twice.
        const QString dir = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(dir);
        return dir;
    }

    // A page with a 100 MiB source chosen and an output of `out_bytes` beside it.
    struct Ready {
        // The members are kept together on the heap so their addresses stay fixed: the page's
        // chime hook writes to `chimes` through a plain pointer to this struct. Do not copy the
        // hook to a page that outlives it.
        std::unique_ptr<TabCompress> page;
        QString source;
        QString output;
        int chimes = 0;
    };
    // A negative size means there is no output: the path is still filled in, but neither the file
    // nor its "out" folder exists. That lets a case report success for a file that is not there.
    // No tool paths are set here, so the page works from the file size alone.
    std::unique_ptr<Ready> ready_page(qint64 out_bytes = 30 * MiB)
    {
        auto r = std::make_unique<Ready>();
        const QString dir = case_dir();
        r->source = sized_file(dir + "/rekaman.mp4", 100 * MiB);
        r->output = out_bytes < 0 ? dir + "/out/none.mp4" : sized_file(dir + "/out/rekaman_compressed.mp4", out_bytes);
        r->page = std::make_unique<TabCompress>();
        // The lambda needs a pointer that stays valid after `r` is returned. Moving a unique_ptr
        // hands over ownership without moving the object, so this one does.
        Ready *raw = r.get();
        r->page->play_chime = [raw] { ++raw->chimes; };
        // Shown before the drop, since isVisible() is false for each child of a window that is not
        // shown and the visibility comparisons would then mean nothing.
        r->page->show();
        drop_file(*r->page, r->source);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // From here on a file URL passed to QDesktopServices::openUrl() goes to the recorder
        // instead of starting a file manager. The handler is global to the process, so
        // cleanupTestCase() removes it again before m_desktop is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Qt Test calls this before each test function and again for each data row.
    void init() { m_desktop.urls.clear(); }

    // Pins the state before a file is chosen: exact texts and styles, the default profile and
    // which parts are hidden. A changed label or colour on the page fails here first.
    void starts_with_the_drop_zone_only()
    {
        TabCompress page;
        const CompressControls c(page);
        page.show();
        QCOMPARE(c.drop_zone->objectName(), QStringLiteral("compressDropZone"));
        QCOMPARE(c.drop_zone->lbl_symbol->text(), QStringLiteral("\U0001F4F9"));
        QCOMPARE(c.drop_zone->lbl_text->text(),
                 QStringLiteral("Drag & drop video ke sini, atau klik untuk pilih file"));
        QCOMPARE(c.drop_zone->lbl_hint->text(), QStringLiteral("MP4, MKV, MOV, AVI, WEBM"));
        QVERIFY(!c.info_card->isVisible());
        QVERIFY(!c.progress_card->isVisible());
        QVERIFY(!c.result_card->isVisible());
        QVERIFY(!c.confetti->isVisible());
        QVERIFY(!c.lbl_drop_note->isVisible());

        // Fixes the keys and their order; active_cards() joins its result in that same order.
        QCOMPARE(c.mode_cards.keys(), QStringList({"high", "recommended", "small"}));
        QCOMPARE(c.mode_cards["high"]->lbl_label->text(), QStringLiteral("High Quality"));
        QCOMPARE(c.mode_cards["high"]->lbl_spec->text(), QStringLiteral("CRF 18 \u00B7 slow \u00B7 audio 192k"));
        QCOMPARE(c.mode_cards["small"]->lbl_spec->text(), QStringLiteral("CRF 28 \u00B7 veryfast \u00B7 audio 96k"));
        QCOMPARE(c.mode_cards["recommended"]->lbl_desc->text(), QStringLiteral("Seimbang antara kualitas & ukuran"));
        QCOMPARE(page.selected_profile(), QStringLiteral("recommended"));
        QCOMPARE(active_cards(page), QStringLiteral("recommended"));
        QCOMPARE(c.mode_cards["recommended"]->styleSheet(),
                 QStringLiteral("QFrame { background-color: #ddd6fe; border: 2px solid #7c3aed; border-radius: 10px; }"));
        QCOMPARE(c.mode_cards["small"]->styleSheet(),
                 QStringLiteral("QFrame { background-color: #d1fae5; border: 1.5px solid #d4d4d8; border-radius: 10px; }"));
        // With no source there is no size to take a share of, so the cards show nothing instead of
        // a zero.
        QCOMPARE(c.mode_cards["high"]->lbl_estimate->text(), QString());

        QVERIFY(c.chk_keep_res->isChecked());
        QCOMPARE(c.chk_keep_res->text(), QStringLiteral("Pertahankan resolusi asli"));
        QCOMPARE(c.chk_keep_res->toolTip(), QStringLiteral("Aktif: resolusi tidak diubah.\n"
                                                              "Nonaktif: video > 1080p diturunkan ke 1080p;\n"
                                                              "          mode Small Size > 720p diturunkan ke 720p."));
        QCOMPARE(c.lbl_output_dir->text(), QStringLiteral("(sama dengan file input)"));

        QCOMPARE(c._btn_compress->text(), QStringLiteral("\U0001F4E6  Mulai Kompres"));
        // The start button is shown but disabled without a file, whereas the change and cancel
        // buttons are hidden until they have something to act on.
        QVERIFY(c._btn_compress->isVisible());
        QVERIFY(!c._btn_compress->isEnabled());
        QCOMPARE(c._btn_change->text(), QStringLiteral("\U0001F4C2  Ganti Video"));
        QVERIFY(!c._btn_change->isVisible());
        QVERIFY(!c._btn_cancel->isVisible());
        QVERIFY(!page.is_running());
        QVERIFY(page.input_path().isEmpty());
    }

    // A file manager's drop: highlighted while over the zone, then taken; a drag without files
    // is not accepted.
    void dropped_video_is_taken()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        const QString clip = test_media::clip_with_sound();
        QVERIFY(!clip.isEmpty());
        TabCompress page;
        const CompressControls c(page);
        page.show();

        // A drag that carries text and no URLs. Only the enter event is sent, and the zone must
        // neither accept it nor light up.
        QMimeData text_only;
        text_only.setText("hello");
        QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &text_only, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.drop_zone, &text_enter);
        QVERIFY(!text_enter.isAccepted());
        QCOMPARE(c.drop_zone->styleSheet(), QString());

        const DragResult drag = drag_and_drop(c.drop_zone, {QUrl::fromLocalFile(clip)});
        QVERIFY(drag.enter_accepted);
        QCOMPARE(drag.style_while_over, HIGHLIGHT);
        // The drop itself has to clear the highlight, because no leave event follows a drop.
        QCOMPARE(c.drop_zone->styleSheet(), QString());

        QCOMPARE(page.input_path(), clip);
        QCOMPARE(c.drop_zone->lbl_text->text(), QStringLiteral("\u2705  clip_sound_320x240.mp4"));
        QCOMPARE(c.drop_zone->lbl_hint->text(), QStringLiteral("Klik 'Ganti Video' untuk pilih file lain"));
        QVERIFY(c.info_card->isVisible());
        QCOMPARE(c.row_name->value(), QStringLiteral("clip_sound_320x240.mp4"));
        // The page reads nothing itself: resolution and length wait for the window's probe.
        QCOMPARE(c.row_resolution->value(), QStringLiteral("\u2014"));
        QCOMPARE(c.row_duration->value(), QStringLiteral("\u2014"));
        // Starting is allowed as soon as a file is chosen; it does not wait for the resolution and
        // the length.
        QVERIFY(c._btn_compress->isEnabled());
        QVERIFY(c._btn_change->isVisible());
        QVERIFY(!c.lbl_drop_note->isVisible());
    }

    // What is not a file is refused with a note, and the chosen video stays.
    void refused_drops_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("note");
        const QString dir = m_dir.filePath("refused");
        // A directory whose name ends like a video, so only a look at the file system can tell it
        // from one. The same call creates its parent, while "hilang.mp4" in the second row is left
        // uncreated.
        QDir().mkpath(dir + "/folder.mp4");
        QTest::newRow("folder with a video name") << dir + "/folder.mp4"
                                                  << QStringLiteral("\u26A0\uFE0F Bukan file video: folder.mp4");
        QTest::newRow("file gone") << dir + "/hilang.mp4"
                                   << QStringLiteral("\u26A0\uFE0F File tidak ditemukan: hilang.mp4");
    }
    void refused_drops()
    {
        QFETCH(QString, path);
        QFETCH(QString, note);
        TabCompress page;
        const CompressControls c(page);
        page.show();
        // A good file goes in first, so that the refusal has something to leave alone. Its 2 MiB
        // show as "2.00 MB", and the same text afterwards proves the size row was not touched by
        // the refused path.
        const QString video = sized_file(case_dir() + "/video.mkv", 2 * MiB);
        drop_file(page, video);

        drop_file(page, path);
        QCOMPARE(page.input_path(), video);
        QCOMPARE(c.drop_zone->lbl_text->text(), QStringLiteral("\u2705  video.mkv"));
        QCOMPARE(c.row_size->value(), QStringLiteral("2.00 MB"));
        QVERIFY(c.lbl_drop_note->isVisible());
        QCOMPARE(c.lbl_drop_note->text(), note);

        // The next good file clears the note.
        drop_file(page, video);
        QVERIFY(!c.lbl_drop_note->isVisible());
    }

    // The page does not judge a file by its name: without ffprobe a text file is taken here, and
    // the probe is what rejects it (a .ts recording is a video whatever the chooser lists).
    void files_are_taken_whatever_their_name()
    {
        TabCompress page;
        const CompressControls c(page);
        page.show();
        const QString text = sized_file(case_dir() + "/catatan.txt", 10);
        drop_file(page, text);
        QCOMPARE(page.input_path(), text);
        QVERIFY(!c.lbl_drop_note->isVisible());
        drop_file(page, test_media::not_media());
        QCOMPARE(page.input_path(), test_media::not_media());
        // Sizes under 1 KB are shown as plain bytes. Further down, 1536 bytes become "1.5 KB",
        // being 1.5 times 1024, with one decimal where megabytes get two.
        QCOMPARE(c.row_size->value(), QStringLiteral("20 B"));
        QVERIFY(!c.lbl_drop_note->isVisible());

        const QString upper = sized_file(case_dir() + "/LIBURAN.MOV", 1536);
        drop_file(page, upper);
        QCOMPARE(page.input_path(), upper);
        QCOMPARE(c.row_size->value(), QStringLiteral("1.5 KB"));
    }

    void click_opens_the_chooser()
    {
        TabCompress page;
        const CompressControls c(page);
        page.show();
        const QString video = sized_file(case_dir() + "/pilihan.webm", 100);
        // Title and filter are added as two entries per opening, so an empty list means the
        // chooser has not been opened.
        QStringList asked;
        // Captured by reference below, so changing this variable changes what the chooser returns
        // next without installing the hook again.
        QString answer = video;
        c.drop_zone->choose_file = [&](const QString &title, const QString &filter) {
            asked << title << filter;
            return answer;
        };
        // Only the left button may open the chooser. The right click goes first, while the list is
        // still empty, so an opening by mistake would be seen.
        QTest::mouseClick(c.drop_zone, Qt::RightButton);
        QVERIFY(asked.isEmpty());
        QTest::mouseClick(c.drop_zone, Qt::LeftButton);
        QCOMPARE(asked, QStringList({"Pilih Video",
                                     "Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.wmv *.mpeg *.mpg *.ts *.mts "
                                     "*.m2ts *.flv *.3gp);;Semua (*.*)"}));
        QCOMPARE(page.input_path(), video);

        answer.clear();  // the chooser was closed without a file: the chosen one stays
        QTest::mouseClick(c.drop_zone, Qt::LeftButton);
        QCOMPARE(page.input_path(), video);
        QVERIFY(c._btn_compress->isEnabled());
    }

    // Estimates for a 100 MiB source: per card and for the chosen mode; before the video is read
    // they are a share of the file size, after it they follow what was read.
    void estimates_follow_mode_and_resolution()
    {
        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, sized_file(case_dir() + "/besar.mp4", 100 * MiB));
        QCOMPARE(c.row_size->value(), QStringLiteral("100.00 MB"));
        // Before the video is read an estimate is a fixed share of the size: 65% for "high", 40%
        // for "recommended" and 22% for "small". For 100 MiB that gives 65.0, 40.0 and 22.0 MB.
        // The row follows the selected mode.
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~40.0 MB"));
        QCOMPARE(c.mode_cards["high"]->lbl_estimate->text(), QStringLiteral("~65.0 MB"));
        QCOMPARE(c.mode_cards["recommended"]->lbl_estimate->text(), QStringLiteral("~40.0 MB"));
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), QStringLiteral("~22.0 MB"));

        // Selecting one card must release the other, so the style of both is compared: the active
        // one has a 2px border in its own colour, the released one the thin grey border.
        QTest::mouseClick(c.mode_cards["high"], Qt::LeftButton);
        QCOMPARE(page.selected_profile(), QStringLiteral("high"));
        QCOMPARE(active_cards(page), QStringLiteral("high"));
        QCOMPARE(c.mode_cards["high"]->styleSheet(),
                 QStringLiteral("QFrame { background-color: #bfdbfe; border: 2px solid #1d4ed8; border-radius: 10px; }"));
        QCOMPARE(c.mode_cards["recommended"]->styleSheet(),
                 QStringLiteral("QFrame { background-color: #ede9fe; border: 1.5px solid #d4d4d8; border-radius: 10px; }"));
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~65.0 MB"));

        // Size unknown yet: unticking changes nothing.
        c.chk_keep_res->setChecked(false);
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~65.0 MB"));

        // Once read, the estimate follows the picture size, the length and the source's bit rate
        // (6.7 Mbit/s here); lowering 4K to 1080p shrinks it most.
        page.set_video_info(3840, 2160, 125.4);
        // The length is shown in whole seconds with the fraction dropped: 125.4 seconds are 2
        // minutes and 5 seconds.
        QCOMPARE(c.row_resolution->value(), QStringLiteral("3840\u00D72160"));
        QCOMPARE(c.row_duration->value(), QStringLiteral("00:02:05"));
        // With the box unticked a 3840x2160 picture is reckoned at 1080p, a quarter of the pixels,
        // so "high" falls from 65.0 to 41.7 MB.
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~41.7 MB"));
        QTest::mouseClick(c.mode_cards["recommended"], Qt::LeftButton);
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~31.0 MB"));
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), QStringLiteral("~13.7 MB"));

        // Kept at 4K, a lean source may come out larger than it went in (up to 1.5 times its
        // picture's bit rate).
        c.chk_keep_res->setChecked(true);
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~149.0 MB"));
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), QStringLiteral("~99.8 MB"));

        // A full-HD source is lowered only by "Small Size", to 720p.
        c.chk_keep_res->setChecked(false);
        page.set_video_info(1920, 1080, 60);
        // At 1920x1080 the box being unticked makes no difference for "recommended", whose limit
        // is 1080p. The "small" card next to it is reckoned at 720p and drops to 6.2 MB.
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~45.0 MB"));
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), QStringLiteral("~6.2 MB"));

        // Without sound the profile's sound bit rate is left out.
        c.chk_keep_res->setChecked(true);
        page.set_video_info(1280, 720, 30, true);
        // The two figures differ only in the sound: over 30 seconds it accounts for about 0.5 MB,
        // 13.8 against 13.3.
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~13.8 MB"));
        page.set_video_info(1280, 720, 30, false);
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~13.3 MB"));
        // The reading the window makes again at start keeps a silent source silent.
        page.set_video_info(1280, 720, 30, true);
        // The call above put the sound back, so the estimate stands at 13.8 MB again. The 13.3 MB
        // below can then come only from has_audio in this item, not from what was left of the
        // earlier reading.
        VideoItem silent;
        silent.resolution = QStringLiteral("1280x720");
        silent.duration = 30;
        silent.has_audio = false;
        page.on_source_read(silent);
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~13.3 MB"));
        c.chk_keep_res->setChecked(false);

        // The probe found nothing usable.
        page.set_video_info(0, 0, 0);
        // Zero width and height count as unknown and show a dash, while a length of zero is
        // printed as a time. The estimates fall back to the share of the file size, 22% of 100 MiB
        // for "small".
        QCOMPARE(c.row_resolution->value(), QStringLiteral("\u2014"));
        QCOMPARE(c.row_duration->value(), QStringLiteral("00:00:00"));
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), QStringLiteral("~22.0 MB"));

        // An empty file gives no estimate rather than the 0.1 MB floor.
        drop_file(page, sized_file(case_dir() + "/kosong.mp4", 0));
        // Zero bytes is a known size and is shown as such, but a share of nothing says nothing, so
        // the row shows a dash and the cards stay blank.
        QCOMPARE(c.row_size->value(), QStringLiteral("0 B"));
        QCOMPARE(c.row_estimate->value(), QStringLiteral("\u2014"));
        QCOMPARE(c.mode_cards["high"]->lbl_estimate->text(), QString());
    }


    // With the tools, a read video's result is measured by a trial encode: the file-based figure
    // shows at once, marked, and the measured one replaces it. A lean grainy video grows under
    // "High Quality": the page says so, and a start asks first, waiting for the measurement
    // when it is not in yet.
    void measured_growth_is_asked_about_before_the_start_data()
    {
        // The button to press in the question box. A null answer matches no label, so the box is
        // rejected, and that must end like keeping the original.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("profile");  // the request's profile; empty: no request
        QTest::newRow("keep the original") << "Simpan File Asli" << QString();
        QTest::newRow("switch to Small Size") << "\U0001F4E6  Pakai Small Size" << "small";
        // The request keeps "high" although the result is expected to grow: the question informs,
        // and this answer overrides it.
        QTest::newRow("compress anyway") << "Tetap Kompres" << "high";
        QTest::newRow("box closed") << QString() << QString();
    }
    void measured_growth_is_asked_about_before_the_start()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        QFETCH(QString, answer);
        QFETCH(QString, profile);
        const QString source = case_dir() + "/malam.mp4";
        // Works on a copy in a folder of its own, so the shared clip is not touched.
        QVERIFY(QFile::copy(test_media::noisy_clip(), source));
        const qint64 source_bytes = QFileInfo(source).size();
        TabCompress page;
        const CompressControls c(page);
        // Both tool paths are set before the drop, because the drop starts the reading and the
        // measuring follows it. Without them the page stays with the share of the file size.
        page.ffprobe_path = test_media::ffprobe_path();
        page.ffmpeg_path = test_media::ffmpeg_path();
        page.show();
        QTest::mouseClick(c.mode_cards["high"], Qt::LeftButton);
        drop_file(page, source);
        // The reading runs in the background. As soon as it ends the measuring must already be
        // under way, with no moment in which the page looks idle between the two.
        QTRY_VERIFY_WITH_TIMEOUT(!page.is_reading(), 30000);
        QVERIFY(page.is_measuring());
        // While it is measured, a figure carries a mark: the row ends in a word and an ellipsis,
        // the smaller cards in an ellipsis alone. Below, both are compared with the bare measured
        // figure.
        QVERIFY2(c.row_estimate->value().endsWith(" (mengukur\u2026)"), qPrintable(c.row_estimate->value()));
        QVERIFY(c.mode_cards["small"]->lbl_estimate->text().endsWith(" \u2026"));

        // Pressed while "High Quality" is measured: the start waits for it.
        DialogSeen dialog;
        // The output goes to another fresh folder, so "hasil.mp4" is a free name and no question
        // about an existing file gets in the way. A request writes nothing here, so the name is
        // still free at the second start.
        page.run_output_dialog = answer_dialog(&dialog, "hasil.mp4", case_dir());
        QSignalSpy spy(&page, &TabCompress::request_compress);
        GrowthBoxSeen box;
        answer_next_box_with(answer, &box);
        c._btn_compress->click();
        QCOMPARE(c.lbl_drop_note->text(), QStringLiteral("\u23F3 Mengukur perkiraan ukuran hasil\u2026 kompres "
                                                            "dimulai setelahnya (klik lagi untuk mulai sekarang)."));
        // The click returned without opening the output dialog. Neither that dialog nor the growth
        // question may come before the measurement is in.
        QCOMPARE(dialog.count, 0);
        QTRY_COMPARE_WITH_TIMEOUT(box.count, 1, 120000);

        // Null until the profile has been measured, hence the check of the optional before its
        // value is used. It holds bytes as a double and is compared with the source size directly.
        const std::optional<double> high = page.measured_estimate("high");
        QVERIFY(high && *high > source_bytes);
        // The row follows the profile the answer left selected.
        if (page.selected_profile() == QLatin1String("high"))
            QCOMPARE(c.row_estimate->value(),
                     estimate_bytes_text(*high) + QStringLiteral(" \u26A0\uFE0F lebih besar dari file asli"));
        QCOMPARE(c.mode_cards["high"]->lbl_estimate->text(), estimate_bytes_text(*high));
        QCOMPARE(box.title, QStringLiteral("Hasil Lebih Besar"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Perkiraan hasil \"High Quality\" (%1) lebih besar dari file "
                                                    "asli (%2)")
                                         .arg(estimate_bytes_text(*high), format_size(source_bytes))),
                 qPrintable(box.text));
        QCOMPARE(box.buttons, QStringList({"Simpan File Asli", "Tetap Kompres", "\U0001F4E6  Pakai Small Size"}));
        // The default button is the one that leads to a smaller file, so pressing Enter neither
        // grows the file nor gives up.
        QCOMPARE(box.default_button, QStringLiteral("\U0001F4E6  Pakai Small Size"));

        // Rows without an expected profile must stop before the output dialog, not merely after
        // it: no request is sent and no dialog was opened.
        QCOMPARE(spy.count(), profile.isEmpty() ? 0 : 1);
        QCOMPARE(dialog.count, profile.isEmpty() ? 0 : 1);
        if (profile.isEmpty()) {
            QCOMPARE(c.lbl_drop_note->text(),
                     QStringLiteral("\u2139\uFE0F File asli dipertahankan \u2014 tidak ada yang dikompres."));
            QCOMPARE(page.selected_profile(), QStringLiteral("high"));
        } else {
            // The arguments of request_compress are source, output, profile and the
            // keep-resolution flag, so index 2 is the profile. Switching to "Small Size" in the
            // box must also move the selection on the page.
            QCOMPARE(spy.at(0).at(2).toString(), profile);
            QCOMPARE(page.selected_profile(), profile);
        }
        QVERIFY(c._btn_compress->isEnabled());

        // Every profile gets measured; "Small Size" shrinks this video, so a start with it is
        // not asked about.
        QTRY_VERIFY_WITH_TIMEOUT(!page.is_measuring(), 120000);
        // Asked for only after all measuring has ended, because "small" may come in after the
        // selected profile did.
        const std::optional<double> small = page.measured_estimate("small");
        QVERIFY(small && *small < source_bytes);
        QCOMPARE(c.mode_cards["small"]->lbl_estimate->text(), estimate_bytes_text(*small));
        QTest::mouseClick(c.mode_cards["small"], Qt::LeftButton);
        QCOMPARE(c.row_estimate->value(), estimate_bytes_text(*small));
        c._btn_compress->click();
        QCOMPARE(box.count, 1);
        // The total includes the first start: rows that kept the original sent nothing then and
        // stand at 1 now, the others at 2.
        QCOMPARE(spy.count(), profile.isEmpty() ? 1 : 2);
        QCOMPARE(spy.last().at(2).toString(), QStringLiteral("small"));
    }

    // A second press while the measurement runs starts at once, unasked.
    void second_press_does_not_wait_for_the_measurement()
    {
        if (test_media::ffmpeg_path().isEmpty())
            QSKIP("ffmpeg not installed");
        const QString source = case_dir() + "/malam.mp4";
        QVERIFY(QFile::copy(test_media::noisy_clip(), source));
        TabCompress page;
        const CompressControls c(page);
        page.ffprobe_path = test_media::ffprobe_path();
        page.ffmpeg_path = test_media::ffmpeg_path();
        page.show();
        QTest::mouseClick(c.mode_cards["high"], Qt::LeftButton);
        drop_file(page, source);
        QTRY_VERIFY_WITH_TIMEOUT(!page.is_reading(), 30000);
        DialogSeen dialog;
        page.run_output_dialog = answer_dialog(&dialog, "hasil.mp4", case_dir());
        QSignalSpy spy(&page, &TabCompress::request_compress);
        c._btn_compress->click();
        // Confirms that the first click is still waiting. Had the measurement been finished
        // already, the second click would not be testing an impatient user.
        QVERIFY(page.is_measuring());
        c._btn_compress->click();
        // Two clicks, one request: the second replaces the waiting start instead of adding to it.
        // No box answer is prepared, as no question is expected.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(dialog.count, 1);
        QVERIFY(c.lbl_drop_note->isHidden());
        // The measurement that comes in later starts nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(page.measured_estimate("high").has_value(), 120000);
        // Gives a start triggered by the late measurement time to run through the event loop, so
        // that the count below would catch it.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
    }

    // Without ffmpeg (or before the video is read) nothing is measured and nothing is asked.
    void no_trial_without_the_tools()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        QVERIFY(!page.is_measuring());
        // The plain figure, without the measuring mark that the cases with tools see, shows that
        // no trial was begun.
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~40.0 MB"));
        QCOMPARE(page.measured_estimate("recommended"), std::optional<double>());
    }

    void a_new_file_forgets_the_previous_one()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        c.chk_keep_res->setChecked(false);
        // Together with the unticked box this moves the estimate away from 40.0 MB. Seeing 40.0
        // again for a second file of equal size proves that the picture size and length of the
        // first were dropped.
        page.set_video_info(3840, 2160, 30);
        page.on_job_started();
        page.on_job_finished(test_jobs::ended(JobStatus::Done, r->output));
        QVERIFY(c.result_card->isVisible());

        // The same size as the first file on purpose, so that a changed estimate could only come
        // from leftovers.
        drop_file(page, sized_file(case_dir() + "/kedua.mp4", 100 * MiB));
        QCOMPARE(c.row_name->value(), QStringLiteral("kedua.mp4"));
        QCOMPARE(c.row_resolution->value(), QStringLiteral("\u2014"));
        QCOMPARE(c.row_duration->value(), QStringLiteral("\u2014"));
        QCOMPARE(c.row_estimate->value(), QStringLiteral("~40.0 MB"));
        QVERIFY(!c.result_card->isVisible());
        QVERIFY(!c.progress_card->isVisible());
        QVERIFY(!c.confetti->isVisible());
    }

    // What "Mulai Kompres" asks for, from the name typed in the output dialog.
    void start_requests_the_typed_output_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file_name");
        // A null string leaves the dialog's own suggestion in place: the source's base name with
        // "_compressed" added.
        QTest::newRow("suggested name") << QString() << "Klip Liburan_compressed.mp4";
        QTest::newRow("no extension") << "hasil" << "hasil.mp4";
        // The extension is added, not exchanged: only a name that already ends in .mp4 is left as
        // it is.
        QTest::newRow("other extension") << "hasil.mkv" << "hasil.mkv.mp4";
        // Each forbidden character becomes one underscore, so the colon, the bar and the question
        // mark give three.
        QTest::newRow("forbidden characters") << "ab:c|d?.mp4" << "ab_c_d_.mp4";
        // Writing onto the source would destroy it while FFmpeg reads it.
        QTest::newRow("the source itself") << "Klip Liburan.mp4" << "Klip Liburan_compressed_v2.mp4";
        // The comparison ignores letter case, whatever the file system does. The new name keeps
        // the letters as typed, but its extension becomes lower case.
        QTest::newRow("the source, other letter case") << "klip liburan.MP4" << "klip liburan_compressed_v2.mp4";
        // The typed name differs from the source's, so comparing names would not be enough; the
        // link has to be followed to see that both are one file.
        QTest::newRow("a link to the source") << "tautan.mp4" << "tautan_compressed_v2.mp4";
    }
    void start_requests_the_typed_output()
    {
        QFETCH(QString, typed);
        QFETCH(QString, file_name);
        const QString dir = case_dir();
        const QString source = sized_file(dir + "/Klip Liburan.mp4", MiB);
        // Made for all rows although only the last one types this name; in the others it is just
        // another file in the folder.
        QVERIFY(QFile::link(source, dir + "/tautan.mp4"));

        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, source);
        DialogSeen seen;
        page.run_output_dialog = answer_dialog(&seen, typed);
        QSignalSpy spy(&page, &TabCompress::request_compress);
        c._btn_compress->click();

        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Kompres \u2014 Output"));
        QCOMPARE(seen.dir, dir);
        QCOMPARE(seen.name, QStringLiteral("Klip Liburan_compressed.mp4"));
        QCOMPARE(seen.hint, QStringLiteral("Ubah folder dan nama file hasil kompres, lalu klik MULAI."));
        QCOMPARE(spy.count(), 1);
        // Compares all four arguments at once: source, output, profile and the keep-resolution
        // flag, here at their defaults of "recommended" and true.
        QCOMPARE(spy[0], QVariantList({source, dir + "/" + file_name, "recommended", true}));
        // An accepted dialog also updates the page: the label goes from saying the folder is the
        // input's to showing the folder itself, even if they are the same.
        QCOMPARE(page.output_dir(), dir);
        QCOMPARE(c.lbl_output_dir->text(), dir);
    }

    // The profile and the check box travel with the request; the folder picked on the page, or
    // in the last dialog, is the next dialog's default until another file is chosen.
    void start_uses_mode_keep_flag_and_folder()
    {
        const QString dir = case_dir();
        const QString source = sized_file(dir + "/a.mp4", MiB);
        const QString picked = dir + "/dipilih";
        const QString typed_dir = dir + "/diketik";
        QDir().mkpath(picked);
        QDir().mkpath(typed_dir);

        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, source);
        QStringList folder_asked;
        page.choose_folder = [&](const QString &title, const QString &start) {
            folder_asked << title << start;
            return picked;
        };
        c.btn_pick_dir->click();
        // With no folder picked so far, the folder chooser starts where the source lies.
        QCOMPARE(folder_asked, QStringList({"Pilih Folder Output", dir}));
        QCOMPARE(c.lbl_output_dir->text(), picked);

        QTest::mouseClick(c.mode_cards["small"], Qt::LeftButton);
        c.chk_keep_res->setChecked(false);
        DialogSeen seen;
        // The name is left null, so the suggestion stays and only the folder is typed. Because
        // `picked` and `typed_dir` differ, the request shows that the dialog's folder wins over
        // the one picked on the page.
        page.run_output_dialog = answer_dialog(&seen, QString(), typed_dir);
        QSignalSpy spy(&page, &TabCompress::request_compress);
        c._btn_compress->click();
        QCOMPARE(seen.dir, picked);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0], QVariantList({source, typed_dir + "/a_compressed.mp4", "small", false}));
        QCOMPARE(c.lbl_output_dir->text(), typed_dir);

        // Changes nothing in the dialog and only records its defaults, which must now be the
        // folder typed last time.
        page.run_output_dialog = answer_dialog(&seen);
        c._btn_compress->click();
        QCOMPARE(seen.dir, typed_dir);

        // A new file, even the same one chosen again, goes back to the source's folder.
        c.drop_zone->choose_file = [source](const QString &, const QString &) { return source; };
        c._btn_change->click();
        QCOMPARE(c.lbl_output_dir->text(), QStringLiteral("(sama dengan file input)"));
        c._btn_compress->click();
        QCOMPARE(seen.dir, dir);

        // A chooser closed without a folder changes nothing.
        page.choose_folder = [](const QString &, const QString &) { return QString(); };
        c.btn_pick_dir->click();
        // The label shows the source's folder from the last accepted dialog. An empty answer from
        // the folder chooser must leave it there and not bring back the text for no choice.
        QCOMPARE(c.lbl_output_dir->text(), dir);
    }

    // A taken name is asked about the same way whether the job runs now or is queued:
    // "Timpa" keeps the name and replaces, "Simpan sebagai" takes the free numbered name,
    // "Batal" reopens the output dialog with what was typed (a cancel there starts nothing).
    void existing_output_is_asked_about_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QStringList>("answers");  // in order: "Timpa", "Simpan" or "Batal"
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("requested");    // the name sent on, empty: nothing
        QTest::addColumn<bool>("replace");
        // Three answers, each for running now and for queueing, plus the longer row below: seven
        // rows. Both ways have to lead to the same names and questions.
        for (const bool queued : {false, true}) {
            const char *how = queued ? "queued" : "now";
            QTest::addRow("%s: Timpa", how) << queued << QStringList{"Timpa"} << 1 << "lain.mp4" << true;
            QTest::addRow("%s: Simpan sebagai", how) << queued << QStringList{"Simpan"} << 1 << "lain_2.mp4" << false;
            // One answer but two dialogs: after "Batal" the page opens the dialog again, and with
            // no answer left the second one is cancelled.
            QTest::addRow("%s: Batal, then cancel", how) << queued << QStringList{"Batal"} << 2 << "" << false;
        }
        QTest::newRow("now: Batal, then Timpa") << false << QStringList{"Batal", "Timpa"} << 2 << "lain.mp4" << true;
    }
    void existing_output_is_asked_about()
    {
        QFETCH(bool, queued);
        QFETCH(QStringList, answers);
        QFETCH(int, dialogs);
        QFETCH(QString, requested);
        QFETCH(bool, replace);
        const QString dir = case_dir();
        const QString source = sized_file(dir + "/a.mp4", MiB);
        // "lain" is typed below without an extension, and ".mp4" is added to it, which makes it
        // collide with this file. The next free name is then "lain_2.mp4".
        const QString taken = sized_file(dir + "/lain.mp4", 10);
        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, source);
        QStringList shown;  // "{folder}|{name}" of every dialog
        int runs = 0;
        page.run_output_dialog = [&](OutputPathDialog &dialog) {
            shown << dialog.edit_dir->text() + "|" + dialog.edit_name->text();
            dialog.edit_name->setText("lain");
            // `runs` counts dialogs from 1. As long as there is an answer left the dialog is
            // accepted; beyond that it is cancelled, which also ends a page that would go on
            // reopening it.
            if (++runs > answers.size())
                return false;
            (queued ? dialog.btn_queue : dialog.btn_start)->click();
            // Which button was clicked above decides between running now and queueing; the return
            // value only says that the dialog was accepted.
            return true;
        };
        QStringList asked;
        page.choose_existing_output = [&](const QString &path, const QString &free_path) {
            asked << path + " | " + free_path;
            // The question was added to `asked` just before, so size minus one is the index of the
            // present one. value() gives an empty string past the end, which falls through to
            // Cancel.
            const QString answer = answers.value(asked.size() - 1);
            return answer == "Timpa"    ? ExistingOutputChoice::Replace
                   : answer == "Simpan" ? ExistingOutputChoice::SaveAsFree
                                        : ExistingOutputChoice::Cancel;
        };
        QSignalSpy now(&page, &TabCompress::request_compress);
        QSignalSpy later(&page, &TabCompress::queue_compress);
        c._btn_compress->click();

        QCOMPARE(runs, dialogs);
        // Builds the same line once per answer: each question must name the taken path and the
        // same free one, including the second question in the row with two answers.
        QCOMPARE(asked, QVector<QString>(answers.size(), taken + " | " + dir + "/lain_2.mp4").toList());
        QCOMPARE(shown.value(0), dir + "|a_compressed.mp4");
        // The reopened dialog shows "lain" as typed, not "lain.mp4" and not the first suggestion,
        // so the user's input survives the question.
        if (dialogs > 1)
            QCOMPARE(shown.value(1), dir + "|lain");
        QSignalSpy &sent = queued ? later : now;
        // The signal of the other way must stay silent: a queued job may not start at once as
        // well, nor the reverse.
        QCOMPARE((queued ? now : later).count(), 0);
        QCOMPARE(sent.count(), requested.isEmpty() ? 0 : 1);
        if (!requested.isEmpty()) {
            // Index 1 is the output path in both signals. The replace flag is read only from
            // queue_compress, where it is the fifth argument; request_compress has four.
            QCOMPARE(sent[0].value(1).toString(), dir + "/" + requested);
            if (queued)
                QCOMPARE(sent[0].value(4).toBool(), replace);
        }
        // Still 10 bytes, also when "Timpa" was chosen: asking does not remove or empty the
        // existing file.
        QCOMPARE(QFileInfo(taken).size(), qint64(10));
    }

    // A free name, or the source itself (which gets a name of its own), asks nothing.
    void free_output_is_not_asked_about()
    {
        const QString dir = case_dir();
        const QString source = sized_file(dir + "/a.mp4", MiB);
        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, source);
        int asked = 0;
        page.choose_existing_output = [&](const QString &, const QString &) {
            // The comma operator counts the call and then returns Cancel, so a question asked by
            // mistake would also stop the request and show up in both counts.
            return ++asked, ExistingOutputChoice::Cancel;
        };
        QSignalSpy spy(&page, &TabCompress::request_compress);
        DialogSeen seen;
        // Nothing is written between the rounds. "a.mp4" exists, but as it is the source it is
        // renamed to "a_compressed_v2.mp4" without a question; treating it as a taken name would
        // raise one.
        for (const QString &typed : {QStringLiteral("baru.mp4"), QStringLiteral("a.mp4")}) {
            page.run_output_dialog = answer_dialog(&seen, typed);
            c._btn_compress->click();
        }
        QCOMPARE(asked, 0);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[0].value(1).toString(), dir + "/baru.mp4");
        QCOMPARE(spy[1].value(1).toString(), dir + "/a_compressed_v2.mp4");
    }

    // Nothing starts when the dialog is cancelled, nor when what it was accepted with cannot be
    // read again (a folder gone since): that is said with the dialog's own text, as on the CBR
    // page, instead of a click that seems to do nothing.
    void start_stops_without_a_job_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed_dir");
        QTest::addColumn<QString>("typed_name");
        QTest::addColumn<QString>("told");   // empty: no box
        // Nothing is typed and no message is expected: cancelling is the user's own choice and
        // needs no explanation.
        QTest::newRow("dialog cancelled") << false << QString() << QString() << QString();
        // The folder is not created anywhere, and the name stays null so that only the folder can
        // be the cause.
        QTest::newRow("folder gone") << true << m_dir.filePath("tidak-ada") << QString()
                                     << "Folder output tidak valid. Pilih folder yang ada.";
        // Three blanks are typed, not a null string, which answer_dialog() would skip. Blanks
        // alone count as an empty name.
        QTest::newRow("empty name") << true << QString() << "   " << "Nama file tidak boleh kosong.";
    }
    void start_stops_without_a_job()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed_dir);
        QFETCH(QString, typed_name);
        QFETCH(QString, told);
        TabCompress page;
        const CompressControls c(page);
        page.show();
        drop_file(page, sized_file(case_dir() + "/a.mp4", MiB));
        DialogSeen seen;
        page.run_output_dialog = answer_dialog(&seen, typed_name, typed_dir, accept);
        QSignalSpy spy(&page, &TabCompress::request_compress);
        ui_test::SeenBox box;
        // Prepared only for the rows that expect a message, before the click that brings it up,
        // since the box blocks until it is answered.
        if (!told.isEmpty())
            ui_test::answer_next_message_box(QMessageBox::Ok, &box);
        c._btn_compress->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(spy.count(), 0);
        // Folders and names that led to no job are not remembered: the label still says that the
        // input's folder is used.
        QCOMPARE(c.lbl_output_dir->text(), QStringLiteral("(sama dengan file input)"));
        QCOMPARE(box.count, told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) {
            QCOMPARE(box.title, QStringLiteral("Kompres"));
            QCOMPARE(box.text, told);
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox *>(w) || !w->isVisible());
    }

    void running_shows_progress_and_refuses_new_files()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        // Progress reported before the job starts. on_job_started() has to wipe both the 55 and
        // the text, so that a new run begins at 0% with its own opening status.
        page.on_progress(55, "lama");
        page.on_job_started();
        QVERIFY(page.is_running());
        QVERIFY(c.progress_card->isVisible());
        QVERIFY(!c.result_card->isVisible());
        QCOMPARE(c.progress_bar->value(), 0);
        QCOMPARE(c.lbl_pct->text(), QStringLiteral("0%"));
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Memulai kompres\u2026"));
        QCOMPARE(c.lbl_elapsed->text(), QStringLiteral("00:00"));
        QVERIFY(!c._btn_compress->isVisible());
        QVERIFY(c._btn_cancel->isVisible());
        QVERIFY(!c._btn_change->isEnabled());

        page.on_progress(42, QStringLiteral("Tahap 1/1: export\u2026"));
        QCOMPARE(c.progress_bar->value(), 42);
        QCOMPARE(c.lbl_pct->text(), QStringLiteral("42%"));
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Tahap 1/1: export\u2026"));
        // The elapsed time comes from the page's own timer, not from on_progress(), so the case
        // waits for it to tick, for up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(c.lbl_elapsed->text(), QStringLiteral("00:01"), 5000);

        QSignalSpy cancel(&page, &TabCompress::request_cancel);
        c._btn_cancel->click();
        // Cancelling only emits a request. The page counts as running until on_job_finished()
        // arrives, and so the drop below is still refused.
        QCOMPARE(cancel.count(), 1);

        // The result card will compare this run's input with its output: another file waits.
        drop_file(page, sized_file(case_dir() + "/lain.mp4", MiB));
        QCOMPARE(page.input_path(), r->source);
        QCOMPARE(c.drop_zone->lbl_text->text(), QStringLiteral("\u2705  rekaman.mp4"));
        QVERIFY(c.progress_card->isVisible());
        QCOMPARE(c.lbl_drop_note->text(), NOTE_RUNNING);
        QVERIFY(c.lbl_drop_note->isVisible());
        int chooser_opened = 0;
        c.drop_zone->choose_file = [&](const QString &, const QString &) {
            ++chooser_opened;
            return QString();
        };
        QTest::mouseClick(c.drop_zone, Qt::LeftButton);
        // While a job runs, the click must not even open the chooser, as its answer could not be
        // used.
        QCOMPARE(chooser_opened, 0);

        page.on_job_finished(test_jobs::ended(JobStatus::Cancelled));
        // The note was about the running job and goes away with it, without a new file being
        // dropped. The next click then opens the chooser again.
        QVERIFY(!c.lbl_drop_note->isVisible());
        QVERIFY(!c.elapsed_timer->isActive());
        QTest::mouseClick(c.drop_zone, Qt::LeftButton);
        QCOMPARE(chooser_opened, 1);
    }

    void finish_outcomes_data()
    {
        // The column type is qint64 and the values streamed into it have to match it exactly,
        // which is why the rows write qint64(-1) and not a bare -1.
        QTest::addColumn<qint64>("out_bytes");  // -1: no output file
        QTest::addColumn<JobStatus>("outcome");
        QTest::addColumn<QString>("ffmpeg_tail");   // of a failure
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("saving");    // empty: no result card
        QTest::addColumn<QString>("after");
        // 30 of 100 MiB are left, so 70% is saved. The bar ends at 100 although the last progress
        // reported was 37.
        QTest::newRow("smaller") << 30 * MiB << JobStatus::Done << QString() << "\u2705 Selesai!" << 100
                                 << "\U0001F389 Berhasil menghemat 70% ukuran file!" << "30.00 MB";
        // Said plainly: a result larger than its source is no saving.
        QTest::newRow("larger") << 120 * MiB << JobStatus::Done << QString() << "\u2705 Selesai!" << 100
                                << "\u26A0\uFE0F Hasil lebih besar 20.00 MB dari file asli. File asli tetap utuh; "
                                   "pakai \"Small Size\" atau simpan file asli saja."
                                << "120.00 MB";
        QTest::newRow("same size") << 100 * MiB << JobStatus::Done << QString() << "\u2705 Selesai!" << 100
                                   << "\u2705 Kompres selesai." << "100.00 MB";
        // The job claims success, but the file it names does not exist. The page has to look for
        // itself and show the general failure, with the bar left at 37 where the work stopped.
        QTest::newRow("success without a file") << qint64(-1) << JobStatus::Done << QString() << "\u274C Gagal: Proses compress gagal."
                                                << 37 << QString() << QString();
        // Cancelling sets the bar back to 0, unlike a failure, which leaves it where it was.
        QTest::newRow("cancelled") << qint64(-1) << JobStatus::Cancelled << QString()
                                   << "\u274C Dibatalkan" << 0 << QString() << QString();
        // A text from FFmpeg that the page cannot explain is not shown as it is; the general
        // message takes its place.
        QTest::newRow("failed, unknown reason")
            << qint64(-1) << JobStatus::Failed << "Invalid data" << "\u274C Gagal: Proses compress gagal."
                                << 37 << QString() << QString();
        // A known reason is put in plain words with the folder, which is taken from the output
        // path in the message: "/media/cd/a.part.mp4" gives "/media/cd".
        QTest::newRow("failed, read-only folder")
            << qint64(-1) << JobStatus::Failed
            << "[out#0/mp4 @ 0x1] Error opening output /media/cd/a.part.mp4: Read-only file system"
            << "\u274C Gagal: Folder hanya-baca, file tidak bisa ditulis: /media/cd" << 37 << QString() << QString();
    }
    void finish_outcomes()
    {
        QFETCH(qint64, out_bytes);
        QFETCH(JobStatus, outcome);
        const bool success = outcome == JobStatus::Done;
        QFETCH(QString, ffmpeg_tail);
        QFETCH(QString, status);
        QFETCH(int, bar);
        QFETCH(QString, saving);
        QFETCH(QString, after);
        auto r = ready_page(out_bytes);
        TabCompress &page = *r->page;
        const CompressControls c(page);
        page.on_job_started();
        page.on_progress(37, "Tahap 1/1: export\u2026");
        // The output path is passed for each Done outcome, including the row in which no such file
        // exists.
        page.on_job_finished(test_jobs::ended(outcome, success ? r->output : QString(), ffmpeg_tail));

        QVERIFY(!page.is_running());
        QVERIFY(!c.elapsed_timer->isActive());
        QVERIFY(!c._btn_cancel->isVisible());
        QVERIFY(c._btn_compress->isVisible());
        QVERIFY(c._btn_compress->isEnabled());
        QVERIFY(c._btn_change->isEnabled());
        QVERIFY(c.progress_card->isVisible());
        QCOMPARE(c.lbl_status->text(), status);
        QCOMPARE(c.progress_bar->value(), bar);
        QCOMPARE(c.lbl_pct->text(), QString::number(bar) + "%");

        // Taken from the expected saving text and not from the outcome, since Done without a file
        // must look like a failure: no card, no confetti, no chime and no output path.
        const bool done = !saving.isEmpty();
        QCOMPARE(c.result_card->isVisible(), done);
        QCOMPARE(c._btn_folder->isVisible(), done);
        QCOMPARE(c.confetti->isVisible(), done);
        QCOMPARE(r->chimes, done ? 1 : 0);
        QCOMPARE(page.output_path_done(), done ? r->output : QString());
        if (done) {
            QCOMPARE(c.lbl_saving->text(), saving);
            // These two labels are reached by object name, so renaming them on the page gives a
            // null pointer here.
            QCOMPARE(page.findChild<QLabel *>("resultSize_Sebelum")->text(), QStringLiteral("100.00 MB"));
            QCOMPARE(page.findChild<QLabel *>("resultSize_Sesudah")->text(), after);
            QCOMPARE(c.result_location->edit_name->text(), QStringLiteral("rekaman_compressed.mp4"));
            QCOMPARE(c.result_location->edit_folder->text(), QFileInfo(r->output).absolutePath());
        }
    }

    // Each success bursts once more: the strip is disarmed after it was shown.
    void every_success_bursts_the_confetti()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        for (int run = 1; run <= 2; ++run) {
            page.on_job_started();
            QVERIFY(!c.confetti->isVisible());
            // Waits for the particles of the previous round to be gone. Otherwise the second round
            // could take old ones for a new burst.
            QTRY_VERIFY(c.confetti->particles().empty());
            page.on_job_finished(test_jobs::ended(JobStatus::Done, r->output));
            QVERIFY(c.confetti->isVisible());
            // The strip is armed to burst when it is shown, and showing it uses that up. It must
            // be read as disarmed at once, while the particles appear a little later.
            QVERIFY(!c.confetti->armed());
            QTRY_VERIFY_WITH_TIMEOUT(!c.confetti->particles().empty(), 2000);
            // One chime for each success, so the count equals the number of the run.
            QCOMPARE(r->chimes, run);
        }
    }

    void check_folder_opens_the_output_folder()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        page.on_job_started();
        page.on_job_finished(test_jobs::ended(JobStatus::Done, r->output));
        // The folder that holds the output, not the file itself, is what the desktop should be
        // asked to open.
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(r->output).absolutePath());

        c._btn_folder->click();
        QCOMPARE(m_desktop.urls, QList<QUrl>({folder}));

        // With the file gone the folder is still worth opening, so the same URL is recorded a
        // second time.
        QVERIFY(QFile::remove(r->output));
        c._btn_folder->click();
        QCOMPARE(m_desktop.urls, QList<QUrl>({folder, folder}));

        QVERIFY(QDir(QFileInfo(r->output).absolutePath()).removeRecursively());
        c._btn_folder->click();
        // With the folder gone as well there is nothing to open, and the count stays at two.
        QCOMPARE(m_desktop.urls.size(), 2);
    }

    // "Ganti Video" opens the chooser, as the drop zone's hint says: a chosen file replaces the
    // result of the last one; a closed chooser keeps everything as it was.
    void change_video_opens_the_chooser()
    {
        auto r = ready_page();
        TabCompress &page = *r->page;
        const CompressControls c(page);
        page.on_job_started();
        page.on_job_finished(test_jobs::ended(JobStatus::Done, r->output));
        QStringList asked;
        // Null at first, which plays a chooser closed without a file. It is captured by reference,
        // so giving it a path later changes the answer.
        QString answer;
        c.drop_zone->choose_file = [&](const QString &title, const QString &) {
            asked << title;
            return answer;
        };

        c._btn_change->click();
        QCOMPARE(asked.size(), 1);
        // Opening the chooser alone must not clear anything: source and result card stay until a
        // file is really chosen.
        QCOMPARE(page.input_path(), r->source);
        QVERIFY(c.result_card->isVisible());

        answer = sized_file(QFileInfo(r->source).absolutePath() + "/kedua.mp4", MiB);
        c._btn_change->click();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(page.input_path(), answer);
        // A new source makes the old output path meaningless, so it is emptied and the card and
        // the folder button that depend on it are hidden.
        QVERIFY(page.output_path_done().isEmpty());
        QVERIFY(!c.result_card->isVisible());
        QVERIFY(!c._btn_folder->isVisible());
        QCOMPARE(c.row_name->value(), QStringLiteral("kedua.mp4"));
    }
};

// Generates main() with the application object that widgets need. The include after it brings in
// the meta-object code for the Q_OBJECT classes defined in this source file, so it has to come
// after their definitions.
QTEST_MAIN(TestTabCompress)
#include "tst_tab_compress.moc"
