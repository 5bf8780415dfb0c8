/*
 * Builds the preset list by stepping through minutes and labelling each step with the function
 * that also serves single lengths.
 */
#include "core/base/duration_presets.h"

QString duration_preset_label(int minutes)
{
    if (minutes < 60)
        return QStringLiteral("%1 menit").arg(minutes);
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    // 120 leaves no rest and gives "2 jam"; 90 leaves 30 and goes on to "1 jam 30 menit".
    if (rest == 0)
        return QStringLiteral("%1 jam").arg(hours);
    return QStringLiteral("%1 jam %2 menit").arg(hours).arg(rest);
}

QList<DurationPreset> duration_presets()
{
    QList<DurationPreset> presets;
    for (int minutes = 30; minutes <= 600; minutes += 30)
        presets.append({duration_preset_label(minutes), minutes * 60});
    return presets;
}
