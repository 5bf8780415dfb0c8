/*
 * Drives a TabExport panel without its main window: a test slot builds its own panel, clicks or
 * sets the public child widgets, then compares getters, label texts and visibility with fixed
 * expectations. Slots ending in _data fill a table of rows, and the slot of the same name runs
 * once per row. The free helpers read what the panel offers no getter for here, such as entry
 * texts, entry flags and the scroll area. Most slots never show the panel and ask isVisibleTo;
 * those that need key presses, painting or scrolling show it and wait for exposure first. Panels
 * are not shared, but the application style and style sheet are.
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

// The export settings panel on its own: the window reads its controls and calls its methods.
namespace {

// Keeps the index order, so comparing the result with a literal list checks the wording, the
// number and the position of the entries together. Positions matter because other tests select
// entries by index.
QStringList item_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Finds the scroll area by object name anywhere below the panel, so renaming the object breaks
// every test that measures the duration box. In a debug build the assertion stops at the lookup
// itself, before a null pointer is used.
QScrollArea *duration_scroll(TabExport &page)
{
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("exportDurationScroll"));
    Q_ASSERT(scroll);
    return scroll;
}

// A combo box has no getter for the enabled state of a single entry, so this asks the model for
// each row's flags. The result holds one bool per entry in index order, with true meaning
// selectable.
QList<bool> enabled_entries(const QComboBox *combo)
{
    QList<bool> out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->model()->flags(combo->model()->index(i, 0)).testFlag(Qt::ItemIsEnabled);
    return out;
}

} // namespace

// There is no init or cleanup slot, so a test must create the state it depends on. Qt Test finds
// the private slots through the meta-object and runs them in declaration order.
class TestTabExport : public QObject {
    Q_OBJECT

private slots:
    void starts_with_fast_mode_and_automatic_duration()
    {
        TabExport page;
        QCOMPARE(page.objectName(), QStringLiteral("tabExportPanel"));
        QCOMPARE(page.output_name->text(), QStringLiteral("hasil_vandrel.mp4"));
        QVERIFY(page.output_dir->text().isEmpty());
        QCOMPARE(page.btn_pick_output->text(), QStringLiteral("Folder\u2026"));
        QCOMPARE(page.btn_pick_output->toolTip(), QStringLiteral("Pilih folder output"));
        QCOMPARE(page.btn_detect_encoder->text(), QStringLiteral("Deteksi\u2026"));
        QCOMPARE(page.btn_detect_encoder->toolTip(), QStringLiteral("Deteksi encoder VGA yang tersedia"));
        // Equal minimum and maximum widths pin both side buttons to 102 pixels, so the differing
        // lengths of "Folder" and "Deteksi" do not change their size. The shared object name is
        // checked here too.
        for (QPushButton *side : {page.btn_pick_output, page.btn_detect_encoder}) {
            QCOMPARE(side->objectName(), QStringLiteral("exportSideButton"));
            QCOMPARE(side->minimumWidth(), 102);
            QCOMPARE(side->maximumWidth(), 102);
        }
        QCOMPARE(page.encoder_info->text(), QStringLiteral("Belum dideteksi"));
        QVERIFY(page.encoder_info->isReadOnly());

        QCOMPARE(item_texts(page.mode_proses),
                 (QStringList{"Mode Cepat / Tanpa Encoder", "Mode Lambat / Encoder VGA"}));
        QCOMPARE(page.mode_proses->currentIndex(), 0);
        QCOMPARE(item_texts(page.cmb_encoder_pref),
                 (QStringList{"Otomatis (NVENC \u2192 QSV \u2192 AMF \u2192 CPU)",
                              "Paksa NVIDIA NVENC (RTX \u2014 butuh driver 570+)", "Paksa Intel QuickSync (QSV)",
                              "Paksa AMD AMF", "Paksa CPU saja (libx264)"}));
        // Mode index 0 is the fast mode. It locks the encoder box, and the preference handed out
        // is then "auto".
        QVERIFY(!page.cmb_encoder_pref->isEnabled());
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        QVERIFY(page.lbl_encoder_hint->text().isEmpty());
        // isVisibleTo asks whether the label would be on view if the page were shown. isVisible
        // would be false for every child here, since this page never is shown.
        QVERIFY(!page.lbl_encoder_hint->isVisibleTo(&page));
        QCOMPARE(item_texts(page.quality), (QStringList{"Balanced", "High Quality", "Small Size"}));
        QCOMPARE(page.quality->currentText(), QStringLiteral("Balanced"));

        QCOMPARE(page.rb_dur_auto->text(),
                 QStringLiteral("Otomatis \u2014 ikuti total durasi audio (tanpa audio: ikuti gabungan video)"));
        QCOMPARE(page.rb_dur_manual->text(), QStringLiteral("Atur durasi hasil (preset atau custom)"));
        QCOMPARE(page.rb_manual_preset->text(),
                 QStringLiteral("Preset \u2014 pilih durasi (30 menit \u2026 10 jam, tiap 30 menit)"));
        QCOMPARE(page.rb_manual_custom->text(), QStringLiteral("Custom \u2014 atur sendiri Jam, Menit, dan Detik"));
        for (QRadioButton *radio : {page.rb_dur_auto, page.rb_dur_manual, page.rb_manual_preset, page.rb_manual_custom})
            QCOMPARE(radio->objectName(), QStringLiteral("exportDurationRadio"));
        QVERIFY(page.is_auto_duration());
        QVERIFY(!page.is_manual_duration());
        // The preset radio is already checked although automatic duration is active: the
        // preset/custom pair is a second choice beneath automatic/manual, so both pairs hold a
        // selection at once.
        QVERIFY(page.rb_manual_preset->isChecked());
        QCOMPARE(page.cmb_preset->currentText(), QStringLiteral("30 menit"));
        for (QSpinBox *spin : {page.sp_dur_h, page.sp_dur_m, page.sp_dur_s})
            QCOMPARE(spin->value(), 0);

        QCOMPARE(page.lbl_duration_ref->objectName(), QStringLiteral("exportDurationSummary"));
        QVERIFY(page.lbl_duration_ref->text().isEmpty());
        QCOMPARE(page.lbl_auto_hint->objectName(), QStringLiteral("exportDurationHint"));
        QCOMPARE(page.lbl_auto_hint->text(),
                 QStringLiteral("Dengan mode otomatis, panjang output sama dengan nilai <b>referensi</b> di atas."));
        QVERIFY(page.lbl_auto_hint->isVisibleTo(&page));
        // The manual inputs exist and have values from the start, yet stay out of view until
        // manual duration is chosen.
        QVERIFY(!page.rb_manual_preset->isVisibleTo(&page));
        QVERIFY(!page.cmb_preset->isVisibleTo(&page));
        QCOMPARE(duration_scroll(page)->minimumHeight(), 96);
    }

    // Only the encoding mode may force an encoder; leaving it must not let a forced choice
    // reach a stream-copy job.
    void encoder_preference_follows_the_mode()
    {
        TabExport page;
        page.mode_proses->setCurrentIndex(1);
        QVERIFY(page.cmb_encoder_pref->isEnabled());
        // The codes stand in the order of the combo entries, so entry i must answer with
        // codes.at(i). Inserting or moving an entry in the box without changing this mapping makes
        // the loop fail.
        const QStringList codes{"auto", "nvidia", "intel", "amd", "cpu"};
        for (int i = 0; i < codes.size(); ++i) {
            page.cmb_encoder_pref->setCurrentIndex(i);
            QCOMPARE(page.encoder_preference(), codes.at(i));
        }

        page.cmb_encoder_pref->setCurrentIndex(3);  // "Paksa AMD AMF"
        page.mode_proses->setCurrentIndex(0);
        QVERIFY(!page.cmb_encoder_pref->isEnabled());
        // The index is checked besides the getter, because the box itself must go back to entry 0.
        // A getter that merely answered "auto" in fast mode would bring the old choice back once
        // the mode changes again.
        QCOMPARE(page.cmb_encoder_pref->currentIndex(), 0);
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));

        // Back to encoding the forced choice stays gone.
        page.mode_proses->setCurrentIndex(1);
        QVERIFY(page.cmb_encoder_pref->isEnabled());
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));

        // Index -1 is a combo box with nothing selected. The getter must still give a usable code,
        // and it falls back to "auto".
        page.cmb_encoder_pref->setCurrentIndex(-1);
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
    }

    // A forced encoder that the last detection ruled out cannot be picked, by mouse or keys; its
    // entry says why, and a choice that became impossible returns to "Otomatis".
    void detection_rules_out_forced_encoders()
    {
        TabExport page;
        page.mode_proses->setCurrentIndex(1);
        page.cmb_encoder_pref->setCurrentIndex(3);   // "Paksa AMD AMF", chosen before the detection
        // The status is keyed by encoder name. Entries 1 to 4 of the box correspond to h264_nvenc,
        // h264_qsv, h264_amf and libx264; entry 0, the automatic choice, has no key and stays
        // selectable whatever the detection says.
        const EncoderStatus status{{"h264_nvenc", false}, {"h264_qsv", true}, {"h264_amf", false}, {"libx264", true}};
        page.set_encoder_status(status, {{"h264_nvenc", "tidak ada di FFmpeg ini"},
                                         {"h264_amf", "uji encode gagal (driver atau kartu grafis tidak mendukung)"}});
        // Entry 3 was selected and h264_amf is now false, so set_encoder_status itself has to move
        // the selection. No other call happens between the detection and this check.
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        // Traced by index: 0 automatic stays on, 1 NVENC is off, 2 QSV is on, 3 AMF is off and 4
        // CPU is on.
        QCOMPARE(enabled_entries(page.cmb_encoder_pref), (QList<bool>{true, false, true, false, true}));
        // The tool tip is assembled from the encoder's display name, the reason passed for its key
        // and a fixed request to detect again. The reason is inserted word for word.
        QCOMPARE(page.cmb_encoder_pref->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("NVIDIA NVENC tidak tersedia: tidak ada di FFmpeg ini. "
                                "Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        QCOMPARE(page.cmb_encoder_pref->itemData(3, Qt::ToolTipRole).toString(),
                 QStringLiteral("AMD AMF tidak tersedia: uji encode gagal (driver atau kartu grafis tidak "
                                "mendukung). Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        // A usable entry carries no tool tip data at all, so the variant must be null, not an
        // empty string.
        QVERIFY(page.cmb_encoder_pref->itemData(2, Qt::ToolTipRole).isNull());
        QCOMPARE(page.lbl_encoder_found->text(),
                 QStringLiteral("<span style='color:#166534;font-size:11px'>Tersedia: <b>QSV, CPU</b></span>"));
        // The visible line names just the encoders that work, while its tool tip goes through all
        // four with their state.
        QCOMPARE(page.lbl_encoder_found->toolTip(),
                 QStringLiteral("NVIDIA NVENC tidak tersedia | Intel QSV tersedia | AMD AMF tidak tersedia | "
                                "libx264 (CPU) tersedia"));
        QVERIFY(page.lbl_encoder_found->isVisibleTo(&page));

        // The arrow keys step over the ruled-out entries.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The selection starts at 0 after the reset above. The first Down skips 1 and lands on 2,
        // "intel"; the second skips 3 and lands on 4, "cpu".
        page.cmb_encoder_pref->setFocus();
        QTest::keyClick(page.cmb_encoder_pref, Qt::Key_Down);
        QCOMPARE(page.encoder_preference(), QStringLiteral("intel"));
        QTest::keyClick(page.cmb_encoder_pref, Qt::Key_Down);
        QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));

        // A usable forced choice survives the next detection; a reason missing from the
        // detection still gives a tool tip.
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", true}});
        QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));
        // This call passed no reasons, so the text after the colon is the general fallback instead
        // of a specific cause.
        QCOMPARE(page.cmb_encoder_pref->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("Intel QSV tidak tersedia: tidak lolos deteksi terakhir. "
                                "Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."));
        // Now libx264 is the one that failed while "cpu" is still selected. The CPU entry gets no
        // exception: it is disabled and the choice returns to automatic like the others.
        page.set_encoder_status({{"h264_nvenc", true}, {"h264_qsv", true}, {"h264_amf", true}, {"libx264", false}});
        QCOMPARE(page.encoder_preference(), QStringLiteral("auto"));
        QCOMPARE(enabled_entries(page.cmb_encoder_pref), (QList<bool>{true, true, true, true, false}));

        // A result in which everything failed differs from having no result: here the line stays,
        // in another colour, and says that no encoder exists.
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", false}, {"h264_amf", false}, {"libx264", false}});
        QCOMPARE(page.lbl_encoder_found->text(),
                 QStringLiteral("<span style='color:#b91c1c;font-size:11px'>Tidak ada encoder</span>"));

        // No detection result: nothing is ruled out, nothing is said to be found.
        page.set_encoder_status(EncoderStatus());
        // The call with an empty status must undo the previous all-false one completely: the line
        // goes away, the entries are enabled again and their tool tips are removed.
        QVERIFY(!page.lbl_encoder_found->isVisibleTo(&page));
        QCOMPARE(enabled_entries(page.cmb_encoder_pref), (QList<bool>{true, true, true, true, true}));
        QVERIFY(page.cmb_encoder_pref->itemData(4, Qt::ToolTipRole).isNull());
    }

    // In the open list a ruled-out entry is drawn in grey, not in the ink of the others.
    void ruled_out_entries_look_disabled()
    {
        // Fusion is drawn by Qt itself, which keeps the colours independent of the desktop's
        // native style. Style and sheet apply to the whole application, so the sheet is emptied
        // again at the end of the test.
        QApplication::setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(joined_application_stylesheet());
        TabExport page;
        page.mode_proses->setCurrentIndex(1);
        page.set_encoder_status({{"h264_nvenc", false}, {"h264_qsv", true}, {"h264_amf", false}, {"libx264", true}});
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.cmb_encoder_pref->showPopup();
        QAbstractItemView *view = page.cmb_encoder_pref->view();
        // The list may not be up as soon as showPopup returns, so visibility is polled before the
        // picture is taken.
        QTRY_VERIFY(view->isVisible());
        const QImage shot = view->viewport()->grab().toImage();
        // Setting this environment variable to a folder keeps the picture there for inspection by
        // eye; the checks below do not depend on it.
        if (!qEnvironmentVariableIsEmpty("VANDREL_SHOTS"))
            shot.save(QDir(qEnvironmentVariable("VANDREL_SHOTS")).filePath("encoder_list.png"));
        // Returns the lowest grey value in a row, which is the ink of its text as long as the
        // background is lighter. The row is clipped to the picture because pixel() needs valid
        // coordinates. The search starts at 255, so a row wholly outside the picture returns white
        // and fails the check for enabled rows.
        const auto darkest = [&](int row) {
            const QRect rect = view->visualRect(view->model()->index(row, 0)) & shot.rect();
            int best = 255;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    best = std::min(best, qGray(shot.pixel(x, y)));
            return best;
        };
        // Rows 2 and 4 are the usable encoders and need ink darker than 90; rows 1 and 3 are ruled
        // out and may hold nothing as dark as 100. The gap between the limits leaves room for text
        // smoothing. Row 0, the current entry, is not measured.
        for (int row : {2, 4})
            QVERIFY2(darkest(row) < 90, qPrintable(QString::number(darkest(row))));
        for (int row : {1, 3})
            QVERIFY2(darkest(row) > 100, qPrintable(QString::number(darkest(row))));
        page.cmb_encoder_pref->hidePopup();
        qApp->setStyleSheet(QString());
    }

    // Several clips re-encode even in "Mode Cepat": the panel says so above MULAI and keeps the
    // encoder choice open (the quality box stays open in every mode); in the encoding mode the
    // line would say nothing new, and with one clip there is nothing to say.
    void fast_mode_that_reencodes_says_so_data()
    {
        // The four rows cover both values of each input. The note is expected when reencodes is
        // true and the mode is 0; the encoder box is open when either reencodes is true or the
        // mode is 1, which leaves it locked in one row, "one clip, fast".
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
        // QFETCH looks a column up by name and type, so these declarations must match the
        // addColumn calls of the data slot exactly.
        QFETCH(bool, reencodes);
        QFETCH(int, mode);
        QFETCH(bool, note);
        QFETCH(bool, encoder_open);
        TabExport page;
        // Showing the page first is needed because this test uses isVisible, which is false for
        // any child of a hidden window.
        page.show();
        page.mode_proses->setCurrentIndex(mode);
        page.set_fast_mode_reencodes(reencodes);
        QCOMPARE(page.lbl_reencode_note->isVisible(), note);
        // The wording is compared in every row, also where the label is hidden: showing or hiding
        // the note must not alter its text.
        QCOMPARE(page.lbl_reencode_note->text(),
                 QStringLiteral("Beberapa video digabung: video akan di-encode ulang (kualitas di bawah dipakai)."));
        QCOMPARE(page.cmb_encoder_pref->isEnabled(), encoder_open);
        QVERIFY(page.quality->isEnabled());
        // The line follows the mode box while the dialog is open.
        page.mode_proses->setCurrentIndex(1 - mode);
        // After the flip the current mode is 1 - mode, so the note belongs on screen if the row
        // began in mode 1. For "several clips, encode" it was hidden before and appears now.
        QCOMPARE(page.lbl_reencode_note->isVisible(), reencodes && mode == 1);
        // A preference forced for that re-encode reaches the job.
        if (reencodes) {
            // Fast mode normally answers "auto". With re-encoding announced, a choice made in mode
            // 0 has to count, so entry 4 must come through as "cpu".
            page.mode_proses->setCurrentIndex(0);
            page.cmb_encoder_pref->setCurrentIndex(4);
            QCOMPARE(page.encoder_preference(), QStringLiteral("cpu"));
        }
    }

    void preset_list_and_seconds()
    {
        // The presets rise in steps of 1800 seconds, so entry i stands for (i + 1) * 1800: entry 0
        // gives 1800, entry 2 gives 5400 and entry 19 gives 36000. With nothing selected the
        // answer is 0.
        TabExport page;
        QCOMPARE(item_texts(page.cmb_preset),
                 (QStringList{"30 menit", "1 jam", "1 jam 30 menit", "2 jam", "2 jam 30 menit", "3 jam",
                              "3 jam 30 menit", "4 jam", "4 jam 30 menit", "5 jam", "5 jam 30 menit", "6 jam",
                              "6 jam 30 menit", "7 jam", "7 jam 30 menit", "8 jam", "8 jam 30 menit", "9 jam",
                              "9 jam 30 menit", "10 jam"}));
        // click() takes the path of a user's click, with the radio's clicked signal, whereas
        // setChecked would just change the state.
        page.rb_dur_manual->click();
        QVERIFY(page.is_manual_duration());
        QVERIFY(!page.is_auto_duration());
        QCOMPARE(page.get_manual_duration_seconds(), 1800);
        page.cmb_preset->setCurrentText(QStringLiteral("1 jam 30 menit"));
        QCOMPARE(page.get_manual_duration_seconds(), 5400);
        page.cmb_preset->setCurrentIndex(19);
        QCOMPARE(page.get_manual_duration_seconds(), 36000);
        page.cmb_preset->setCurrentIndex(-1);
        QCOMPARE(page.get_manual_duration_seconds(), 0);
    }

    void custom_duration_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expected");
        // The expected value is hours * 3600 + minutes * 60 + seconds: 1, 2, 3 gives 3600 + 120 +
        // 3 = 3723. In the last row the spin boxes clamp 150, 75 and 60 to 99, 59 and 59, which
        // equals the "largest" row: 356400 + 3540 + 59 = 359999.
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
        // A preset of 5400 seconds is set before switching to custom. It must not leak into the
        // custom result, and it is needed again for the final check.
        page.cmb_preset->setCurrentIndex(2);
        page.rb_dur_manual->click();
        page.rb_manual_custom->click();
        page.sp_dur_h->setValue(hours);
        page.sp_dur_m->setValue(minutes);
        page.sp_dur_s->setValue(seconds);
        QCOMPARE(page.get_manual_duration_seconds(), expected);

        // The preset keeps its choice meanwhile and counts again once chosen.
        page.rb_manual_preset->click();
        QCOMPARE(page.get_manual_duration_seconds(), 5400);
    }

    // Only the inputs of the current choice are on view.
    void choices_show_their_own_inputs()
    {
        TabExport page;
        page.rb_dur_manual->click();
        // First state, manual with the default preset: the automatic hint is gone, both
        // sub-choices are offered and the spin boxes remain hidden.
        QVERIFY(!page.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(page.rb_manual_preset->isVisibleTo(&page));
        QVERIFY(page.cmb_preset->isVisibleTo(&page));
        QVERIFY(!page.sp_dur_h->isVisibleTo(&page));

        page.rb_manual_custom->click();
        QVERIFY(!page.cmb_preset->isVisibleTo(&page));
        QVERIFY(page.sp_dur_h->isVisibleTo(&page));
        QVERIFY(page.sp_dur_s->isVisibleTo(&page));

        // Automatic hides both levels, the sub-choice radios as well as the inputs beneath them,
        // even though custom is still checked.
        page.rb_dur_auto->click();
        QVERIFY(page.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(!page.rb_manual_custom->isVisibleTo(&page));
        QVERIFY(!page.sp_dur_h->isVisibleTo(&page));

        // Back to manual, the custom choice made before is still the one shown.
        page.rb_dur_manual->click();
        QVERIFY(page.rb_manual_custom->isChecked());
        QVERIFY(page.sp_dur_h->isVisibleTo(&page));
        QVERIFY(!page.cmb_preset->isVisibleTo(&page));
    }

    // A manual length chosen earlier is never out of sight in the box: a line near its top names
    // it, and once shown the box scrolls to the row that holds it.
    void manual_length_stays_in_sight_data()
    {
        // Both rows describe a choice close to an hour and a half. A custom length is written as
        // hours, minutes and seconds, while a preset is quoted by its entry text, so the line also
        // tells which kind is in force.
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
        auto *page = new TabExport(&dialog);
        layout->addWidget(page, 1);
        // With automatic duration there is no chosen length to name, so the line is hidden at
        // first and again after the switch back at the end.
        QVERIFY(!page->lbl_duration_choice->isVisibleTo(page));
        page->rb_dur_manual->click();
        // The preset is set in both rows. In the custom row it stays behind as an inactive value,
        // and the line must name 01:30:05 instead.
        page->cmb_preset->setCurrentIndex(2);
        if (custom) {
            page->rb_manual_custom->click();
            page->sp_dur_h->setValue(1);
            page->sp_dur_m->setValue(30);
            page->sp_dur_s->setValue(5);
        }
        QCOMPARE(page->lbl_duration_choice->text(), line);
        QVERIFY(page->lbl_duration_choice->isVisibleTo(page));

        // The hint takes height above the duration box, and the dialog is kept low. Together they
        // leave little room for the box, so the row being in view depends on scrolling.
        page->set_encoder_hints({QStringLiteral("Petunjuk panjang yang memakan tempat di atas kotak durasi.")});
        dialog.resize(640, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *viewport = duration_scroll(*page)->viewport();
        // The parent of the input is measured, so the whole row has to be in view and not just the
        // field itself.
        QWidget *row = custom ? page->sp_dur_h->parentWidget() : page->cmb_preset->parentWidget();
        // Layout and scrolling may settle after exposure, so the condition is retried. mapTo gives
        // the row's position relative to the viewport: a negative y means it is scrolled off the
        // top, and a bottom edge beyond the viewport height means it is cut off below.
        QTRY_VERIFY2(viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())),
                     qPrintable(QStringLiteral("row at %1 in a %2 px box")
                                    .arg(row->mapTo(viewport, QPoint(0, 0)).y())
                                    .arg(viewport->height())));

        page->rb_dur_auto->click();
        QVERIFY(!page->lbl_duration_choice->isVisibleTo(page));
    }

    // A loop export hides the section; the join export after it must not inherit a manual
    // length the user can no longer see was chosen.
    void hiding_the_duration_section_selects_automatic()
    {
        TabExport page;
        page.rb_dur_manual->click();
        page.rb_manual_custom->click();
        page.sp_dur_m->setValue(45);

        // Hiding the section has a side effect on the choice: it selects automatic at once,
        // without waiting for the section to return. The minimum height also drops from 96 to 0.
        page.set_duration_section_visible(false);
        QVERIFY(page.is_auto_duration());
        QVERIFY(!duration_scroll(page)->isVisibleTo(&page));
        QCOMPARE(duration_scroll(page)->minimumHeight(), 0);

        // Showing the section again restores its height but not the manual choice. The 45 minutes
        // typed earlier remain in the spin box; they simply do not count until manual is selected
        // again.
        page.set_duration_section_visible(true);
        QVERIFY(page.is_auto_duration());
        QVERIFY(!page.is_manual_duration());
        QVERIFY(duration_scroll(page)->isVisibleTo(&page));
        QCOMPARE(duration_scroll(page)->minimumHeight(), 96);
        QVERIFY(page.lbl_auto_hint->isVisibleTo(&page));
        QVERIFY(!page.rb_manual_preset->isVisibleTo(&page));
        QCOMPARE(page.sp_dur_m->value(), 45);
    }

    void encoder_hints()
    {
        TabExport page;
        // The hints are joined by two line breaks inside a single styled span. Markup within a
        // hint is passed on as it is, so its bold part takes effect, and the label is fixed to
        // rich text for that reason.
        page.set_encoder_hints({QStringLiteral("NVENC butuh driver <b>570+</b>"), QStringLiteral("QSV tidak tersedia")});
        QCOMPARE(page.lbl_encoder_hint->text(),
                 QStringLiteral("<span style='color:#64748b;font-size:11px'>NVENC butuh driver <b>570+</b>"
                                "<br/><br/>QSV tidak tersedia</span>"));
        QVERIFY(page.lbl_encoder_hint->isVisibleTo(&page));
        QCOMPARE(page.lbl_encoder_hint->textFormat(), Qt::RichText);

        // Each call replaces the earlier hints. A single hint gets no separator.
        page.set_encoder_hints({QStringLiteral("Satu saja")});
        QCOMPARE(page.lbl_encoder_hint->text(),
                 QStringLiteral("<span style='color:#64748b;font-size:11px'>Satu saja</span>"));

        // An empty list must leave a truly empty text, not an empty span, and take the label out
        // of view.
        page.set_encoder_hints({});
        QVERIFY(page.lbl_encoder_hint->text().isEmpty());
        QVERIFY(!page.lbl_encoder_hint->isVisibleTo(&page));
    }

    void duration_summary_data()
    {
        // The number of audio files picks the form of the summary, not the audio total. Fractions
        // of a second are cut off: 3725.9 becomes 3725, which is 1 hour, 2 minutes and 5 seconds.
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
        // One file of length zero still counts as audio, so the two-part form stays and shows
        // 00:00:00.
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
        // With a count of 0 the 1234 seconds are ignored, and the text equals that of the row
        // before.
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
        page.refresh_duration_summary(dur_audio, dur_video, n_audio);
        QCOMPARE(page.lbl_duration_ref->text(), expected);
    }

    // The window lends the panel as a hidden child and prepares it before the dialog shows.
    void modal_sizes_off_screen()
    {
        // The host is never shown, so all sizes here are computed for a panel that is off screen.
        // The expected heights differ from those on screen in the next test.
        QWidget host;
        auto *page = new TabExport(&host);
        page->hide();

        page->setMaximumSize(300, 200);  // a limit left over from an earlier lend
        // The calls come in the order of a real loan: reset, choose whether the duration section
        // is shown, then prepare. Preparing must also lift the 300 by 200 limit, otherwise it
        // would conflict with the new minimum of 520 by 300.
        page->reset_after_export_modal();
        page->set_duration_section_visible(true);
        page->prepare_for_export_modal(false);
        QCOMPARE(page->minimumSize(), QSize(520, 300));
        QCOMPARE(page->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 96);

        page->set_duration_section_visible(true);
        // Off screen the reset takes the duration area down to 0 although the section was just
        // switched on. On screen the same call leaves 96.
        page->reset_after_export_modal();
        QCOMPARE(page->minimumSize(), QSize(0, 0));
        QCOMPARE(page->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 0);

        page->setMaximumSize(300, 200);
        page->set_duration_section_visible(false);
        // The argument true goes with the hidden duration section and asks for the smaller minimum
        // of 440 by 220. The duration area must not claim any height then.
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
        layout->addWidget(page, 1);
        // Custom inputs, a hint and a low dialog make the content taller than the duration box,
        // which gives the scroll bar a range to test with.
        page->rb_dur_manual->click();
        page->rb_manual_custom->click();
        page->set_encoder_hints({QStringLiteral("Petunjuk")});
        dialog.resize(640, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QScrollBar *bar = duration_scroll(*page)->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Starting from the very bottom makes the later check for 0 meaningful: the position can
        // get there just by preparing the panel.
        bar->setValue(bar->maximum());
        page->prepare_for_export_modal(false);
        QCOMPARE(page->minimumSize(), QSize(520, 300));
        // On screen the area grows from 96 to 112 while prepared, and the reset below returns it
        // to 96 and releases the panel's minimum size.
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 112);
        QCOMPARE(bar->value(), 0);

        page->reset_after_export_modal();
        QCOMPARE(duration_scroll(*page)->minimumHeight(), 96);
        QCOMPARE(page->minimumSize(), QSize(0, 0));
    }
};

// Supplies main with a QApplication, which widgets require, and runs the slots. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTabExport)
#include "tst_tab_export.moc"
