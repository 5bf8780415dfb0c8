/*
 * Collects pointers to the widgets of three built pages, so that a test can press, fill and read
 * them directly. Each struct searches its page once, in its constructor, by object name, by type,
 * by label or by position among like widgets, and keeps what it found. The page must therefore be
 * complete before the struct is made, and must outlive its use, since the widgets stay the page's
 * own. A single widget that isn't found is a null pointer, while a missing container that is
 * searched further breaks the constructor, except for the export page's duration panel.
 */
#pragma once

// The conversion pages' controls as a user finds them, for the GUI tests (header only, like
// ui_helpers.h): by the names the theme styles them by, by their labels, in the order the page
// shows them. The pages keep their widgets to themselves.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

#include "core/plans/cbr_engine.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/export_page.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui_helpers.h"

// The "CONVERT TO CBR" page.
struct CbrControls {
    // The page can be const because findChild is a const call that still returns a modifiable
    // widget. drop_zone and progress_card must be found, as the body calls into both without a
    // null test.
    explicit CbrControls(const TabCbr &page)
        : drop_zone(page.findChild<MediaDropZone *>()),
          info_label(page.findChild<QLabel *>(QStringLiteral("cbrInfoValue"))),
          chk_audio(page.findChild<QCheckBox *>(QStringLiteral("cbrCheckbox"))),
          progress_card(page.findChild<QFrame *>(QStringLiteral("cbrProgressCard"))),
          progress_bar(page.findChild<QProgressBar *>(QStringLiteral("cbrProgressBar"))),
          result_label(page.findChild<QLabel *>(QStringLiteral("cbrResult"))),
          _btn_change(ui_test::button_named(&page, QStringLiteral("📁  Ganti Video"))),
          _btn_start(page.findChild<QPushButton *>(QStringLiteral("cbrBtnPrimary"))),
          _btn_cancel(page.findChild<QPushButton *>(QStringLiteral("cbrBtnCancel"))),
          _btn_folder(ui_test::button_named(&page, QStringLiteral("📂  Cek Folder"))),
          _timer(page.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
    {
        // Buttons carry no key of their own here, so the i-th one found is paired with PRESETS[i];
        // the page has to create them in that order. The double bound stops at the shorter list,
        // so a missing button leaves its key out of the map instead of reading past the end.
        const QList<QPushButton *> presets = page.findChildren<QPushButton *>(QStringLiteral("cbrPresetBtn"));
        for (int i = 0; i < presets.size() && i < int(PRESETS.size()); ++i)
            preset_buttons.insert(PRESETS[i].key, presets.at(i));
        // Paired by position like the presets, but the map's key is the option's number itself.
        const QList<QPushButton *> keyframes = page.findChildren<QPushButton *>(QStringLiteral("cbrKfBtn"));
        for (int i = 0; i < keyframes.size() && i < int(KEYFRAME_OPTIONS.size()); ++i)
            keyframe_buttons.insert(KEYFRAME_OPTIONS[i], keyframes.at(i));
        // Under the preset buttons: the chosen preset's description.
        for (QLabel *hint : page.findChildren<QLabel *>(QStringLiteral("cbrDropHint")))
            if (!drop_zone->isAncestorOf(hint))
                lbl_preset_desc = hint;
        // The card's line: status and time, then the percentage under the bar.
        const QList<QLabel *> card = progress_card->findChildren<QLabel *>();
        // value() gives a null pointer when the card has fewer labels, where at() would assert or
        // read out of range. A label added ahead of these in the card would shift all three.
        lbl_status = card.value(0);
        lbl_elapsed = card.value(1);
        lbl_percent = card.value(2);
    }

    MediaDropZone *drop_zone;
    QLabel *info_label;
    QCheckBox *chk_audio;
    QFrame *progress_card;
    QProgressBar *progress_bar;
    QLabel *result_label;
    // Looked up by its text, emoji and double space included, so a change to the caption on the
    // page has to be made here too.
    QPushButton *_btn_change;
    QPushButton *_btn_start;
    QPushButton *_btn_cancel;
    QPushButton *_btn_folder;
    // Restricted to direct children, so that a timer belonging to a widget inside the page is not
    // taken for the page's own.
    QTimer *_timer;
    // Asking for an absent key with value() gives a null pointer, while operator[] on a non-const
    // map would also insert one.
    QMap<QString, QPushButton *> preset_buttons;
    QMap<int, QPushButton *> keyframe_buttons;
    // The drop zone has hints under the same object name, so those inside it are passed over. If
    // several remain, the last one found is kept.
    QLabel *lbl_preset_desc = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_elapsed = nullptr;
    QLabel *lbl_percent = nullptr;
};

// The "📦 Kompres" page.
struct CompressControls {
    // Most widgets have a name of their own and are found in any layout. The info cards and their
    // rows depend on their order, and both cards must exist because they are searched further
    // below.
    explicit CompressControls(const TabCompress &page)
        : scroll_area(page.findChild<QScrollArea *>(QStringLiteral("compressScrollArea"))),
          drop_zone(page.findChild<MediaDropZone *>()),
          lbl_drop_note(page.findChild<QLabel *>(QStringLiteral("compressDropNote"))),
          chk_keep_res(page.findChild<QCheckBox *>(QStringLiteral("compressCheckbox"))),
          btn_pick_dir(page.findChild<QPushButton *>(QStringLiteral("exportSideButton"))),
          progress_card(page.findChild<QFrame *>(QStringLiteral("compressProgressCard"))),
          lbl_status(page.findChild<QLabel *>(QStringLiteral("compressProgStatus"))),
          lbl_elapsed(page.findChild<QLabel *>(QStringLiteral("compressProgElapsed"))),
          progress_bar(page.findChild<QProgressBar *>(QStringLiteral("compressProgressBar"))),
          lbl_pct(page.findChild<QLabel *>(QStringLiteral("compressProgPct"))),
          elapsed_timer(page.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)),
          result_card(page.findChild<QFrame *>(QStringLiteral("compressResultCard"))),
          lbl_before(page.findChild<QLabel *>(QStringLiteral("resultSize_Sebelum"))),
          lbl_after(page.findChild<QLabel *>(QStringLiteral("resultSize_Sesudah"))),
          lbl_saving(page.findChild<QLabel *>(QStringLiteral("compressSaving"))),
          result_location(page.findChild<OutputLocationView *>()),
          _btn_folder(page.findChild<QPushButton *>(QStringLiteral("compressBtnOpenFolder"))),
          confetti(page.findChild<ConfettiBurstWidget *>()),
          _btn_change(page.findChild<QPushButton *>(QStringLiteral("compressBtnSecondary"))),
          _btn_compress(page.findChild<QPushButton *>(QStringLiteral("compressBtnPrimary"))),
          _btn_cancel(page.findChild<QPushButton *>(QStringLiteral("compressBtnCancel")))
    {
        // Each card reports its own key, so their order on the page does not matter here. Two
        // cards with the same key would leave only the later one in the map.
        for (ModeCard *card : page.findChildren<ModeCard *>())
            mode_cards.insert(card->key(), card);
        // The two cards of the same style: the file's, then the output folder's.
        const QList<QFrame *> cards = page.findChildren<QFrame *>(QStringLiteral("compressInfoCard"));
        // Cards are told apart by position alone: swapping them on the page would make the row
        // lookups below search the output folder's card.
        info_card = cards.value(0);
        output_card = cards.value(1);
        // The file's rows, top to bottom.
        const QList<InfoRow *> rows = info_card->findChildren<InfoRow *>();
        // A row inserted at the top would move every pointer down by one: row_size would then hold
        // the name's row. New rows therefore need a matching index here.
        row_name = rows.value(0);
        row_size = rows.value(1);
        row_resolution = rows.value(2);
        row_duration = rows.value(3);
        row_estimate = rows.value(4);
        // The search stays inside output_card, so a label of this name elsewhere on the page can't
        // be picked up. With more than one in the card, the last wins.
        for (QLabel *value : output_card->findChildren<QLabel *>(QStringLiteral("compressInfoValue")))
            lbl_output_dir = value;
    }

    QScrollArea *scroll_area;
    MediaDropZone *drop_zone;
    QLabel *lbl_drop_note;
    QCheckBox *chk_keep_res;
    // Its object name has the export prefix, unlike its neighbours. The first button of that name
    // on this page is taken.
    QPushButton *btn_pick_dir;
    QFrame *progress_card;
    QLabel *lbl_status;
    QLabel *lbl_elapsed;
    QProgressBar *progress_bar;
    QLabel *lbl_pct;
    // A direct child of the page, for the same reason as the timer in CbrControls.
    QTimer *elapsed_timer;
    QFrame *result_card;
    QLabel *lbl_before;
    QLabel *lbl_after;
    QLabel *lbl_saving;
    // Found by type alone, which holds as long as the page's first OutputLocationView is the one
    // in its result.
    OutputLocationView *result_location;
    QPushButton *_btn_folder;
    ConfettiBurstWidget *confetti;
    QPushButton *_btn_change;
    QPushButton *_btn_compress;
    QPushButton *_btn_cancel;
    QMap<QString, ModeCard *> mode_cards;
    QFrame *info_card = nullptr;
    QFrame *output_card = nullptr;
    InfoRow *row_name = nullptr;
    InfoRow *row_size = nullptr;
    InfoRow *row_resolution = nullptr;
    InfoRow *row_duration = nullptr;
    InfoRow *row_estimate = nullptr;
    QLabel *lbl_output_dir = nullptr;
};

// The export settings panel: the form's fields by the labels beside them, the duration choices
// in the order the section shows them (automatic, manual, then its preset and custom kinds).
struct ExportControls {
    // A label can stand beside two widgets: "Folder Output" and "Status Encoder" each give a line
    // edit and a button, and the template type decides which is returned. Renaming a label on the
    // page breaks every lookup that uses it.
    explicit ExportControls(const TabExport &page)
        : output_name(ui_test::form_field<QLineEdit>(&page, QStringLiteral("Nama File Output"))),
          output_dir(ui_test::form_field<QLineEdit>(&page, QStringLiteral("Folder Output"))),
          btn_pick_output(ui_test::form_field<QPushButton>(&page, QStringLiteral("Folder Output"))),
          mode_proses(ui_test::form_field<QComboBox>(&page, QStringLiteral("Mode Proses"))),
          encoder_info(ui_test::form_field<QLineEdit>(&page, QStringLiteral("Status Encoder"))),
          btn_detect_encoder(ui_test::form_field<QPushButton>(&page, QStringLiteral("Status Encoder"))),
          cmb_encoder_pref(ui_test::form_field<QComboBox>(&page, QStringLiteral("Prioritas encoder"))),
          lbl_encoder_hint(page.findChild<QLabel *>(QStringLiteral("exportEncoderHint"))),
          lbl_encoder_found(page.findChild<QLabel *>(QStringLiteral("exportEncoderFound"))),
          quality(ui_test::form_field<QComboBox>(&page, QStringLiteral("Kualitas Export"))),
          lbl_reencode_note(page.findChild<QLabel *>(QStringLiteral("exportReencodeNote"))),
          lbl_duration_ref(page.findChild<QLabel *>(QStringLiteral("exportDurationSummary"))),
          lbl_auto_hint(page.findChild<QLabel *>(QStringLiteral("exportDurationHint"))),
          lbl_duration_choice(page.findChild<QLabel *>(QStringLiteral("exportDurationChoice")))
    {
        // All four share one object name, so only their order tells them apart; with three on the
        // page, rb_manual_custom would be null.
        const QList<QRadioButton *> radios = page.findChildren<QRadioButton *>(QStringLiteral("exportDurationRadio"));
        rb_dur_auto = radios.value(0);
        rb_dur_manual = radios.value(1);
        rb_manual_preset = radios.value(2);
        rb_manual_custom = radios.value(3);
        // The section's one list (the presets) and its three spin boxes: hours, minutes, seconds.
        if (auto *section = page.findChild<QFrame *>(QStringLiteral("exportDurationPanel"))) {
            // Searching inside the panel keeps the form's other combo boxes, such as the quality
            // list, from being taken for the presets.
            cmb_preset = section->findChild<QComboBox *>();
            const QList<QSpinBox *> spins = section->findChildren<QSpinBox *>();
            // A spin box placed before the hours would shift all three, so that sp_dur_h would set
            // something else.
            sp_dur_h = spins.value(0);
            sp_dur_m = spins.value(1);
            sp_dur_s = spins.value(2);
        }
    }

    QLineEdit *output_name;
    QLineEdit *output_dir;
    QPushButton *btn_pick_output;
    QComboBox *mode_proses;
    QLineEdit *encoder_info;
    QPushButton *btn_detect_encoder;
    QComboBox *cmb_encoder_pref;
    QLabel *lbl_encoder_hint;
    QLabel *lbl_encoder_found;
    QComboBox *quality;
    QLabel *lbl_reencode_note;
    QLabel *lbl_duration_ref;
    QLabel *lbl_auto_hint;
    QLabel *lbl_duration_choice;
    QRadioButton *rb_dur_auto = nullptr;
    QRadioButton *rb_dur_manual = nullptr;
    QRadioButton *rb_manual_preset = nullptr;
    QRadioButton *rb_manual_custom = nullptr;
    // This and the spin boxes stay null when the duration panel isn't found; the constructor
    // itself still completes.
    QComboBox *cmb_preset = nullptr;
    QSpinBox *sp_dur_h = nullptr;
    QSpinBox *sp_dur_m = nullptr;
    QSpinBox *sp_dur_s = nullptr;
};
