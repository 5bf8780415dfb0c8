/*
 * Drives a TabCbr widget through its public methods, its signals and the controls that CbrControls
 * exposes, and checks what the user would see after each step. A typical case builds the page,
 * passes it to prepare(), which swaps the clock, the ffprobe path and, if asked, the output dialog
 * for test versions, then calls load() and clicks. No conversion is run: the cases read
 * request_cbr with a signal spy and play the window's part by calling on_job_started, on_progress
 * and on_job_finished themselves. init() and cleanup() put a recorder in place of the desktop's
 * file handler around each case, so opening a folder leaves only a URL to compare.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/plans/cbr_engine.h"
#include "job_results.h"
#include "test_media.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/cbr_page.h"
#include "page_controls.h"
#include "ui_helpers.h"

// The CBR page on its own, with real ffprobe on small clips: what it reads, offers, asks the
// window for and shows of the window's reports.
namespace {

// Stands in for the desktop: records every local folder it is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Grows with each call until init() clears it, so the cases can compare both the count and the
    // last entry.
    QList<QUrl> urls;

public slots:
    // Must stay a slot with this name and a QUrl argument, because QDesktopServices finds it
    // through the string "open" given in init().
    void open(const QUrl &url) { urls << url; }
};

// What the page showed in its output dialog, and how the "user" answers it.
struct OutputDialogScript {
    // Becomes the dialog hook's return value: true confirms the output, false is a cancelled
    // dialog.
    bool accept = true;
    QString set_dir;   // replaces the folder text when not empty
    QString set_name;  // replaces the name text when not empty
    // Counts cancelled dialogs too, so 0 proves that a start was stopped before an output was
    // asked for.
    int runs = 0;
    QString title;
    // Both shown_ fields are taken before set_dir and set_name are typed in, so they hold what the
    // page offered and not the scripted answer.
    QString shown_dir;
    QString shown_name;
};

// Two seconds of 1280x720 H.264 video with stereo AAC sound. The size, length, codec and file name
// appear again as literal text in the checks on the info label, so changing an argument here means
// changing those checks.
QString hd_clip()
{
    return test_media::make(QStringLiteral("clip_sound_1280x720.mp4"),
                            {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=2",
                             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                             "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                             "-c:a", "aac", "-b:a", "64k", "-shortest"});
}

// In a suggested file name this moment reads 20250131_142501. The single-digit second shows that
// the parts are padded with zeros.
const QDateTime JAN31 = QDateTime(QDate(2025, 1, 31), QTime(14, 25, 1));
const QString DROP_TEXT = QStringLiteral("Drag & drop video, atau klik untuk pilih file");
// Compared with the zone's style sheet character by character, so a change of spacing or colour in
// the widget has to be repeated here.
const QString HIGHLIGHT = QStringLiteral(
    "QFrame#cbrDropZone { background-color: #fef9c3; border: 2px dashed #ca8a04; border-radius: 10px; }");

} // namespace

class TestTabCbr : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lives as long as the test object and so outlasts each registration made in init().
    DesktopRecorder m_desktop;
    // Raised before use, so the first folder is case1. Every call makes another folder, also
    // within one test or for each data row.
    int m_case = 0;

    // A fresh folder per test, so names chosen in one test never meet another's files.
    QString fresh_dir()
    {
        // The parent is the temporary directory, which is removed with the test object, so the
        // cases need not tidy up after themselves.
        const QString dir = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        QDir().mkpath(dir);
        return dir;
    }

    // Returns the path of the copy, or an empty string when copying fails. Callers pass the result
    // straight on, so a failed copy shows up in their next check on the page.
    static QString copy_to(const QString &source, const QString &dir, const QString &name)
    {
        const QString target = QDir(dir).filePath(name);
        // QFile::copy refuses to overwrite, so an older file of that name has to go first.
        QFile::remove(target);
        return QFile::copy(source, target) ? target : QString();
    }

    // The page as the window sets it up, with the clock standing still at `now`.
    static void prepare(TabCbr &page, QDateTime *now, OutputDialogScript *script = nullptr)
    {
        page.ffprobe_path = test_media::ffprobe_path();
        page.clock = [now] { return *now; };
        if (script) {
            // Takes the place of running the dialog: the page hands over the dialog it has filled
            // in, the script reads and edits the fields, and the page goes on with the returned
            // answer. No modal window has to be operated.
            page.run_output_dialog = [script](OutputPathDialog &dialog) {
                ++script->runs;
                script->title = dialog.windowTitle();
                script->shown_dir = dialog.edit_dir->text();
                script->shown_name = dialog.edit_name->text();
                // Empty means leave the offered text alone, so a script cannot express a user who
                // clears a field.
                if (!script->set_dir.isEmpty())
                    dialog.edit_dir->setText(script->set_dir);
                if (!script->set_name.isEmpty())
                    dialog.edit_name->setText(script->set_name);
                return script->accept;
            };
        }
        page.resize(700, 800);
        // isVisible() is true only when the parents are shown as well, so without this the
        // visibility checks on the controls would fail for the wrong reason.
        page.show();
    }

    // Hands `path` to the page the way the drop zone does and waits for the probe.
    static bool load(TabCbr &page, const QString &path)
    {
        page.on_file_selected(path);
        QElapsedTimer waited;
        waited.start();
        // The probe answers through the event loop, so the wait has to keep that loop turning; a
        // plain sleep would never let is_reading() change.
        while (page.is_reading() && waited.elapsed() < 30000)
            QTest::qWait(20);
        return !page.input_path().isEmpty() && !page.is_reading();
    }

private slots:
    // Makes the media once before the cases. A failure here makes Qt Test skip the test functions,
    // so a missing tool is reported once instead of as many puzzling failures.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!test_media::ffprobe_path().isEmpty(), "ffprobe is needed on PATH");
        QVERIFY(!hd_clip().isEmpty());
        QVERIFY(!test_media::portrait_clip().isEmpty());
        QVERIFY(!test_media::clip_silent().isEmpty());
        QVERIFY(!test_media::clip_with_sound().isEmpty());
    }

    void init()
    {
        // Qt Test calls init() before each test function and each data row, so the recorded URLs
        // never carry over from one to the next.
        m_desktop.urls.clear();
        // Only the "file" scheme is redirected. From here on QDesktopServices::openUrl with a
        // local path calls the recorder and starts no file manager.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    }

    void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Nothing can start before a file is chosen; with no file every preset may be picked.
    void an_empty_page_offers_the_defaults()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        QCOMPARE(page.selected_preset(), QStringLiteral("720"));
        QVERIFY(c.preset_buttons.value("720")->isChecked());
        QVERIFY(!c.preset_buttons.value("1080")->isChecked());
        QCOMPARE(c.preset_buttons.value("1080")->text(), QStringLiteral("1080 · 6500 · 30fps"));
        QCOMPARE(c.lbl_preset_desc->text(), QStringLiteral("YouTube Live 720p — CBR 2500 kbps"));
        QCOMPARE(page.keyframe_sec(), 2);
        QStringList kf_texts;
        // Folding the tick into the text lets one comparison check the labels, their order and
        // that exactly one button is ticked. The star belongs to the label of the 2 second button.
        for (QPushButton *button : c.keyframe_buttons)
            kf_texts << button->text() + (button->isChecked() ? "[x]" : "");
        QCOMPARE(kf_texts, QStringList({"1s", "2s★[x]", "3s", "4s"}));
        QVERIFY(c.chk_audio->isChecked());
        QVERIFY(!c._btn_start->isEnabled());
        QVERIFY(c._btn_start->isVisible());
        QVERIFY(!c._btn_change->isVisible());
        QVERIFY(!c._btn_cancel->isVisible());
        QVERIFY(!c._btn_folder->isVisible());
        QVERIFY(!c.progress_card->isVisible());
        QVERIFY(!c.info_label->isVisible());
        QVERIFY(page.suggested_name().isEmpty());

        // With no source read there is no size limit yet, so 1080 can be picked here, unlike in
        // a_small_source_keeps_720.
        c.preset_buttons.value("1080")->click();
        QCOMPARE(page.selected_preset(), QStringLiteral("1080"));
        QVERIFY(!c.preset_buttons.value("720")->isChecked());
        QCOMPARE(c.lbl_preset_desc->text(), QStringLiteral("YouTube Live 1080p — CBR 6500 kbps"));
        c.keyframe_buttons.value(4)->click();
        QCOMPARE(page.keyframe_sec(), 4);
        QVERIFY(!c.keyframe_buttons.value(2)->isChecked());

        // Nothing to convert: the start does not even ask for an output.
        OutputDialogScript script;
        // The first call gave no script; this one installs the dialog hook so that a wrongly
        // opened dialog would be counted.
        prepare(page, &now, &script);
        QSignalSpy requests(&page, &TabCbr::request_cbr);
        // The button is disabled, so the method is called directly to show that it checks for a
        // missing file itself.
        page.start_conversion();
        QCOMPARE(script.runs, 0);
        QCOMPARE(requests.count(), 0);
    }

    // The zone lights up only for a drag that carries files, and a drop reads the first file.
    void a_dropped_file_is_read_and_shown()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        MediaDropZone *zone = c.drop_zone;
        QCOMPARE(zone->objectName(), QStringLiteral("cbrDropZone"));
        QCOMPARE(zone->lbl_text->text(), DROP_TEXT);

        // A drag with plain text has no URLs: the zone must neither accept it nor change its
        // style.
        QMimeData text_only;
        text_only.setText("hello");
        QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &text_only, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &text_enter);
        QVERIFY(!text_enter.isAccepted());
        QVERIFY(zone->styleSheet().isEmpty());

        const QString clip = copy_to(hd_clip(), fresh_dir(), "hd.mp4");
        QMimeData files;
        // Two files are dropped. The input path checked below is the first one, so the portrait
        // clip must be ignored.
        files.setUrls({QUrl::fromLocalFile(clip), QUrl::fromLocalFile(test_media::portrait_clip())});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(zone->styleSheet(), HIGHLIGHT);
        // Leaving without a drop has to remove the highlight too.
        QDragLeaveEvent leave;
        QApplication::sendEvent(zone, &leave);
        QVERIFY(zone->styleSheet().isEmpty());

        // Lights the zone again, so the empty style after the drop proves that the drop itself
        // cleared it.
        QApplication::sendEvent(zone, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &drop);
        QVERIFY(zone->styleSheet().isEmpty());
        QCOMPARE(page.input_path(), clip);
        // sendEvent returns without a turn of the event loop, so the probe's answer cannot have
        // arrived yet. This group checks the state in between: the name is known, the details are
        // not, and the start is blocked.
        QCOMPARE(c.info_label->text(), QStringLiteral("Membaca info video…"));
        QVERIFY(c.info_label->isVisible());
        QCOMPARE(zone->lbl_text->text(), QStringLiteral("hd.mp4"));
        QVERIFY(c._btn_change->isVisible());
        QVERIFY2(!c._btn_start->isEnabled(), "no start before the source is known");

        QTRY_VERIFY_WITH_TIMEOUT(!page.is_reading(), 30000);
        const QString info = c.info_label->text();
        QVERIFY2(info.startsWith(QStringLiteral("<b>hd.mp4</b><br>1280x720 · 00:00:02 · ")), qPrintable(info));
        QVERIFY2(info.endsWith(QStringLiteral(" · codec h264 · ada audio")), qPrintable(info));
        // The size in KB is matched by pattern, because the encoded length depends on the
        // installed encoder.
        QVERIFY2(QRegularExpression(QStringLiteral(" · \\d+\\.\\d KB · ")).match(info).hasMatch(), qPrintable(info));
        QCOMPARE(page.video_width(), 1280);
        QCOMPARE(page.video_height(), 720);
        QVERIFY(page.has_audio());
        QVERIFY(c.chk_audio->isChecked() && c.chk_audio->isEnabled());
        QVERIFY(c._btn_start->isEnabled());

        // A click opens the chooser; cancelling it changes nothing.
        QString asked_title, asked_filter;
        // Stands in for the file chooser. The empty string it returns is what a cancelled chooser
        // gives, and the page must then keep the clip it has.
        zone->choose_file = [&](const QString &title, const QString &filter) {
            asked_title = title;
            asked_filter = filter;
            return QString();
        };
        QTest::mouseClick(zone, Qt::LeftButton);
        QCOMPARE(asked_title, QStringLiteral("Pilih Video"));
        QCOMPARE(asked_filter, QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.ts *.flv)"));
        QCOMPARE(page.input_path(), clip);
    }

    // Paths that are not files are ignored (a file ffprobe cannot read is refused: see
    // a_source_without_a_picture_is_refused_at_once).
    void unusable_paths()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        const QString dir = fresh_dir();
        // Emitting the zone's signal uses the same connection as a real drop. The first path does
        // not exist, the second is a folder; neither may start a probe or show the info label.
        emit c.drop_zone->file_dropped(dir + "/missing.mp4");
        emit c.drop_zone->file_dropped(dir);
        QVERIFY(page.input_path().isEmpty());
        QVERIFY(!page.is_reading());
        QVERIFY(!c.info_label->isVisible());
        QVERIFY(!c._btn_change->isVisible());

    }

    // A probe that fails leaves the file chosen: the user may still try the conversion.
    void a_failing_probe_is_reported()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        const QString dir = fresh_dir();
        // The fake ffprobe ends normally and prints well-formed JSON, so what fails is reading the
        // duration "abc", not running the program.
        page.ffprobe_path = test_media::write_script(
            dir, "ffprobe", "echo '{\"format\": {\"duration\": \"abc\"}, \"streams\": []}'\n");
        // load() gives true although the probe failed, because the path is kept and the reading is
        // over.
        QVERIFY(load(page, test_media::clip_with_sound()));
        // The label shows rich text, so the quotes around the bad value are escaped as &quot;.
        QVERIFY2(c.info_label->text().startsWith(
                     QStringLiteral("Gagal membaca file: Durasi file tidak dapat dibaca (nilai &quot;abc&quot;")),
                 qPrintable(c.info_label->text()));
        QCOMPARE(page.input_path(), test_media::clip_with_sound());
        QVERIFY(c._btn_start->isEnabled());
    }

    void the_preset_follows_the_source_size_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("full_hd_allowed");
        // A longer side of 1280 is not enough for 1080: this row keeps the button disabled
        // although one side exceeds 1080 pixels. The portrait row, 1080 wide and 1920 high,
        // enables it.
        QTest::newRow("1280x720") << hd_clip() << "720" << false;
        QTest::newRow("320x240") << test_media::clip_with_sound() << "720" << false;
        QTest::newRow("1080x1920 portrait") << test_media::portrait_clip() << "1080" << true;
    }
    void the_preset_follows_the_source_size()
    {
        QFETCH(QString, clip);
        QFETCH(QString, expected);
        QFETCH(bool, full_hd_allowed);
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        // A choice made before the file was read does not survive it.
        c.preset_buttons.value(expected == "720" ? "1080" : "720")->click();
        // The preset clicked just before is the opposite of the expected one, so a pass cannot
        // come from the default or from an old choice that happened to fit.
        QVERIFY(load(page, clip));
        QCOMPARE(page.selected_preset(), expected);
        QVERIFY(c.preset_buttons.value(expected)->isChecked());
        QPushButton *full_hd = c.preset_buttons.value("1080");
        QCOMPARE(full_hd->isEnabled(), full_hd_allowed);
        QCOMPARE(full_hd->toolTip(),
                 full_hd_allowed ? QString() : QStringLiteral("Sumber di bawah 1080p — preset ini dinonaktifkan"));
        // 720 stays available for every row, even for the 320x240 source that is smaller than it.
        QVERIFY(c.preset_buttons.value("720")->isEnabled());
        QVERIFY(c.preset_buttons.value("720")->toolTip().isEmpty());
    }

    // The disabled 1080 button cannot be chosen, not even by a direct call.
    void a_small_source_keeps_720()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        QVERIFY(load(page, hd_clip()));
        QTest::mouseClick(c.preset_buttons.value("1080"), Qt::LeftButton);
        QCOMPARE(page.selected_preset(), QStringLiteral("720"));
        QVERIFY(c.preset_buttons.value("720")->isChecked());
        QVERIFY(!c.preset_buttons.value("1080")->isChecked());
        // Goes around the disabled button: select_preset has to refuse by itself and leave the
        // ticks, the description and the suggested name as they were.
        page.select_preset("1080");
        QCOMPARE(page.selected_preset(), QStringLiteral("720"));
        QVERIFY(!c.preset_buttons.value("1080")->isChecked());
        QCOMPARE(c.lbl_preset_desc->text(), QStringLiteral("YouTube Live 720p — CBR 2500 kbps"));
        QVERIFY(page.suggested_name().contains("_CBR_720_"));
    }

    // The suggestion is made when the file is read and again at each preset choice, with the
    // time of that moment; the dialog offers it in the source's folder.
    void the_suggested_name_is_offered()
    {
        QDateTime now = JAN31;
        OutputDialogScript script;
        script.accept = false;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        const QString dir = fresh_dir();
        // The colon becomes an underscore, while the question mark leaves no extra one before
        // "_CBR_". The result is "My Clip_ final", then the preset, the date and the time, then
        // ".mp4" in place of ".mov".
        const QString source = copy_to(test_media::portrait_clip(), dir, "My Clip: final?.mov");
        QVERIFY(load(page, source));
        page.select_preset("720");
        QCOMPARE(page.suggested_name(), QStringLiteral("My Clip_ final_CBR_720_20250131_142501.mp4"));

        // Moving the clock alone renames nothing; the click that follows makes the new name, now
        // with 1080 and 20250201_080009.
        now = QDateTime(QDate(2025, 2, 1), QTime(8, 0, 9));
        c.preset_buttons.value("1080")->click();
        QCOMPARE(page.suggested_name(), QStringLiteral("My Clip_ final_CBR_1080_20250201_080009.mp4"));

        QSignalSpy requests(&page, &TabCbr::request_cbr);
        c._btn_start->click();
        QCOMPARE(script.runs, 1);
        QCOMPARE(script.title, QStringLiteral("CONVERT TO CBR — Output"));
        QCOMPARE(script.shown_dir, dir);
        QCOMPARE(script.shown_name, QStringLiteral("My Clip_ final_CBR_1080_20250201_080009.mp4"));
        // The dialog was opened once and cancelled, so no request may leave the page.
        QCOMPARE(requests.count(), 0);
        QVERIFY2(page.output_dir().isEmpty(), "a cancelled dialog remembers nothing");
    }

    // The request carries the page's choices; sound is kept only when asked for and present.
    void the_request_carries_the_choices_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("untick_audio");
        QTest::addColumn<bool>("expected_audio");
        // The three rows separate the two conditions: sound is sent as true only with a source
        // that has it and a box left ticked.
        QTest::newRow("with sound") << test_media::clip_with_sound() << false << true;
        QTest::newRow("sound not wanted") << test_media::clip_with_sound() << true << false;
        QTest::newRow("silent source") << test_media::clip_silent() << false << false;
    }
    void the_request_carries_the_choices()
    {
        QFETCH(QString, clip);
        QFETCH(bool, untick_audio);
        QFETCH(bool, expected_audio);
        QDateTime now = JAN31;
        OutputDialogScript script;
        const QString out_dir = fresh_dir();
        script.set_dir = out_dir;
        script.set_name = "live";
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        QVERIFY(load(page, clip));
        if (untick_audio)
            c.chk_audio->setChecked(false);
        // The page itself unticks and disables the box for a silent source, so the false in the
        // request does not depend on the user.
        if (clip == test_media::clip_silent()) {
            QVERIFY(!c.chk_audio->isChecked());
            QVERIFY(!c.chk_audio->isEnabled());
        }
        // Three seconds differs from the default of 2, so the request can only hold 3 if the click
        // was carried over.
        c.keyframe_buttons.value(3)->click();

        QSignalSpy requests(&page, &TabCbr::request_cbr);
        c._btn_start->click();
        QCOMPARE(requests.count(), 1);
        const QList<QVariant> args = requests.takeFirst();
        QCOMPARE(args.at(0).toString(), clip);
        // The script typed "live" without an extension; the page adds ".mp4" and joins the name to
        // the chosen folder.
        QCOMPARE(args.at(1).toString(), out_dir + "/live.mp4");
        QCOMPARE(args.at(2).toString(), QStringLiteral("720"));
        QCOMPARE(args.at(3).toInt(), 3);
        QCOMPARE(args.at(4).toBool(), expected_audio);
    }

    // The folder and the name are remembered for the next start; a name Windows would refuse
    // is made acceptable before it is used.
    void the_chosen_output_is_remembered()
    {
        QDateTime now = JAN31;
        OutputDialogScript script;
        const QString out_dir = fresh_dir();
        script.set_dir = out_dir;
        // Both angle brackets become underscores and the extension is added: "a<b>" turns into
        // "a_b_.mp4".
        script.set_name = "a<b>";
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        QVERIFY(load(page, test_media::clip_with_sound()));
        QSignalSpy requests(&page, &TabCbr::request_cbr);
        c._btn_start->click();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(1).toString(), out_dir + "/a_b_.mp4");

        // With the overrides empty the dialog is confirmed as offered, so the second request shows
        // what the page remembered. That is the cleaned name with its extension, and ".mp4" is not
        // added twice.
        script.set_dir.clear();
        script.set_name.clear();
        c._btn_start->click();
        QCOMPARE(script.shown_dir, out_dir);
        QCOMPARE(script.shown_name, QStringLiteral("a_b_.mp4"));
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(1).at(1).toString(), out_dir + "/a_b_.mp4");
    }

    // FFmpeg would overwrite the file it reads: the source's own name, also through a link,
    // becomes "{stem}_out.mp4" beside it.
    void the_source_is_never_the_output_data()
    {
        QTest::addColumn<bool>("through_link");
        QTest::addColumn<QString>("expected_name");
        // The new name is built from the name that was typed, not from the file behind it:
        // "alias.mp4" points to take.mp4 but becomes "alias_out.mp4".
        QTest::newRow("same name") << false << "take_out.mp4";
        QTest::newRow("symbolic link") << true << "alias_out.mp4";
    }
    void the_source_is_never_the_output()
    {
        QFETCH(bool, through_link);
        QFETCH(QString, expected_name);
        QDateTime now = JAN31;
        const QString dir = fresh_dir();
        const QString source = copy_to(test_media::clip_with_sound(), dir, "take.mp4");
        // Here the two paths differ as text and lead to one file, so comparing the strings alone
        // would not catch the clash.
        if (through_link)
            QVERIFY(QFile::link(source, dir + "/alias.mp4"));
        OutputDialogScript script;
        script.set_dir = dir;
        script.set_name = through_link ? "alias.mp4" : "take.mp4";
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        QVERIFY(load(page, source));
        QSignalSpy requests(&page, &TabCbr::request_cbr);
        c._btn_start->click();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(1).toString(), dir + "/" + expected_name);
    }

    // The dialog's checks are read again after it closes; a folder that vanished meanwhile
    // stops the start with the dialog's text.
    void an_invalid_output_folder_stops_the_start()
    {
        QDateTime now = JAN31;
        OutputDialogScript script;
        // The folder is never created, which gives the same state as one deleted while the dialog
        // was open.
        script.set_dir = fresh_dir() + "/gone";
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        QVERIFY(load(page, test_media::clip_with_sound()));
        QSignalSpy requests(&page, &TabCbr::request_cbr);
        ui_test::SeenBox seen;
        // Has to be set up before the click, because the message box appears while the click is
        // still being handled and its result is checked right after.
        ui_test::answer_next_message_box(QMessageBox::Ok, &seen);
        c._btn_start->click();
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("CBR"));
        QCOMPARE(seen.text, QStringLiteral("Folder output tidak valid. Pilih folder yang ada."));
        QCOMPARE(requests.count(), 0);
        // The refused folder is not remembered either, so it cannot be offered at the next start.
        QVERIFY(page.output_dir().isEmpty());
    }

    // While the window runs the job: the card with progress and the running time, "Batalkan"
    // instead of the start; a file dropped meanwhile becomes the next input only.
    void a_running_conversion_shows_progress()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        QVERIFY(load(page, test_media::clip_with_sound()));
        // Called by hand in the window's place. The page takes the start time from its clock here,
        // so the elapsed text counts from JAN31.
        page.on_job_started();
        QVERIFY(page.is_running());
        QVERIFY(c.progress_card->isVisible());
        QCOMPARE(c.progress_bar->value(), 0);
        QCOMPARE(c.lbl_percent->text(), QStringLiteral("0%"));
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Mengonversi ke CBR…"));
        QCOMPARE(c.lbl_elapsed->text(), QStringLiteral("00:00"));
        QVERIFY(!c._btn_start->isVisible());
        QVERIFY(c._btn_cancel->isVisible());
        QVERIFY(!c._btn_change->isEnabled());
        QVERIFY(c._timer->isActive());
        QCOMPARE(c._timer->interval(), 500);

        QSignalSpy cancels(&page, &TabCbr::request_cancel);
        // The button only sends a request. The page stays in its running state until
        // on_job_finished arrives, which is why progress is still accepted below.
        c._btn_cancel->click();
        QCOMPARE(cancels.count(), 1);

        page.on_progress(42, QStringLiteral("Tahap 1/1: export…"));
        QCOMPARE(c.progress_bar->value(), 42);
        QCOMPARE(c.lbl_percent->text(), QStringLiteral("42%"));
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Tahap 1/1: export…"));
        // The bar is held to 0 to 100 while the percent text repeats the number it was given. An
        // empty status text leaves the previous one standing.
        page.on_progress(150, QString());
        QCOMPARE(c.progress_bar->value(), 100);
        QCOMPARE(c.lbl_percent->text(), QStringLiteral("150%"));
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Tahap 1/1: export…"));
        page.on_progress(-5, QStringLiteral("Dibatalkan"));
        QCOMPARE(c.progress_bar->value(), 0);
        QCOMPARE(c.lbl_status->text(), QStringLiteral("Dibatalkan"));

        // 3660 seconds are 61 minutes. The label changes at the next 500 ms tick of the timer, so
        // the check has to wait for it.
        now = JAN31.addSecs(3660);
        QTRY_COMPARE(c.lbl_elapsed->text(), QStringLiteral("61:00"));

        QVERIFY(load(page, test_media::portrait_clip()));
        QCOMPARE(page.input_path(), test_media::portrait_clip());
        QVERIFY(!c._btn_start->isVisible());
        // The newly read file would allow a start, but the running job keeps the button disabled
        // as well as hidden.
        QVERIFY(!c._btn_start->isEnabled());

        page.on_job_finished(test_jobs::ended(JobStatus::Cancelled));
        QVERIFY(!c._timer->isActive());
        QVERIFY(c._btn_start->isVisible());
        // Enabled at once, because the file loaded during the run is already known and needs no
        // second probe.
        QVERIFY(c._btn_start->isEnabled());
        QVERIFY(!c._btn_cancel->isVisible());
        QVERIFY(c._btn_change->isEnabled());
    }

    void elapsed_text_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("under a minute") << qint64(59) << "00:59";
        QTest::newRow("minute and seconds") << qint64(65) << "01:05";
        // Minutes are not folded into hours: 3660 / 60 gives 61, and 7509 gives 125 minutes with 9
        // seconds left. A negative difference counts as zero.
        QTest::newRow("past an hour") << qint64(3660) << "61:00";
        QTest::newRow("three digits of minutes") << qint64(7509) << "125:09";
        QTest::newRow("clock set back") << qint64(-3) << "00:00";
    }
    void elapsed_text()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(cbr_elapsed_text(seconds), expected);
    }

    // A source that cannot give a picture is refused when it is chosen, with its name and the
    // reason, not after the output dialog; the page is empty again.
    void a_source_without_a_picture_is_refused_at_once_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("said");
        // Each row fails for a different reason, and each text ends with the bare file name,
        // without its folder.
        QTest::newRow("sound only") << test_media::wav() << "File tidak berisi gambar video: " + QFileInfo(test_media::wav()).fileName();
        QTest::newRow("not media") << test_media::not_media() << "Bukan file media yang bisa dibaca: " + QFileInfo(test_media::not_media()).fileName();
        QTest::newRow("empty") << test_media::zero_byte() << "File kosong (0 byte): " + QFileInfo(test_media::zero_byte()).fileName();
    }
    void a_source_without_a_picture_is_refused_at_once()
    {
        QFETCH(QString, source);
        QFETCH(QString, said);
        QDateTime now = JAN31;
        OutputDialogScript script;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        // load() also gives false when time runs out, so the next line confirms that the reading
        // really ended.
        QVERIFY(!load(page, source));
        QTRY_VERIFY(!page.is_reading());
        QVERIFY(page.input_path().isEmpty());
        QCOMPARE(c.info_label->text(), "\u26A0\uFE0F " + said);
        QVERIFY(c.info_label->isVisible());
        QVERIFY(!c._btn_start->isEnabled());
        // A direct call past the disabled button must stop before the output dialog, as on an
        // empty page.
        page.start_conversion();
        QCOMPARE(script.runs, 0);
    }

    // An unrelated file at the chosen name is replaced only after "Ya"; "Tidak" goes back to the
    // output dialog with the typed name, and closing that dialog starts nothing.
    void existing_output_is_asked_about()
    {
        QDateTime now = JAN31;
        OutputDialogScript script;
        const QString dir = fresh_dir();
        script.set_dir = dir;
        script.set_name = "siaran";
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        QVERIFY(load(page, test_media::clip_with_sound()));
        // The typed name has no extension, so the page must add ".mp4" before it looks for an
        // existing file.
        const QString taken = dir + "/siaran.mp4";
        QFile f(taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("lama");
        f.close();

        QStringList asked;
        QString offered;
        // One answer for each question, in order: the first start is declined, the second may
        // replace the file.
        QList<ExistingOutputChoice> answers{ExistingOutputChoice::Cancel, ExistingOutputChoice::Replace};
        // Runs after the first dialog was accepted. Setting accept to false here affects the
        // dialog that opens next, which ends the first start; without it the page would ask about
        // the same name again.
        page.choose_existing_output = [&](const QString &path, const QString &free_path) {
            asked << path;
            offered = free_path;
            if (asked.size() == 1)
                script.accept = false;  // the second dialog is cancelled
            return answers.value(asked.size() - 1);
        };
        QSignalSpy requests(&page, &TabCbr::request_cbr);
        c._btn_start->click();
        QCOMPARE(asked, QStringList{taken});
        QCOMPARE(offered, dir + "/siaran_2.mp4");
        // The first dialog was confirmed and the second, opened after the refusal, was cancelled.
        // The second shows "siaran" as it was typed, without the added extension.
        QCOMPARE(script.runs, 2);
        QCOMPARE(script.shown_dir, dir);
        QCOMPARE(script.shown_name, QStringLiteral("siaran"));
        QCOMPARE(requests.count(), 0);

        // A refusal is not remembered as an answer: the same name is asked about again, and
        // Replace then sends the request with the path unchanged.
        script.accept = true;
        c._btn_start->click();
        QCOMPARE(asked, QStringList({taken, taken}));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests[0].value(1).toString(), taken);
    }

    void the_end_of_a_conversion_data()
    {
        QTest::addColumn<JobStatus>("outcome");
        QTest::addColumn<bool>("output_exists");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("result");  // empty: no result text shown
        QTest::addColumn<bool>("folder_button");
        // The text {dir} is replaced in the check, because each row gets its own folder. The 2048
        // bytes written there read as 2.0 KB.
        QTest::newRow("success") << JobStatus::Done << true << "" << "Selesai" << "✅ CBR siap\nNama file: hasil.mp4\nFolder: {dir}\nUkuran: 2.0 KB" << true;
        QTest::newRow("cancelled") << JobStatus::Cancelled << false << "" << "Gagal / dibatalkan"
                                   << "" << false;
        QTest::newRow("ffmpeg failed") << JobStatus::Failed << false << "Error opening output\nPermission denied"
                                       << "Gagal / dibatalkan" << "Error opening output\nPermission denied" << false;
        QTest::newRow("failed without text") << JobStatus::Failed << false << "" << "Gagal / dibatalkan" << "Gagal mengonversi."
                                             << false;
        // Done alone is not enough: with no output file the page shows the same texts as for a
        // failure without a message.
        QTest::newRow("success, but no file") << JobStatus::Done << false << "" << "Gagal / dibatalkan" << "Gagal mengonversi."
                                              << false;
    }
    void the_end_of_a_conversion()
    {
        QFETCH(JobStatus, outcome);
        const bool success = outcome == JobStatus::Done;
        QFETCH(bool, output_exists);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QFETCH(QString, result);
        QFETCH(bool, folder_button);
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        const QString out = fresh_dir() + "/hasil.mp4";
        if (output_exists) {
            // The file object ends with this block, which closes it and writes the 2048 bytes to
            // disk before the page looks at the size.
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, 'x'));
        }
        page.on_job_started();
        // 37 is a mark for later: after a failure or a cancel the bar must still stand there, and
        // only a real success moves it to 100.
        page.on_progress(37, QStringLiteral("Tahap 1/1: export…"));
        // The page shows the failure's text as the job worded it.
        JobResult ended = test_jobs::ended(outcome, success ? out : QString());
        ended.message = message;
        page.on_job_finished(ended);

        QCOMPARE(c.lbl_status->text(), status);
        QCOMPARE(c.result_label->isVisible(), !result.isEmpty());
        if (!result.isEmpty())
            QCOMPARE(c.result_label->text(), QString(result).replace("{dir}", QFileInfo(out).absolutePath()));
        QCOMPARE(c._btn_folder->isVisible(), folder_button);
        QCOMPARE(c.progress_bar->value(), folder_button ? 100 : 37);
        // The finished path is kept only when the file was there; in the other rows it stays
        // empty.
        QCOMPARE(page.output_path_done(), folder_button ? out : QString());
        QVERIFY(!page.is_running());
    }

    // "Cek Folder" opens the folder of the last result, else the last chosen output folder,
    // and nothing when there is none or it is gone.
    void check_folder_opens_the_output_folder()
    {
        QDateTime now = JAN31;
        OutputDialogScript script;
        const QString chosen_dir = fresh_dir();
        script.set_dir = chosen_dir;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now, &script);
        // Neither a result nor a chosen folder exists yet, so nothing may be opened.
        page.open_output_folder();
        QCOMPARE(m_desktop.urls.size(), 0);

        QVERIFY(load(page, test_media::clip_with_sound()));
        // Accepting the dialog is enough to remember the folder; no job has been started or
        // finished at this point.
        c._btn_start->click();
        page.open_output_folder();
        QCOMPARE(m_desktop.urls, QList<QUrl>({QUrl::fromLocalFile(chosen_dir)}));

        const QString result_dir = fresh_dir();
        const QString out = result_dir + "/hasil.mp4";
        // An empty file will do, since the page needs it to exist for the job to count as done.
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        page.on_job_started();
        page.on_job_finished(test_jobs::ended(JobStatus::Done, out));
        // The result lies in another folder than the one chosen in the dialog, so this shows that
        // the result comes first.
        c._btn_folder->click();
        QCOMPARE(m_desktop.urls.size(), 2);
        QCOMPARE(m_desktop.urls.last(), QUrl::fromLocalFile(result_dir));

        QVERIFY(QFile::remove(out));
        // The chosen folder still exists, yet the count stays at 2: a result whose folder is gone
        // does not fall back to it.
        QVERIFY(QDir(result_dir).removeRecursively());
        c._btn_folder->click();
        QCOMPARE(m_desktop.urls.size(), 2);
    }

    // "Ganti Video" forgets the file, also one still being read: its late answer is dropped,
    // as is the answer for a file replaced by a newer choice.
    void changing_the_video()
    {
        QDateTime now = JAN31;
        TabCbr page;
        const CbrControls c(page);
        prepare(page, &now);
        // Holds both the ffprobe script and the slow_done marker that the script leaves behind.
        const QString dir = fresh_dir();
        // The portrait clip answers late, after the marker says its probe is over.
        page.ffprobe_path = test_media::write_script(
            dir, "ffprobe",
            QStringLiteral("case \"$*\" in *portrait*) sleep 1 ;; esac\n"
                           "\"%1\" \"$@\"; rc=$?\n"
                           "case \"$*\" in *portrait*) touch \"%2/slow_done\" ;; esac\n"
                           "exit $rc\n")
                .arg(test_media::ffprobe_path(), dir));

        // Starts the slow probe and does not wait, so the next file is chosen while the first is
        // still being read.
        emit c.drop_zone->file_dropped(test_media::portrait_clip());
        QVERIFY(load(page, hd_clip()));
        // The marker is written when the script is nearly over, so this waits for the replaced
        // probe to run to its end. It would time out if the page stopped that process early.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir + "/slow_done"), 30000);
        // The script exits just after writing the marker; the pause gives the page time to receive
        // the late answer and, if it were not dropped, to show it.
        QTest::qWait(500);
        QCOMPARE(page.input_path(), hd_clip());
        // The portrait clip would have switched the preset to 1080, so 720 shows that its answer
        // was not used.
        QCOMPARE(page.selected_preset(), QStringLiteral("720"));
        QVERIFY(c.info_label->text().startsWith("<b>clip_sound_1280x720.mp4</b>"));

        c._btn_change->click();
        QVERIFY(page.input_path().isEmpty());
        QVERIFY(page.suggested_name().isEmpty());
        QVERIFY(!c.info_label->isVisible());
        QCOMPARE(c.drop_zone->lbl_text->text(), DROP_TEXT);
        QVERIFY(!c._btn_change->isVisible());
        QVERIFY(!c._btn_start->isEnabled());
        // The last source's limits stay until the next file is read.
        QVERIFY(!c.preset_buttons.value("1080")->isEnabled());

        // The marker of the first round must go, or the wait below would end before the second
        // probe has finished.
        QFile::remove(dir + "/slow_done");
        emit c.drop_zone->file_dropped(test_media::portrait_clip());
        // Clicked while the portrait clip is still being read, so the answer arrives at a page
        // with no file chosen.
        c._btn_change->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir + "/slow_done"), 30000);
        QTest::qWait(500);
        QVERIFY(page.input_path().isEmpty());
        QVERIFY(!c.info_label->isVisible());
        QCOMPARE(page.selected_preset(), QStringLiteral("720"));
        QVERIFY(!c._btn_start->isEnabled());
    }
};

// Provides the main function and the application object the widgets need. The moc file is included
// after it because two Q_OBJECT classes are defined in this source file and their generated code
// must see the full definitions.
QTEST_MAIN(TestTabCbr)
#include "tst_tab_cbr.moc"
