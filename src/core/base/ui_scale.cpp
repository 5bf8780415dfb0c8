/*
 * Computes window sizes, window positions and control heights purely from the numbers passed in,
 * keeping no state between calls. Window sizes are cut to a maximum first and raised to the
 * minimum last, so the minimum wins a conflict. Control heights scale a font measure, drop the
 * fraction and then apply their bounds.
 */
#include "core/base/ui_scale.h"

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
    // Each side's margin is a share of the area with a floor in pixels. With the default ratios
    // 1920 x 1080 gives pads of 96 and 75, leaving at most 1728 x 930.
    const int pad_x = std::max(16, _whole(avail_w * margin_ratio_x));
    const int pad_y = std::max(20, _whole(avail_h * margin_ratio_y));
    const int max_w = std::max(min_w, avail_w - 2 * pad_x);
    const int max_h = std::max(min_h, avail_h - 2 * pad_y);
    return QSize(std::max(min_w, std::min(target_w, max_w)), std::max(min_h, std::min(target_h, max_h)));
}

bool window_fills_work_area(const std::optional<QSize> &work_area, int target_w, int target_h)
{
    if (!work_area)
        return false;
    // Relies on the default minimums and margins: 1280 wanted on a 1366 px wide area is cut to
    // 1230, so the answer is true.
    const QSize clamped = clamp_window_to_available(work_area, target_w, target_h);
    return clamped.width() < target_w || clamped.height() < target_h;
}

WindowPair place_beside(const QRect &area, const QRect &keep, const QSize &other_size, const QSize &other_min)
{
    constexpr int GAP = 8;
    const int w = other_size.width();
    const int h = other_size.height();
    // Slides a start position so that a length fits between `low` and `high` (exclusive end).
    const auto slide = [](int start, int length, int low, int high) {
        // When the length exceeds the range, the outer max pins the start to the low edge and the
        // excess runs past the high one.
        return std::max(low, std::min(start, high - length));
    };
    // Ends are exclusive, unlike QRect::right() and bottom(), which lie one pixel less.
    const int area_end_x = area.x() + area.width();
    const int area_end_y = area.y() + area.height();
    const int keep_end_x = keep.x() + keep.width();
    const int keep_end_y = keep.y() + keep.height();
    const int beside_y = slide(keep.y(), h, area.y(), area_end_y);
    const int over_x = slide(keep.x(), w, area.x(), area_end_x);
    // A side placement keeps the full size, so the height must fit before right and then left are
    // tried.
    if (h <= area.height()) {
        if (keep_end_x + GAP + w <= area_end_x)
            return {keep, QRect(keep_end_x + GAP, beside_y, w, h)};
        if (keep.x() - GAP - w >= area.x())
            return {keep, QRect(keep.x() - GAP - w, beside_y, w, h)};
    }
    if (w <= area.width()) {
        if (keep_end_y + GAP + h <= area_end_y)
            return {keep, QRect(over_x, keep_end_y + GAP, w, h)};
        if (keep.y() - GAP - h >= area.y())
            return {keep, QRect(over_x, keep.y() - GAP - h, w, h)};
    }
    // With an area 1000 wide from 0, a kept width of 600 and 500 wanted, 392 remain and the other
    // window starts at 608. If its minimum were 450, it would slide back to 550 and overlap by 50.
    const QRect moved(area.x(), slide(keep.y(), keep.height(), area.y(), area_end_y), keep.width(), keep.height());
    const int narrow_w = std::max(other_min.width(), std::min(w, area.width() - keep.width() - GAP));
    const int narrow_h = std::max(other_min.height(), std::min(h, area.height()));
    const int x = slide(moved.x() + moved.width() + GAP, narrow_w, area.x(), area_end_x);
    return {moved, QRect(x, slide(moved.y(), narrow_h, area.y(), area_end_y), narrow_w, narrow_h)};
}

QSize adaptive_window_size(const std::optional<QSize> &work_area, double target_ratio_w, double target_ratio_h,
                           int min_w, int min_h, int max_w, int max_h)
{
    if (!work_area)
        return clamp_window_to_available(std::nullopt, 900, 560, min_w, min_h);

    const int avail_w = work_area->width();
    const int avail_h = work_area->height();
    const int w = _whole(avail_w * target_ratio_w);
    const int h = _whole(avail_h * target_ratio_h);
    // With the defaults 1920 x 1080 gives 1382 x 777, and the maximum then cuts the width to 1280.
    return QSize(std::max(min_w, std::min({w, max_w, avail_w - 40})),
                 std::max(min_h, std::min({h, max_h, avail_h - 60})));
}

int loop_primary_control_height(int font_height)
{
    // Fonts up to 20 px stay at 24, 22 px gives 26, and from 25 px on the cap of 30 holds.
    return std::min(30, std::max(24, _whole(font_height * 1.2)));
}

int loop_secondary_control_height(int font_height)
{
    return std::min(28, std::max(22, _whole(font_height * 1.12)));
}

int loop_table_min_height(int line_spacing)
{
    // There is no cap, so the table keeps growing with the font: a spacing of 20 gives 90.
    return std::max(64, _whole(line_spacing * 4.5));
}

int loop_table_row_height(int font_height)
{
    return std::max(24, _whole(font_height * 1.1));
}

int loop_layout_spacing(int line_spacing)
{
    return std::max(6, std::min(10, _whole(line_spacing * 0.65)));
}

int vandrel_toolbar_button_height(int font_height)
{
    return std::min(28, std::max(22, _whole(font_height * 1.05)));
}

int vandrel_table_row_height(int font_height)
{
    // The cap of 32 is reached at a font height of 30; loop_table_row_height has none.
    return std::min(32, std::max(24, _whole(font_height * 1.08)));
}

int vandrel_table_min_height(int line_spacing)
{
    // The floor of 42 holds up to a spacing of 13; 14 already gives 44.
    return std::max(42, _whole(line_spacing * 3.2));
}
