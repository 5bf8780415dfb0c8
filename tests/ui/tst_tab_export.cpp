/*
 * Drives a real TabExport as a user would, through the controls that ExportControls hands out, and
 * compares the panel's public getters, label texts, visibility and minimum sizes with fixed
 * expectations. Test functions build their own panel, so a choice made in one does not carry over
 * to the next; the application's style and style sheet are shared by the whole run. Expected
 * strings are compared exactly, rich-text markup included, so a reworded label in the panel needs
 * the same change here. The helpers in the unnamed namespace turn a combo box into plain lists,
 * which lets one comparison cover the number, order and state of its entries.
 */
#include <QtTest>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/widgets/app_theme.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/pages/export_page.h"

#include "page_controls.h"

// The export settings panel on its own: the window calls its methods; the tests find its
// controls as a user does.
namespace {

// Reads the texts in index order, so comparing with a literal list checks wording, count and order
// at once. An empty box gives an empty list.
QStringList item_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Finds the box around the duration inputs by its object name, so renaming it in the panel trips
// the assertion in a debug build. The page owns the returned widget; don't keep the pointer longer
// than the page.
QScrollArea *duration_scroll(TabExport &page)
{
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("exportDurationScroll"));
    Q_ASSERT(scroll);
    return scroll;
}

// QComboBox has no getter for the enabled state of a single entry, so this asks the model for the
// item flags. Position i in the result is entry i: {true, false, true, false, true} means entries
// 1 and 3 cannot be picked.
QList<bool> enabled_entries(const QComboBox *combo)
{
    QList<bool> out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->model()->flags(combo->model()->index(i, 0)).testFlag(Qt::ItemIsEnabled);
    return out;
}

} // namespace

// QTest finds the private slots through the meta-object, hence Q_OBJECT, and runs them in the
// order they are declared. A slot whose name ends in _data is not a test itself: it fills the
// table for the slot of the same name without the suffix, which then runs once per row.
class TestTabExport : public QObject {
    Q_OBJECT

private slots:
    // Pins the state of a new panel before any method is called on it. The page is never shown
    // here, so isVisible() would be false for all its children; isVisibleTo(&page) tells instead
    // whether a control would appear if the page were shown.
    void starts_with_fast_mode_and_automatic_duration()
    {
        TabExport page;
        const ExportControls ui(page);
        QCOMPARE(page.objectName(), QStringLiteral("tabExportPanel"));
        // QVERIFY leaves the test function at the first null pointer, so the comparisons below can
        // dereference the controls. The list type is spelled out because the controls have
        // different classes and a bare braced list would have no common type to deduce.
        for (const QObject *control : std::initializer_list<const QObject *>{
                 ui.output_name, ui.output_dir, ui.btn_pick_output, ui.mode_proses, ui.encoder_info,
                 ui.btn_detect_encoder, ui.cmb_encoder_pref, ui.lbl_encoder_hint, ui.lbl_encoder_found, ui.quality,
                 ui.lbl_reencode_note, ui.lbl_duration_ref, ui.lbl_auto_hint, ui.lbl_duration_choice, ui.rb_dur_auto,
                 ui.rb_dur_manual, ui.rb_manual_preset, ui.rb_manual_custom, ui.cmb_preset, ui.sp_dur_h, ui.sp_dur_m,
                 ui.sp_dur_s})
            QVERIFY(control);
        QCOMPARE(ui.output_name->text(), QStringLiteral("hasil_vandrel.mp4"));
        QVERIFY(ui.output_dir->text().isEmpty());
        QCOMPARE(ui.btn_pick_output->text(), QStringLiteral("Folder\u2026"));
        QCOMPARE(ui.btn_pick_output->toolTip(), QStringLiteral("Pilih folder output"));
        QCOMPARE(ui.btn_detect_encoder->text(), QStringLiteral("Deteksi\u2026"));
        QCOMPARE(ui.btn_detect_encoder->toolTip(), QStringLiteral("Deteksi encoder VGA yang tersedia"));
        // Equal minimum and maximum widths mean a fixed width, so both side buttons stay 102
        // pixels wide whatever their text or the layout around them.
        for (QPushButton *side : {ui.btn_pick_output, ui.btn_detect_encoder}) {
            QCOMPARE(side->objectName(), QStringLiteral("exportSideButton"));
            QCOMPARE(side->minimumWidth(), 102);
            QCOMPARE(side->maximumWidth(), 102);
        }
        QCOMPARE(ui.encoder_info->text(), QStringLiteral("Belum dideteksi"));
        QVERIFY(ui.encoder_info->isReadOnly());

        QCOMPARE(item_texts(ui.mode_proses),
                 (QStringList{"Mode Cepat / Tanpa Encoder", "Mode Lambat / Encoder VGA"}));
        QCOMPARE(ui.mode_proses->currentIndex(), 0);
        QCOMPARE(item_texts(ui.cmb_encoder_pref),
                 (QStringList{"Otomatis (NVENC \u2192 QSV \u2192 AMF \u2192 CPU)",
                              "Paksa NVIDIA NVENC (RTX \u2014 butuh driver 570+)", "Paksa Intel QuickSync (QSV)",
                              "Paksa AMD AMF", "Paksa CPU saja (libx264)"}));
        // The fast mode at index 0 keeps the encoder box closed, yet the getter must still give a
        // usable code, "auto", and not an empty string.
        QVERIFY(!ui.cmb_encoder_pref->isEnabled());
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        QVERIFY(ui.lbl_encoder_hint->text().isEmpty());
        QVERIFY(!ui.lbl_encoder_hint->isVisibleTo(&page));
        QCOMPARE(item_texts(ui.quality), (QStringList{"Balanced", "High Quality", "Small Size"}));
        QCOMPARE(ui.quality->currentText(), QStringLiteral("Balanced"));

        QCOMPARE(ui.rb_dur_auto->text(),
                 QStringLiteral("Otomatis \u2014 ikuti total durasi audio (tanpa audio: ikuti gabungan video)"));
        QCOMPARE(ui.rb_dur_manual->text(), QStringLiteral("Atur durasi hasil (preset atau custom)"));
        QCOMPARE(ui.rb_manual_preset->text(),
                 QStringLiteral("Preset \u2014 pilih durasi (30 menit \u2026 10 jam, tiap 30 menit)"));
        QCOMPARE(ui.rb_manual_custom->text(), QStringLiteral("Custom \u2014 atur sendiri Jam, Menit, dan Detik"));
        for (QRadioButton *radio : {ui.rb_dur_auto, ui.rb_dur_manual, ui.rb_manual_preset, ui.rb_manual_custom})
            QCOMPARE(radio->objectName(), QStringLiteral("exportDurationRadio"));
        QVERIFY(page.is_auto_duration());
        QVERIFY(!page.is_manual_duration());
        // The preset button is checked although the automatic duration is active, so the outer
        // pair (automatic, manual) and the inner pair (preset, custom) have to be separate
        // exclusive groups. It also means that a switch to manual at once has a length, the 30
        // minutes of the first preset.
        QVERIFY(ui.rb_manual_preset->isChecked());
        QCOMPARE(ui.cmb_preset->currentText(), QStringLiteral("30 menit"));
        for (QSpinBox *spin : {ui.sp_dur_h, ui.sp_dur_m, ui.sp_dur_s})
            QCOMPARE(spin->value(), 0);

        QCOMPARE(ui.lbl_duration_ref->objectName(), QStringLiteral("exportDurationSummary"));
        QVERIFY(ui.lbl_duration_ref->text().isEmpty());
        QCOMPARE(ui.lbl_auto_hint->objectName(), QStringLiteral("exportDurationHint"));
        QCOMPARE(ui.lbl_auto_hint->text(),
                 QStringLiteral("Dengan mode otomatis, panjang output sama dengan nilai <b>referensi</b> di atas."));
        QVERIFY(ui.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(!ui.rb_manual_preset->isVisibleTo(&page));
        QVERIFY(!ui.cmb_preset->isVisibleTo(&page));
        // 96 is the minimum height while the duration section is on view outside the export
        // dialog. Tests further down expect 0 with the section hidden and 112 inside the shown
        // dialog.
        QCOMPARE(duration_scroll(page)->minimumHeight(), 96);
    }

    // Only the encoding mode may force an encoder; leaving it must not let a forced choice
    // reach a stream-copy job.
    void encoder_preference_follows_the_mode()
    {
        TabExport page;
        const ExportControls ui(page);
        ui.mode_proses->setCurrentIndex(1);
        QVERIFY(ui.cmb_encoder_pref->isEnabled());
        // The order matches the entries of the box, index for index: entry 0 "Otomatis" gives
        // "auto" and entry 4 "Paksa CPU saja" gives "cpu". An entry that is added or moved needs
        // the same change in this list.
        const QStringList codes{"auto", "nvidia", "intel", "amd", "cpu"};
        for (int i = 0; i < codes.size(); ++i) {
            ui.cmb_encoder_pref->setCurrentIndex(i);
            QCOMPARE(page.encoder_preference(), codes.at(i));
        }

        ui.cmb_encoder_pref->setCurrentIndex(3);  // "Paksa AMD AMF"
        ui.mode_proses->setCurrentIndex(0);
        QVERIFY(!ui.cmb_encoder_pref->isEnabled());
        // The box itself goes from 3 back to 0; it is not enough for the getter to answer "auto"
        // while the box is closed, since the old choice would then come back with the encoding
        // mode.
        QCOMPARE(ui.cmb_encoder_pref->currentIndex(), 0);
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));

        // Back to encoding the forced choice stays gone.
        ui.mode_proses->setCurrentIndex(1);
        QVERIFY(ui.cmb_encoder_pref->isEnabled());
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));

        // Index -1 is a combo box without a selection. No code belongs to it, so the getter has to
        // fall back to "auto".
        ui.cmb_encoder_pref->setCurrentIndex(-1);
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
    }

    // A forced encoder that the last detection ruled out cannot be picked, by mouse or keys; its
    // entry says why, and a choice that became impossible returns to "Otomatis".
    void detection_rules_out_forced_encoders()
    {
        TabExport page;
        const ExportControls ui(page);
        ui.mode_proses->setCurrentIndex(1);
        ui.cmb_encoder_pref->setCurrentIndex(3);   // "Paksa AMD AMF", chosen before the detection
        // The four names belong to entries 1 to 4 of the box in this order: h264_nvenc, h264_qsv,
        // h264_amf, libx264. Entry 0, "Otomatis", has no encoder of its own and stays enabled
        // whatever the detection says.
        const EncoderStatus status{{"h264_nvenc", false}, {"h264_qsv", true}, {"h264_amf", false}, {"libx264", true}};
        page.set_encoder_status(status, {{"h264_nvenc", "tidak ada di FFmpeg ini"},
                                         {"h264_amf", "uji encode gagal (driver atau kartu grafis tidak mendukung)"}});
        // Entry 3 was selected and h264_amf is now false, so the call must move the selection as
        // well as disable the entry. Without that move the getter would go on naming an encoder
        // that the detection ruled out.
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        QCOMPARE(enabled_entries(ui.cmb_encoder_pref), (QList<bool>{true, false, true, false, true}));
        // The reason given for the encoder is set between the encoder's label and the advice to
        // press the detect button. A usable entry has no tool tip at all: the check on entry 2
        // asks for a null value, not an empty text.
        QCOMPARE(ui.cmb_encoder_pref->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("NVIDIA NVENC tidak tersedia: tidak ada di FFmpeg ini. "
                                "Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        QCOMPARE(ui.cmb_encoder_pref->itemData(3, Qt::ToolTipRole).toString(),
                 QStringLiteral("AMD AMF tidak tersedia: uji encode gagal (driver atau kartu grafis tidak "
                                "mendukung). Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        QVERIFY(ui.cmb_encoder_pref->itemData(2, Qt::ToolTipRole).isNull());
        // The label names just the usable encoders, here entries 2 and 4 of the box, while its
        // tool tip reports on all four.
        QCOMPARE(ui.lbl_encoder_found->text(),
                 QStringLiteral("<span style='color:#166534;font-size:11px'>Tersedia: <b>QSV, CPU</b></span>"));
        QCOMPARE(ui.lbl_encoder_found->toolTip(),
                 QStringLiteral("NVIDIA NVENC tidak tersedia | Intel QSV tersedia | AMD AMF tidak tersedia | "
                                "libx264 (CPU) tersedia"));
        QVERIFY(ui.lbl_encoder_found->isVisibleTo(&page));

        // The arrow keys step over the ruled-out entries.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ui.cmb_encoder_pref->setFocus();
        // The selection starts at 0 after the reset above. The first press passes the disabled
        // entry 1 and lands on 2, "intel"; the second passes 3 and lands on 4, "cpu".
        QTest::keyClick(ui.cmb_encoder_pref, Qt::Key_Down);
        QCOMPARE(page.encoder_preference(), QStringLiteral("intel"));
        QTest::keyClick(ui.cmb_encoder_pref, Qt::Key_Down);
        QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));

        // A usable forced choice survives the next detection; a reason missing from the
        // detection still gives a tool tip.
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", true}});
        QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));
        QCOMPARE(ui.cmb_encoder_pref->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("Intel QSV tidak tersedia: tidak lolos deteksi terakhir. "
                                "Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        // The selected entry is still 4, "cpu", and libx264 is now the one encoder that fails, so
        // the choice drops to "auto" even though the other three have become usable.
        page.set_encoder_status({{"h264_nvenc", true}, {"h264_qsv", true}, {"h264_amf", true}, {"libx264", false}});
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        QCOMPARE(enabled_entries(ui.cmb_encoder_pref), (QList<bool>{true, true, true, true, false}));

        // Four false results are a finished detection that found nothing, and the label says so in
        // red. The empty status passed next is a different case and hides the label.
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", false}});
        QCOMPARE(ui.lbl_encoder_found->text(),
                 QStringLiteral("<span style='color:#b91c1c;font-size:11px'>Tidak ada encoder</span>"));

        // No detection result: nothing is ruled out, nothing is said to be found.
        page.set_encoder_status(EncoderStatus());
        QVERIFY(!ui.lbl_encoder_found->isVisibleTo(&page));
        QCOMPARE(enabled_entries(ui.cmb_encoder_pref), (QList<bool>{true, true, true, true, true}));
        // Entry 4 was ruled out by the two calls before, so its tool tip has to be removed here,
        // not just left unset.
        QVERIFY(ui.cmb_encoder_pref->itemData(4, Qt::ToolTipRole).isNull());
    }

    // In the open list a ruled-out entry is drawn in grey, not in the ink of the others.
    void ruled_out_entries_look_disabled()
    {
        // The style and the sheet apply to the whole application. Fusion is drawn by Qt itself,
        // which keeps the grey levels measured below from depending on the platform's native
        // style. The sheet is taken off again at the end; the style remains for the tests that
        // follow.
        QApplication::setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(joined_application_stylesheet());
        TabExport page;
        const ExportControls ui(page);
        ui.mode_proses->setCurrentIndex(1);
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", true}, {"h264_amf", false}, {"libx264", true}});
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ui.cmb_encoder_pref->showPopup();
        QAbstractItemView *view = ui.cmb_encoder_pref->view();
        // The popup may need a few turns of the event loop to appear, so the test polls for it
        // before taking the picture.
        QTRY_VERIFY(view->isVisible());
        // visualRect() gives viewport coordinates, so the picture is taken of the viewport and not
        // of the whole view, whose frame would shift the rows.
        const QImage shot = view->viewport()->grab().toImage();
        // When the variable names a folder, the picture is also saved there for a look by eye. The
        // outcome of the test does not depend on it.
        if (!qEnvironmentVariableIsEmpty("VANDREL_SHOTS"))
            shot.save(QDir(qEnvironmentVariable("VANDREL_SHOTS")).filePath("encoder_list.png"));
        // Gives the lowest grey value in a row, from 0 for black to 255 for white, which in a row
        // of dark text on a light ground comes from the letters. The intersection with the picture
        // keeps pixel() within bounds; a row wholly outside gives an empty rectangle, the loops do
        // not run and the result is 255.
        const auto darkest = [&](int row) {
            const QRect rect = view->visualRect(view->model()->index(row, 0)) & shot.rect();
            int best = 255;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    best = std::min(best, qGray(shot.pixel(x, y)));
            return best;
        };
        // Usable rows need at least one pixel below 90, ruled-out rows must have none at 100 or
        // below. A value in between, such as 95, fails for either kind, so the two looks must stay
        // clearly apart. The measured value is printed on failure.
        for (int row : {2, 4})
            QVERIFY2(darkest(row) < 90, qPrintable(QString::number(darkest(row))));
        for (int row : {1, 3})
            QVERIFY2(darkest(row) > 100, qPrintable(QString::number(darkest(row))));
        ui.cmb_encoder_pref->hidePopup();
        qApp->setStyleSheet(QString());
    }

    // Several clips re-encode even in "Mode Cepat": the panel says so above MULAI and keeps the
    // encoder choice open (the quality box stays open in every mode); in the encoding mode the
    // line would say nothing new, and with one clip there is nothing to say.
    void fast_mode_that_reencodes_says_so_data()
    {
        // In the rows below, note is true when reencodes is set and the mode is 0; encoder_open is
        // true when reencodes is set or the mode is 1. The four rows cover each combination of the
        // two inputs.
        QTest::addColumn<bool>("reencodes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("encoder_open");
        QTest::newRow("several clips, fast") << true << 0 << true << true;
        QTest::newRow("several clips, encode") << true << 1 << false << true;
        QTest::newRow("one clip, fast") << false << 0 << false << false;
        QTest::newRow("one clip, encode") << false << 1 << false << true;
    }
    void fast_mode_that_reencodes_says_so()
    {
        QFETCH(bool, reencodes);
        QFETCH(int, mode);
        QFETCH(bool, note);
        QFETCH(bool, encoder_open);
        TabExport page;
        const ExportControls ui(page);
        // The page has to be shown here because the checks below use isVisible(), which is false
        // for a child of a window that is not on screen.
        page.show();
        ui.mode_proses->setCurrentIndex(mode);
        page.set_fast_mode_reencodes(reencodes);
        QCOMPARE(ui.lbl_reencode_note->isVisible(), note);
        // The text is fixed and is compared in all four rows, also when the line is hidden; the
        // panel switches its visibility, not its wording.
        QCOMPARE(ui.lbl_reencode_note->text(),
                 QStringLiteral("Beberapa video digabung: video akan di-encode ulang (kualitas di bawah dipakai)."));
        QCOMPARE(ui.cmb_encoder_pref->isEnabled(), encoder_open);
        QVERIFY(ui.quality->isEnabled());
        // The line follows the mode box while the dialog is open.
        ui.mode_proses->setCurrentIndex(1 - mode);
        // The mode has just been flipped, so a row that began with 1 is now in the fast mode. That
        // is where the line belongs if several clips are joined: "several clips, encode" begins
        // without it and shows it now.
        QCOMPARE(ui.lbl_reencode_note->isVisible(), reencodes && mode == 1);
        // A preference forced for that re-encode reaches the job.
        if (reencodes) {
            // The mode is set to 0 because the flip above may have left it at 1. Unlike the plain
            // fast mode, which answers "auto", a fast mode that re-encodes must pass on entry 4 as
            // "cpu".
            ui.mode_proses->setCurrentIndex(0);
            ui.cmb_encoder_pref->setCurrentIndex(4);
            QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));
        }
    }

    // The join reads the tier as a value: each text of the box names its own tier.
    void join_quality_follows_the_box_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<JoinQuality>("tier");
        QTest::newRow("balanced") << "Balanced" << JoinQuality::Balanced;
        QTest::newRow("high") << "High Quality" << JoinQuality::High;
        QTest::newRow("small") << "Small Size" << JoinQuality::Small;
    }
    void join_quality_follows_the_box()
    {
        QFETCH(QString, text);
        QFETCH(JoinQuality, tier);
        TabExport page;
        const ExportControls ui(page);
        QCOMPARE(page.join_quality(), JoinQuality::Balanced);
        // The entry is looked up by its text, not by a fixed index, so the test ties the wording
        // to the tier and would survive a new order of entries. A text that is not found gives -1
        // and stops the test before it is used as an index.
        const int index = ui.quality->findText(text);
        QVERIFY(index >= 0);
        ui.quality->setCurrentIndex(index);
        QCOMPARE(page.join_quality(), tier);
        // The box is open in either mode, and its tier holds in both.
        ui.mode_proses->setCurrentIndex(1);
        QCOMPARE(page.join_quality(), tier);
    }

    // Entry i stands for (i + 1) * 30 minutes: index 0 gives 1800 seconds, index 2 gives 3 * 1800
    // = 5400 and the last, 19, gives 20 * 1800 = 36000. With no entry selected the result is 0, so
    // a caller can tell that there is no length.
    void preset_list_and_seconds()
    {
        TabExport page;
        const ExportControls ui(page);
        QCOMPARE(item_texts(ui.cmb_preset),
                 (QStringList{"30 menit", "1 jam", "1 jam 30 menit", "2 jam", "2 jam 30 menit", "3 jam",
                              "3 jam 30 menit", "4 jam", "4 jam 30 menit", "5 jam", "5 jam 30 menit", "6 jam",
                              "6 jam 30 menit", "7 jam", "7 jam 30 menit", "8 jam", "8 jam 30 menit", "9 jam",
                              "9 jam 30 menit", "10 jam"}));
        // click() takes the same path as a user's mouse, including the release of the other button
        // in the group and the signals that open the rows.
        ui.rb_dur_manual->click();
        QVERIFY(page.is_manual_duration());
        QVERIFY(!page.is_auto_duration());
        QCOMPARE(page.get_manual_duration_seconds(), 1800);
        ui.cmb_preset->setCurrentText(QStringLiteral("1 jam 30 menit"));
        QCOMPARE(page.get_manual_duration_seconds(), 5400);
        ui.cmb_preset->setCurrentIndex(19);
        QCOMPARE(page.get_manual_duration_seconds(), 36000);
        ui.cmb_preset->setCurrentIndex(-1);
        QCOMPARE(page.get_manual_duration_seconds(), 0);
    }

    // The expected value is hours * 3600 + minutes * 60 + seconds: 1, 2, 3 gives 3600 + 120 + 3 =
    // 3723. The last row relies on the limits of the spin boxes: setValue() cuts 150, 75 and 60
    // down to 99, 59 and 59, which is 356400 + 3540 + 59 = 359999, the same as the row before it.
    void custom_duration_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << 0 << 0 << 0 << 0;
        QTest::newRow("mixed") << 1 << 2 << 3 << 3723;
        QTest::newRow("largest") << 99 << 59 << 59 << 359999;
        QTest::newRow("beyond the ranges") << 150 << 75 << 60 << 359999;
    }

    void custom_duration()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, expected);
        TabExport page;
        const ExportControls ui(page);
        // Index 2, "1 jam 30 menit", is chosen before the switch to custom, so that the 5400
        // seconds at the end prove the preset was kept and not reset to the first entry.
        ui.cmb_preset->setCurrentIndex(2);
        ui.rb_dur_manual->click();
        ui.rb_manual_custom->click();
        ui.sp_dur_h->setValue(hours);
        ui.sp_dur_m->setValue(minutes);
        ui.sp_dur_s->setValue(seconds);
        QCOMPARE(page.get_manual_duration_seconds(), expected);

        // The preset keeps its choice meanwhile and counts again once chosen.
        ui.rb_manual_preset->click();
        QCOMPARE(page.get_manual_duration_seconds(), 5400);
    }

    // Only the inputs of the current choice are on view.
    void choices_show_their_own_inputs()
    {
        TabExport page;
        const ExportControls ui(page);
        ui.rb_dur_manual->click();
        QVERIFY(!ui.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(ui.rb_manual_preset->isVisibleTo(&page));
        QVERIFY(ui.cmb_preset->isVisibleTo(&page));
        // Manual opens with the preset as its inner choice, so the spin boxes stay hidden until
        // custom is clicked.
        QVERIFY(!ui.sp_dur_h->isVisibleTo(&page));

        ui.rb_manual_custom->click();
        QVERIFY(!ui.cmb_preset->isVisibleTo(&page));
        QVERIFY(ui.sp_dur_h->isVisibleTo(&page));
        QVERIFY(ui.sp_dur_s->isVisibleTo(&page));

        ui.rb_dur_auto->click();
        QVERIFY(ui.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(!ui.rb_manual_custom->isVisibleTo(&page));
        QVERIFY(!ui.sp_dur_h->isVisibleTo(&page));

        // Back to manual, the custom choice made before is still the one shown.
        ui.rb_dur_manual->click();
        // Automatic hides the inner pair but does not change it, so the choice between preset and
        // custom outlives the round trip.
        QVERIFY(ui.rb_manual_custom->isChecked());
        QVERIFY(ui.sp_dur_h->isVisibleTo(&page));
        QVERIFY(!ui.cmb_preset->isVisibleTo(&page));
    }

    // The dialog grows when a choice opens rows; it hears of each such choice, and only of those.
    void duration_choices_that_open_rows_are_announced()
    {
        TabExport page;
        const ExportControls ui(page);
        QSignalSpy rows(&page, &TabExport::duration_rows_changed);
        // While automatic is active these changes open or close no rows, so the spy must stay at
        // 0. Otherwise the dialog would be told to resize for nothing.
        ui.sp_dur_h->setValue(2);
        ui.cmb_preset->setCurrentIndex(3);
        QCOMPARE(rows.count(), 0);
        ui.rb_dur_manual->click();
        // The checks ask for at least one signal, not for an exact number, so a switch that
        // reports both the released and the pressed button is allowed. Clearing the spy in between
        // makes each check count its own click alone.
        QVERIFY(rows.count() > 0);
        rows.clear();
        ui.rb_manual_custom->click();
        QVERIFY(rows.count() > 0);
        rows.clear();
        ui.rb_manual_preset->click();
        QVERIFY(rows.count() > 0);
        rows.clear();
        ui.rb_dur_auto->click();
        QVERIFY(rows.count() > 0);
    }

    // A manual length chosen earlier is never out of sight in the box: a line near its top names
    // it, and once shown the box scrolls to the row that holds it.
    void manual_length_stays_in_sight_data()
    {
        // line is the whole rich text of the label. Custom lengths read as a clock, 1, 30 and 5
        // becoming 01:30:05, while a preset is named by its entry in the box.
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("line");
        QTest::newRow("custom") << true
                                << "<span style='color:#334155;font-size:11px'>Durasi dipilih: <b>01:30:05</b> "
                                   "(kustom)</span>";
        QTest::newRow("preset") << false
                                << "<span style='color:#334155;font-size:11px'>Durasi dipilih: <b>1 jam 30 menit</b> "
                                   "(preset)</span>";
    }
    void manual_length_stays_in_sight()
    {
        QFETCH(bool, custom);
        QFETCH(QString, line);
        QWidget dialog;
        auto *layout = new QVBoxLayout(&dialog);
        // The dialog owns the page and deletes it when the function ends, so the page must not be
        // deleted here. The layout matters too: it makes the page share the dialog's limited
        // height, which is what forces the duration box to scroll.
        auto *page = new TabExport(&dialog);
        const ExportControls ui(*page);
        layout->addWidget(page, 1);
        QVERIFY(!ui.lbl_duration_choice->isVisibleTo(page));
        ui.rb_dur_manual->click();
        // The preset is set in both rows. In the custom row it must not show up in the label,
        // since the inner choice then points to the spin boxes.
        ui.cmb_preset->setCurrentIndex(2);
        if (custom) {
            ui.rb_manual_custom->click();
            ui.sp_dur_h->setValue(1);
            ui.sp_dur_m->setValue(30);
            ui.sp_dur_s->setValue(5);
        }
        QCOMPARE(ui.lbl_duration_choice->text(), line);
        QVERIFY(ui.lbl_duration_choice->isVisibleTo(page));

        // The hint takes room above the duration box, and the dialog is just 360 pixels high. That
        // leaves the box short enough for the scroll position to matter.
        page->set_encoder_hints({QStringLiteral("Petunjuk panjang yang memakan tempat di atas kotak durasi.")});
        dialog.resize(640, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *viewport = duration_scroll(*page)->viewport();
        // The parent of the input is the widget that holds its whole row, so the check below
        // covers the row and not just one field.
        QWidget *row = custom ? ui.sp_dur_h->parentWidget() : ui.cmb_preset->parentWidget();
        // The row's corner is mapped into viewport coordinates, and contains() asks for the full
        // rectangle, so a row that is cut off at an edge fails. The check is repeated for a while
        // because the layout and the scrolling may settle only after the window is on screen.
        QTRY_VERIFY2(viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())),
                     qPrintable(QStringLiteral("row at %1 in a %2 px box")
                                    .arg(row->mapTo(viewport, QPoint(0, 0)).y())
                                    .arg(viewport->height())));

        ui.rb_dur_auto->click();
        QVERIFY(!ui.lbl_duration_choice->isVisibleTo(page));
    }

    // A loop export hides the section; the join export after it must not inherit a manual
    // length the user can no longer see was chosen.
    void hiding_the_duration_section_selects_automatic()
    {
        TabExport page;
        const ExportControls ui(page);
        ui.rb_dur_manual->click();
        ui.rb_manual_custom->click();
        ui.sp_dur_m->setValue(45);

        // Hiding the section has to change the choice, not just the visibility: is_auto_duration()
        // must be true at once, before the section is ever shown again. The minimum height falls
        // to 0 so that the hidden box reserves no room.
        page.set_duration_section_visible(false);
        QVERIFY(page.is_auto_duration());
        QVERIFY(!duration_scroll(page)->isVisibleTo(&page));
        QCOMPARE(duration_scroll(page)->minimumHeight(), 0);

        page.set_duration_section_visible(true);
        QVERIFY(page.is_auto_duration());
        QVERIFY(!page.is_manual_duration());
        QVERIFY(duration_scroll(page)->isVisibleTo(&page));
        QCOMPARE(duration_scroll(page)->minimumHeight(), 96);
        QVERIFY(ui.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(!ui.rb_manual_preset->isVisibleTo(&page));
        // Just the choice is reset; the 45 minutes typed earlier stay in the spin box for a user
        // who goes back to custom.
        QCOMPARE(ui.sp_dur_m->value(), 45);
    }

    // The hints are joined into one span with an empty line between them, and their markup is
    // passed through unescaped: the <b> around 570+ is still markup in the result. Callers
    // therefore have to hand over valid rich text, and a literal < must already be escaped.
    void encoder_hints()
    {
        TabExport page;
        const ExportControls ui(page);
        page.set_encoder_hints({QStringLiteral("NVENC butuh driver <b>570+</b>"), QStringLiteral("QSV tidak tersedia")});
        QCOMPARE(ui.lbl_encoder_hint->text(),
                 QStringLiteral("<span style='color:#64748b;font-size:11px'>NVENC butuh driver <b>570+</b>"
                                "<br/><br/>QSV tidak tersedia</span>"));
        QVERIFY(ui.lbl_encoder_hint->isVisibleTo(&page));
        // The format is set explicitly, so the label does not depend on Qt's guess whether a text
        // is rich or plain.
        QCOMPARE(ui.lbl_encoder_hint->textFormat(), Qt::RichText);

        // A new call replaces the earlier hints and does not add to them; with one hint there is
        // no separator.
        page.set_encoder_hints({QStringLiteral("Satu saja")});
        QCOMPARE(ui.lbl_encoder_hint->text(),
                 QStringLiteral("<span style='color:#64748b;font-size:11px'>Satu saja</span>"));

        // An empty list must leave an empty text, not an empty span, and hide the label so that it
        // takes no room in the layout.
        page.set_encoder_hints({});
        QVERIFY(ui.lbl_encoder_hint->text().isEmpty());
        QVERIFY(!ui.lbl_encoder_hint->isVisibleTo(&page));
    }

    // The number of audio files picks the wording, not the audio length: one track of 0.0 seconds
    // still gets the audio form, and 0 files give "Tidak ada audio" even with 1234.0 seconds left
    // in the total. Fractions are cut, not rounded: 3725.9 is 1 hour, 2 minutes and 5.9 seconds
    // and reads 01:02:05.
    void duration_summary_data()
    {
        QTest::addColumn<double>("dur_audio");
        QTest::addColumn<double>("dur_video");
        QTest::addColumn<int>("n_audio");
        QTest::addColumn<QString>("expected");
        QTest::newRow("audio and video")
            << 600.0 << 3725.9 << 2
            << QStringLiteral("<p style='margin:0;line-height:1.45;color:#334155;font-size:11px'>"
                              "<span style='color:#0f172a;font-weight:700'>Total audio gabungan:</span> 00:10:00 "
                              "<span style='color:#64748b'>(2 file)</span> <span style='color:#94a3b8'>\u2014</span> "
                              "<span style='color:#0f172a;font-weight:700'>Total video (urutan):</span> 01:02:05</p>");
        QTest::newRow("one silent track")
            << 0.0 << 0.0 << 1
            << QStringLiteral("<p style='margin:0;line-height:1.45;color:#334155;font-size:11px'>"
                              "<span style='color:#0f172a;font-weight:700'>Total audio gabungan:</span> 00:00:00 "
                              "<span style='color:#64748b'>(1 file)</span> <span style='color:#94a3b8'>\u2014</span> "
                              "<span style='color:#0f172a;font-weight:700'>Total video (urutan):</span> 00:00:00</p>");
        QTest::newRow("no audio")
            << 0.0 << 90.0 << 0
            << QStringLiteral("<p style='margin:0;line-height:1.45;color:#334155;font-size:11px'>"
                              "<span style='color:#64748b'>Tidak ada audio.</span> "
                              "<span style='color:#0f172a;font-weight:700'>Total video gabungan:</span> 00:01:30</p>");
        QTest::newRow("no audio, left-over audio total")
            << 1234.0 << 90.0 << 0
            << QStringLiteral("<p style='margin:0;line-height:1.45;color:#334155;font-size:11px'>"
                              "<span style='color:#64748b'>Tidak ada audio.</span> "
                              "<span style='color:#0f172a;font-weight:700'>Total video gabungan:</span> 00:01:30</p>");
    }

    void duration_summary()
    {
        QFETCH(double, dur_audio);
        QFETCH(double, dur_video);
        QFETCH(int, n_audio);
        QFETCH(QString, expected);
        TabExport page;
        const ExportControls ui(page);
        page.refresh_duration_summary(dur_audio, dur_video, n_audio);
        QCOMPARE(ui.lbl_duration_ref->text(), expected);
    }

    // The window lends the panel as a hidden child and prepares it before the dialog shows.
    void modal_sizes_off_screen()
    {
        QWidget host;
        auto *page = new TabExport(&host);
        const ExportControls ui(*page);
        page->hide();

        // This limit is smaller than the 520 by 300 expected below, so the panel could not reach
        // its dialog size unless the old maximum is lifted. QWIDGETSIZE_MAX is Qt's value for no
        // limit.
        page->setMaximumSize(300, 200);  // a limit left over from an earlier lend
        page->reset_after_export_modal();
        page->set_duration_section_visible(true);
        page->prepare_for_export_modal(false);
        QCOMPARE(page->minimumSize(), QSize(520, 300));
        QCOMPARE(page->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The panel is not on screen, so preparing it leaves the duration box at 96. The taller
        // 112 is expected in the next test, where the dialog is already shown.
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 96);

        page->set_duration_section_visible(true);
        page->reset_after_export_modal();
        QCOMPARE(page->minimumSize(), QSize(0, 0));
        QCOMPARE(page->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // After the reset the hidden panel keeps no minimum at all, neither for itself nor for the
        // duration box. The same call on a panel that is on screen gives the box 96 again, as the
        // next test checks.
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 0);

        page->setMaximumSize(300, 200);
        page->set_duration_section_visible(false);
        // With true the panel gets the smaller minimum of 440 by 220, and the duration section
        // that was hidden before stays without height; preparing must not bring its 96 back.
        page->prepare_for_export_modal(true);
        QCOMPARE(page->minimumSize(), QSize(440, 220));
        QCOMPARE(page->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 0);
    }

    // On screen the join panel gets the taller duration area and starts scrolled to the top.
    void modal_sizes_on_screen()
    {
        QWidget dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *page = new TabExport(&dialog);
        const ExportControls ui(*page);
        layout->addWidget(page, 1);
        // Manual with custom opens the extra rows, which together with the low dialog makes the
        // content taller than the box, so there is something to scroll.
        ui.rb_dur_manual->click();
        ui.rb_manual_custom->click();
        page->set_encoder_hints({QStringLiteral("Petunjuk")});
        dialog.resize(640, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QScrollBar *bar = duration_scroll(*page)->verticalScrollBar();
        // The range of the bar is known only after the layout has run. Without the wait the
        // maximum could still be 0, and the later check for value 0 would pass without proving
        // that the panel scrolled back.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        page->prepare_for_export_modal(false);
        QCOMPARE(page->minimumSize(), QSize(520, 300));
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 112);
        QCOMPARE(bar->value(), 0);

        page->reset_after_export_modal();
        // The reset drops the extra height of the dialog but not the normal one: the section is
        // still on view, so the box returns from 112 to 96.
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 96);
        QCOMPARE(page->minimumSize(), QSize(0, 0));
    }
};

// Provides main() with the application object that widgets need and runs the slots of the class.
// The moc output is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its meta-object code compiled into the same unit.
QTEST_MAIN(TestTabExport)
#include "tst_tab_export.moc"
