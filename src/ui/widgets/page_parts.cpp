/*
 * Builds and sets up widgets for pages that show a file table. The page creates the table and
 * passes it in; the toolbar button is created here and handed back to its caller. Table setup
 * takes its font from the shared font function, so cells and header start from the same size. The
 * focus and shadow helpers work on widgets that already exist and do nothing when a condition is
 * not met, so callers need no checks of their own.
 */
#include "ui/widgets/page_parts.h"

#include <QGraphicsDropShadowEffect>

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "ui/widgets/window_metrics.h"

QPushButton *make_toolbar_button(const QString &text, const QString &object_name, int min_width, QWidget *parent)
{
    const int h_btn = vandrel_toolbar_button_height();
    auto *button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setMinimumWidth(min_width);
    button->setMinimumHeight(h_btn);
    // With a toolbar height of 26 the button may be 26 to 28 pixels high; with 29 the cap leaves
    // 29 to 30.
    button->setMaximumHeight(std::min(30, h_btn + 2));
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    return button;
}

QFont page_table_font()
{
    QFont font = qApp ? QApplication::font() : QFont(QStringLiteral("Segoe UI"), 9);
    // pointSize() is -1 for a font sized in pixels, which then becomes 9 points. A font of 8
    // points is raised to 9 and one of 11 stays.
    font.setPointSize(font.pointSize() > 0 ? std::max(9, font.pointSize()) : 9);
    return font;
}

void setup_plain_file_table(QTableWidget *table, int min_height, int row_height, int action_width)
{
    table->setObjectName(QStringLiteral("vandrelFileTable"));
    // The columns must exist first: labels beyond the column count are dropped, and a resize mode
    // can only be set on an existing section.
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("Nama File"), QStringLiteral("Durasi"), QStringLiteral("Aksi")});
    table->setMinimumHeight(min_height);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QFont font = page_table_font();
    table->setFont(font);
    QFont header_font = font;
    header_font.setBold(true);
    table->horizontalHeader()->setFont(header_font);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    QHeaderView *header = table->horizontalHeader();
    // Stretching the last section would override action_width; the name column takes the spare
    // width instead.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(28);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    table->setColumnWidth(0, 44);
    table->setColumnWidth(2, 88);
    table->setColumnWidth(3, action_width);
    table->verticalHeader()->setVisible(false);
    // The header's own floor comes from its font and would round small rows up.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(row_height);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void pass_focus(QWidget *leaving, QWidget *taking)
{
    // Call this before hiding or disabling `leaving`: afterwards Qt may already have moved the
    // focus, and the test would fail.
    if (!leaving || !taking || leaving->window()->focusWidget() != leaving)
        return;
    // The window's own focus widget, so that it holds even while a closing dialog still has the
    // activation: the window gives it the focus back when it is active again.
    taking->setFocus(Qt::OtherFocusReason);
}

void apply_drop_shadow(QWidget *widget, double blur, double dy, int alpha)
{
    // Setting a second effect would delete the first, so an effect set elsewhere survives.
    if (!widget || widget->graphicsEffect())
        return;
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    // QColor rejects an alpha outside 0 to 255, so 300 becomes 255 and -5 becomes 0.
    shadow->setColor(QColor(0, 0, 0, std::clamp(alpha, 0, 255)));
    widget->setGraphicsEffect(shadow);
}
