#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Window and control sizes that follow the user's screen and font.
// These functions only compute: the caller passes the work area (the screen's
// available geometry, without the task bar) or the font extents it measured.
// The screen- and font-reading forms with the same names live in ui/window_metrics.h.

// Fits a wanted window size into the work area, keeping a margin on every side.
// Without a work area (no screen) only the minimums apply. The minimums win over
// the screen, so on a tiny screen the result can be larger than the work area.
QSize clamp_window_to_available(const std::optional<QSize> &work_area, int target_w, int target_h,
                                int min_w = 640, int min_h = 440,
                                double margin_ratio_x = 0.05, double margin_ratio_y = 0.07);

// Whether a window that wants `target_w` x `target_h` should open filling the work area: it
// does when the size clamp_window_to_available would give is smaller than the wanted one. On
// such a screen the margins only take rows from the lists; the whole work area is better.
// Without a work area, never.
bool window_fills_work_area(const std::optional<QSize> &work_area, int target_w, int target_h);

// Two windows placed so that neither hides the other inside the work area `area` (all frame
// rectangles, in screen coordinates). `other` (wanted size `other_size`) goes right of `keep`,
// else left of it, else below, else above, 8 px apart and lined up with `keep`'s edge, moved
// along that edge to stay in the area. When none of these has room, `keep` moves to the area's
// left edge and `other` takes the width left beside it (never less than `other_min`), so on a
// screen too small for both they may still overlap.
struct WindowPair {
    QRect keep;
    QRect other;
};
WindowPair place_beside(const QRect &area, const QRect &keep, const QSize &other_size, const QSize &other_min);

// A share of the work area, bounded by minimums and maximums and kept 40 px
// narrower and 60 px lower than the work area (title bar and frame).
QSize adaptive_window_size(const std::optional<QSize> &work_area,
                           double target_ratio_w = 0.72, double target_ratio_h = 0.72,
                           int min_w = 640, int min_h = 440, int max_w = 1280, int max_h = 860);

// Control metrics from the font's pixel height or line spacing.
int loop_primary_control_height(int font_height);
int loop_secondary_control_height(int font_height);
int loop_table_min_height(int line_spacing);
int loop_table_row_height(int font_height);
int loop_layout_spacing(int line_spacing);
int vandrel_toolbar_button_height(int font_height);
int vandrel_table_row_height(int font_height);
int vandrel_table_min_height(int line_spacing);
