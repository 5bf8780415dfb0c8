#pragma once

#include "ui/pages/file_list_page.h"

class NoWheelComboBox;
class QLabel;
class QSlider;

// The replacement-audio list page: the list page plus the order mode and the new audio's volume,
// which the join export reads.
class TabAudio : public FileListPage {
    Q_OBJECT
public:
    explicit TabAudio(QWidget *parent = nullptr);

    QPushButton *btn_add_audio = nullptr;   // the page's add button
    NoWheelComboBox *cmb_order = nullptr;   // "Sesuai List", "Shuffle/Acak", "Manual"
    QSlider *volume = nullptr;              // 0..200 percent, 100 at start
    QLabel *lbl_volume = nullptr;           // "100%"
};
