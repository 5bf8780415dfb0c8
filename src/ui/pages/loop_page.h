#pragma once

#include <QList>
#include <QString>
#include "ui/pages/list_page.h"

#include "core/plans/export_modes.h"
#include "core/media/media_models.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class NoWheelComboBox;

// The loop page: the mode, the files of one cycle and how long the looped result must be.
// It owns no list and computes no length; the window keeps the items, fills the table and
// reads the answers.
class TabLoop : public ListPage {
    Q_OBJECT
public:
    static constexpr LoopMode MODE_VIDEO = LoopMode::Video;
    static constexpr LoopMode MODE_AUDIO = LoopMode::Audio;

    explicit TabLoop(QWidget *parent = nullptr);

    LoopMode current_loop_mode() const;
    // Selects the mode's radio without reaching the window's mode handler.
    void set_loop_mode(LoopMode mode);
    void apply_mode_ui();
    // Only a video loop can be muted: a box left checked from video mode does not count.
    bool is_mute_audio() const;

    LoopTarget target_kind() const;
    int preset_duration_seconds() const;
    int loop_cycle_repeat_count() const;
    QString custom_duration_text() const;

    void set_items(const QList<LoopMediaItem> &items);

signals:
    // A mode radio was clicked; the page already shows the mode clicked.
    void mode_clicked();

private:
    void _update_target_inputs();

    QRadioButton *radio_loop_video = nullptr;
    QRadioButton *radio_loop_audio = nullptr;
    QButtonGroup *mode_group = nullptr;
    QCheckBox *chk_mute_audio = nullptr;
    QPushButton *btn_add_video = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QButtonGroup *target_kind_group = nullptr;
    QRadioButton *radio_target_preset = nullptr;
    QRadioButton *radio_target_count = nullptr;
    QRadioButton *radio_target_custom = nullptr;
    QSpinBox *spin_cycle_repeat = nullptr;
    NoWheelComboBox *cmb_target = nullptr;
    QLineEdit *edit_custom_duration = nullptr;
    QTableWidget *table = nullptr;
};
