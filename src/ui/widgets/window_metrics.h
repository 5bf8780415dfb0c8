#pragma once

// Screen- and font-reading forms of the window metrics in core/ui_scale.h.
// Including this header gives both forms.

#include "core/base/ui_scale.h"

#include <QSize>

#include <optional>

class QScreen;

// The screen under the mouse cursor, else the primary screen; nullptr before the
// application object exists or when there is no screen at all (headless).
QScreen *active_screen();

// Available geometry (screen minus task bar) of active_screen(); empty without a screen.
std::optional<QSize> active_work_area();

QSize clamp_window_to_available(int target_w, int target_h, int min_w = 640, int min_h = 440,
                                double margin_ratio_x = 0.05, double margin_ratio_y = 0.07);
QSize adaptive_window_size(double target_ratio_w = 0.72, double target_ratio_h = 0.72, int min_w = 640,
                           int min_h = 440, int max_w = 1280, int max_h = 860);

// From the application font (the one set at start-up).
int loop_primary_control_height();
int loop_secondary_control_height();
int loop_table_min_height();
int loop_table_row_height();
int loop_layout_spacing();
int vandrel_toolbar_button_height();
int vandrel_table_row_height();
int vandrel_table_min_height();
