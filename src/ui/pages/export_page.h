#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/plans/export_modes.h"
#include "core/media/encoder_status.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class NoWheelComboBox;

// The export settings panel. The window keeps one hidden instance and lends it to each export
// dialog, so whatever the user set stays for the next export of the run. The panel computes
// nothing but the manual duration; the window reads the settings and hears the requests below.
class TabExport : public QWidget {
    Q_OBJECT
public:
    explicit TabExport(QWidget *parent = nullptr);

    // The code the encoder resolution expects: "auto", "nvidia", "intel", "amd" or "cpu".
    QString encoder_preference() const;
    ProcessMode process_mode() const;
    // The tier the quality box shows.
    JoinQuality join_quality() const;
    // What the last detection found: the forced entries of the encoders it found unusable are
    // disabled, with the reason (from `reasons`, keyed like the status) as their tool tip, and
    // such a choice falls back to "Otomatis". An empty status (no detection yet) rules nothing out.
    void set_encoder_status(const EncoderStatus &status, const QMap<QString, QString> &reasons = {});
    // The detected status in the field, short enough to be read whole; the full line in its tip.
    void show_encoder_status_line(const EncoderStatus &status);
    // Rich-text hints under the preference; an empty list removes the row from view.
    void set_encoder_hints(const QStringList &hints);

    bool is_auto_duration() const;
    bool is_manual_duration() const;
    // Ignores the automatic/manual choice: the caller asks only when manual is chosen.
    int get_manual_duration_seconds() const;
    void refresh_duration_summary(double dur_audio, double dur_video, int n_audio);
    // A loop export has its own target, so hiding the section falls back to automatic.
    void set_duration_section_visible(bool visible);

    // The window's word on the listed clips: even "Mode Cepat" re-encodes them (several clips
    // cannot be stream-copied together). The panel then says so above MULAI and keeps the
    // encoder and quality controls open, because they decide that re-encode.
    void set_fast_mode_reencodes(bool reencodes);
    // The line that says it ("Beberapa video digabung: …").
    inline static const QString REENCODE_NOTE =
        QStringLiteral("Beberapa video digabung: video akan di-encode ulang (kualitas di bawah dipakai).");

    // How many pixels of the duration section its box cannot show now (0 when all of it shows):
    // what the dialog must grow by so that no choice hides below the box's fold.
    int duration_height_missing() const;

    // The output's name and folder as typed.
    QString output_name_text() const;
    void set_output_name(const QString &name);
    QString output_folder_text() const;
    void set_output_folder(const QString &folder);
    // While a detection runs its button is greyed and says so; a failed one says that instead
    // of a status.
    void show_detecting(bool detecting);
    void show_detection_failed();

    // Called after the panel has moved into the export dialog, before the dialog is shown.
    void prepare_for_export_modal(bool is_loop);
    // Called before the panel is lent and again once the dialog has closed.
    void reset_after_export_modal();

signals:
    void pick_output_clicked();
    void detect_encoder_clicked();
    // A duration choice opened or closed rows of that section: the dialog may have to grow.
    void duration_rows_changed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *output_name = nullptr;
    QLineEdit *output_dir = nullptr;
    QPushButton *btn_pick_output = nullptr;
    NoWheelComboBox *mode_proses = nullptr;
    QLineEdit *encoder_info = nullptr;
    QPushButton *btn_detect_encoder = nullptr;
    NoWheelComboBox *cmb_encoder_pref = nullptr;
    QLabel *lbl_encoder_hint = nullptr;
    // What the last detection found, beside the preference ("Tersedia: QSV, CPU").
    QLabel *lbl_encoder_found = nullptr;
    NoWheelComboBox *quality = nullptr;
    QLabel *lbl_reencode_note = nullptr;

    QRadioButton *rb_dur_auto = nullptr;
    QRadioButton *rb_dur_manual = nullptr;
    QRadioButton *rb_manual_preset = nullptr;
    QRadioButton *rb_manual_custom = nullptr;
    NoWheelComboBox *cmb_preset = nullptr;
    QSpinBox *sp_dur_h = nullptr;
    QSpinBox *sp_dur_m = nullptr;
    QSpinBox *sp_dur_s = nullptr;
    QLabel *lbl_duration_ref = nullptr;
    QLabel *lbl_auto_hint = nullptr;
    // The manual length in force ("Durasi dipilih: 01:30:00 (kustom)"); hidden while automatic.
    QLabel *lbl_duration_choice = nullptr;

    static constexpr int CTRL_H = 24;
    static constexpr int LABEL_W = 128;
    static constexpr int COL2_H_GAP = 6;
    static constexpr int SIDE_BTN_W = 102;
    static constexpr int SUB_INDENT = 22;

    static QString _preset_label_from_minutes(int minutes);

    QLabel *_form_label(const QString &text);
    QWidget *_side_button_row(QLineEdit *field, QPushButton *button);
    QWidget *_combo_row(NoWheelComboBox *combo);

    void _update_mode();
    void _update_duration_mode();
    void _update_manual_kind();
    void _update_duration_choice();
    // Scrolls the duration box to the row that holds the manual length in force.
    void _show_chosen_duration_row();

    bool _fast_mode_reencodes = false;
    QFrame *_sep_before_duration = nullptr;
    QScrollArea *_duration_scroll = nullptr;
    QFrame *_duration_panel = nullptr;
    QWidget *_manual_wrap = nullptr;
    QWidget *_preset_row = nullptr;
    QWidget *_custom_time_row = nullptr;
    QButtonGroup *_group_dur = nullptr;
    QButtonGroup *_group_manual_kind = nullptr;
};
