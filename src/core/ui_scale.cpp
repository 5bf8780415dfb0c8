/*
 * Turns a screen's work area and font metrics into whole-pixel sizes for windows and controls.
 * Nothing is stored between calls, so order does not matter. Both window functions apply the
 * minimum last, so it wins over the screen and a window can be larger than a small work area.
 */
#include "core/ui_scale.h"

#include <algorithm>

namespace {

// Truncation toward zero, as the sizes are specified in whole pixels of the product.
int _whole(double value)
{
    return static_cast<int>(value);
}

} // namespace

QSize clamp_window_to_available(const std::optional<QSize> &work_area, int target_w, int target_h,
                                int min_w, int min_h, double margin_ratio_x, double margin_ratio_y)
{
    if (!work_area)
        return QSize(std::max(min_w, target_w), std::max(min_h, target_h));

    const int avail_w = work_area->width();
    const int avail_h = work_area->height();
    // Margin per side, taken off twice below: a width of 1000 at ratio 0.03 leaves 940, while
    // ratio 0.01 gives 10, raised to 16.
    const int pad_x = std::max(16, _whole(avail_w * margin_ratio_x));
    const int pad_y = std::max(20, _whole(avail_h * margin_ratio_y));
    const int max_w = std::max(min_w, avail_w - 2 * pad_x);
    const int max_h = std::max(min_h, avail_h - 2 * pad_y);
    return QSize(std::max(min_w, std::min(target_w, max_w)), std::max(min_h, std::min(target_h, max_h)));
}

QSize adaptive_window_size(const std::optional<QSize> &work_area, double target_ratio_w, double target_ratio_h,
                           int min_w, int min_h, int max_w, int max_h)
{
    // Without a work area the ratios and max_w/max_h are ignored; only the minimum can change 900
    // x 560.
    if (!work_area)
        return clamp_window_to_available(std::nullopt, 900, 560, min_w, min_h);

    const int avail_w = work_area->width();
    const int avail_h = work_area->height();
    const int w = _whole(avail_w * target_ratio_w);
    const int h = _whole(avail_h * target_ratio_h);
    // The smallest limit wins: 1920 wide at ratio 0.8 gives 1536, cut to 1400 if max_w is 1400.
    return QSize(std::max(min_w, std::min({w, max_w, avail_w - 40})),
                 std::max(min_h, std::min({h, max_h, avail_h - 60})));
}

int loop_primary_control_height(int font_height)
{
    return std::min(30, std::max(24, _whole(font_height * 1.2)));
}

int loop_secondary_control_height(int font_height)
{
    return std::min(28, std::max(22, _whole(font_height * 1.12)));
}

int loop_table_min_height(int line_spacing)
{
    return std::max(64, _whole(line_spacing * 4.5));
}

int loop_table_row_height(int font_height)
{
    // No upper limit, unlike vandrel_table_row_height, so rows keep growing with large fonts.
    return std::max(24, _whole(font_height * 1.1));
}

int loop_layout_spacing(int line_spacing)
{
    // A line spacing of 12 gives 7.8, cut to 7; from 16 on it stays at 10.
    return std::max(6, std::min(10, _whole(line_spacing * 0.65)));
}

int vandrel_toolbar_button_height(int font_height)
{
    return std::min(28, std::max(22, _whole(font_height * 1.05)));
}

int vandrel_table_row_height(int font_height)
{
    return std::min(32, std::max(24, _whole(font_height * 1.08)));
}

int vandrel_table_min_height(int line_spacing)
{
    return std::max(42, _whole(line_spacing * 3.2));
}
