/*
 * Builds toolbar buttons and the table font with shared size limits, so pages look alike.
 */
#include "ui/page_parts.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

#include "ui/window_metrics.h"

QPushButton *make_toolbar_button(const QString &text, const QString &object_name, int min_width, QWidget *parent)
{
    const int h_btn = vandrel_toolbar_button_height();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setMinimumWidth(min_width);
    button->setMinimumHeight(h_btn);
    // Allows two pixels of growth up to 30: a height of 25 gives 25 to 27.
    button->setMaximumHeight(std::min(30, h_btn + 2));
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    return button;
}

QFont page_table_font()
{
    QFont font = qApp ? QApplication::font() : QFont(QStringLiteral("Segoe UI"), 9);
    // Qt reports -1 for fonts sized in pixels; those get 9 points, the minimum.
    font.setPointSize(font.pointSize() > 0 ? std::max(9, font.pointSize()) : 9);
    return font;
}
