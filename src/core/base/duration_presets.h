#pragma once

#include <QList>
#include <QString>

// The target lengths offered for long outputs: every 30 minutes from 30 minutes to 10 hours.
struct DurationPreset {
    QString label;  // "30 menit", "1 jam", "1 jam 30 menit", … "10 jam"
    int seconds = 0;
};

// "45 menit" below an hour, else "2 jam" or "2 jam 15 menit".
QString duration_preset_label(int minutes);

// The 20 presets in ascending order.
QList<DurationPreset> duration_presets();
