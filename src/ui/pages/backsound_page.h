#pragma once

#include <QVariantList>

#include "ui/pages/list_page.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;

// The background-music page: files mixed under the main sound in the order they were added,
// a switch that leaves the music out without emptying the list, and the mixing volume.
// The window owns the list and pushes rows.
class TabBacksound : public ListPage {
    Q_OBJECT
public:
    explicit TabBacksound(QWidget *parent = nullptr);

    // Rows of (position, name, "HH:MM:SS", ignored); the action column shows "Preview".
    void set_rows(const QList<QVariantList> &rows);
    // The switch is on and at least one file is listed.
    bool is_active() const;
    // Mixing volume in percent, 0..150.
    int volume_value() const;
    // The switch "Aktifkan Backsound".
    bool is_enabled() const;
    void set_music_enabled(bool enabled);

protected:
    bool adding_allowed() const override;

private:
    void _on_enabled_toggled(bool checked);

    QPushButton *btn_add = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QCheckBox *chk_enabled = nullptr;
    QSlider *volume = nullptr;
    QLabel *lbl_volume = nullptr;
    QTableWidget *table = nullptr;
};
