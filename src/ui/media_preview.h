#pragma once

#include <QString>

class QWidget;

// Opens a preview of a finished export's result (`ffplay_path` may be empty); true when a preview
// window is open, false when the caller should ask the desktop instead.
bool launch_export_result_preview(const QString &output_path, const QString &ffplay_path, QWidget *parent);
