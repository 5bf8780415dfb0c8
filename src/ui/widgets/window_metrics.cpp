/*
 * Reads the screen and the application font and hands the values to the overloads of the same name
 * that take them as arguments. The sizes start from active_work_area(), the control, row and
 * spacing metrics from _application_font_extent(), so the arithmetic itself needs neither a screen
 * nor a font.
 */
#include "ui/widgets/window_metrics.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

struct FontExtent {
    int height;
    int line_spacing;
};

FontExtent _application_font_extent()
{
    // Fonts cannot be measured before the application object exists; these are the
    // extents of "Segoe UI" at 12 pt on a 96 dpi screen (16 px em).
    if (!QGuiApplication::instance())
        return {22, 22};
    // Measured again on each call, so a font set later changes the next result but not sizes
    // already applied.
    const QFontMetrics metrics(QGuiApplication::font());
    return {metrics.height(), metrics.lineSpacing()};
}

} // namespace

QScreen *active_screen()
{
    // The cast also fails for a plain QCoreApplication, which has no screens to ask about.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    // screenAt() gives null when the cursor lies on no screen, for instance in a gap between
    // monitors of different heights.
    if (QScreen *under_cursor = QGuiApplication::screenAt(QCursor::pos()))
        return under_cursor;
    return QGuiApplication::primaryScreen();
}

std::optional<QSize> active_work_area()
{
    // The size alone is returned; the position of the work area on the desktop is dropped.
    if (const QScreen *screen = active_screen())
        return screen->availableGeometry().size();
    return std::nullopt;
}

QSize clamp_window_to_available(int target_w, int target_h, int min_w, int min_h, double margin_ratio_x,
                                double margin_ratio_y)
{
    return clamp_window_to_available(active_work_area(), target_w, target_h, min_w, min_h, margin_ratio_x,
                                     margin_ratio_y);
}

QSize adaptive_window_size(double target_ratio_w, double target_ratio_h, int min_w, int min_h, int max_w,
                           int max_h)
{
    return adaptive_window_size(active_work_area(), target_ratio_w, target_ratio_h, min_w, min_h, max_w, max_h);
}

int loop_primary_control_height()
{
    return loop_primary_control_height(_application_font_extent().height);
}

int loop_secondary_control_height()
{
    return loop_secondary_control_height(_application_font_extent().height);
}

int loop_table_min_height()
{
    return loop_table_min_height(_application_font_extent().line_spacing);
}

int loop_table_row_height()
{
    return loop_table_row_height(_application_font_extent().height);
}

int loop_layout_spacing()
{
    return loop_layout_spacing(_application_font_extent().line_spacing);
}

int vandrel_toolbar_button_height()
{
    return vandrel_toolbar_button_height(_application_font_extent().height);
}

int vandrel_table_row_height()
{
    return vandrel_table_row_height(_application_font_extent().height);
}

int vandrel_table_min_height()
{
    return vandrel_table_min_height(_application_font_extent().line_spacing);
}
