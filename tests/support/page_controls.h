#pragma once

// The conversion pages' controls as a user finds them, for the GUI tests (header only, like
// ui_helpers.h): by the names the theme styles them by, by their labels, in the order the page
// shows them. The pages keep their widgets to themselves.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "core/plans/cbr_engine.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui_helpers.h"

// The "CONVERT TO CBR" page.
struct CbrControls {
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
        const QList<QPushButton *> presets = page.findChildren<QPushButton *>(QStringLiteral("cbrPresetBtn"));
        for (int i = 0; i < presets.size() && i < int(PRESETS.size()); ++i)
            preset_buttons.insert(PRESETS[i].key, presets.at(i));
        const QList<QPushButton *> keyframes = page.findChildren<QPushButton *>(QStringLiteral("cbrKfBtn"));
        for (int i = 0; i < keyframes.size() && i < int(KEYFRAME_OPTIONS.size()); ++i)
            keyframe_buttons.insert(KEYFRAME_OPTIONS[i], keyframes.at(i));
        // Under the preset buttons: the chosen preset's description.
        for (QLabel *hint : page.findChildren<QLabel *>(QStringLiteral("cbrDropHint")))
            if (!drop_zone->isAncestorOf(hint))
                lbl_preset_desc = hint;
        // The card's line: status and time, then the percentage under the bar.
        const QList<QLabel *> card = progress_card->findChildren<QLabel *>();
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
    QPushButton *_btn_change;
    QPushButton *_btn_start;
    QPushButton *_btn_cancel;
    QPushButton *_btn_folder;
    QTimer *_timer;
    QMap<QString, QPushButton *> preset_buttons;
    QMap<int, QPushButton *> keyframe_buttons;
    QLabel *lbl_preset_desc = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_elapsed = nullptr;
    QLabel *lbl_percent = nullptr;
};

// The "📦 Kompres" page.
struct CompressControls {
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
        for (ModeCard *card : page.findChildren<ModeCard *>())
            mode_cards.insert(card->key(), card);
        // The two cards of the same style: the file's, then the output folder's.
        const QList<QFrame *> cards = page.findChildren<QFrame *>(QStringLiteral("compressInfoCard"));
        info_card = cards.value(0);
        output_card = cards.value(1);
        // The file's rows, top to bottom.
        const QList<InfoRow *> rows = info_card->findChildren<InfoRow *>();
        row_name = rows.value(0);
        row_size = rows.value(1);
        row_resolution = rows.value(2);
        row_duration = rows.value(3);
        row_estimate = rows.value(4);
        for (QLabel *value : output_card->findChildren<QLabel *>(QStringLiteral("compressInfoValue")))
            lbl_output_dir = value;
    }

    QScrollArea *scroll_area;
    MediaDropZone *drop_zone;
    QLabel *lbl_drop_note;
    QCheckBox *chk_keep_res;
    QPushButton *btn_pick_dir;
    QFrame *progress_card;
    QLabel *lbl_status;
    QLabel *lbl_elapsed;
    QProgressBar *progress_bar;
    QLabel *lbl_pct;
    QTimer *elapsed_timer;
    QFrame *result_card;
    QLabel *lbl_before;
    QLabel *lbl_after;
    QLabel *lbl_saving;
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
