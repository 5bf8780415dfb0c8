#pragma once

#include "core/plans/export_modes.h"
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

    // The order the box shows ("Sesuai List", "Shuffle/Acak" or "Manual").
    AudioOrder audio_order() const;
    // The new audio's volume, 0..200 percent (100 at start).
    int volume_percent() const;

private:
    NoWheelComboBox *cmb_order = nullptr;
    QSlider *volume = nullptr;
    QLabel *lbl_volume = nullptr;
};
