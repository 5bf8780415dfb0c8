/*
 * Lays out a page for an ordered list of files: a framed row of tool buttons above a table whose
 * rows can be dragged. The constructor takes the varying texts and sizes from FileListPageTexts,
 * makes four buttons through one helper and gets the up and down buttons with their actions from
 * build_reorder_tool_buttons. It connects no signals itself; buttons, actions and table are kept
 * as members. Rows arrive later through set_rows.
 */
#include "ui/file_list_page.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/vandrel_toolbar.h"
#include "ui/window_metrics.h"

namespace {

// The object name selects the button's look in a style sheet, so it has to match the selector
// there. The height may vary between h_btn and max_h.
QPushButton *_tool_button(const QString &text, const QString &object_name, int min_width, int h_btn, int max_h,
                          const QSizePolicy &policy, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setMinimumWidth(min_width);
    button->setMinimumHeight(h_btn);
    button->setMaximumHeight(max_h);
    button->setSizePolicy(policy);
    return button;
}

// The application's font, at least 9 points (Segoe UI 9 without an application object).
QFont _table_font()
{
    QFont font = qApp ? QApplication::font() : QFont(QStringLiteral("Segoe UI"), 9);
    // pointSize() is -1 for a font whose size was set in pixels; such a font gets 9 points
    // outright. Otherwise 8 becomes 9 and 11 stays 11.
    if (font.pointSize() > 0)
        font.setPointSize(std::max(9, font.pointSize()));
    else
        font.setPointSize(9);
    return font;
}

} // namespace

FileListPage::FileListPage(const FileListPageTexts &texts, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("vandrelToolBarPanel"));
    _panel_layout = new QVBoxLayout(panel);
    _panel_layout->setContentsMargins(6, 6, 6, 6);
    _panel_layout->setSpacing(texts.panel_spacing);

    const int h_btn = vandrel_toolbar_button_height();
    // Leaves two pixels of play above the button height but stops at 30: a height of 26 gives 28,
    // and 29 gives 30, not 31.
    const int max_h = std::min(30, h_btn + 2);
    const QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    btn_add = _tool_button(QStringLiteral("Tambah File\u2026"), QStringLiteral("vandrelToolButtonAdd"), 124, h_btn,
                           max_h, policy, panel);
    btn_remove = _tool_button(texts.remove_text, QStringLiteral("vandrelToolButtonDanger"), texts.remove_min_width,
                              h_btn, max_h, policy, panel);
    btn_clear = _tool_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), 118, h_btn,
                             max_h, policy, panel);
    btn_shuffle = _tool_button(texts.shuffle_text, QStringLiteral("vandrelToolButtonShuffle"), 118, h_btn, max_h,
                               policy, panel);
    const ReorderToolButtons reorder = build_reorder_tool_buttons(panel, h_btn, max_h, policy);
    btn_up = reorder.up;
    btn_down = reorder.down;
    act_up_one = reorder.up_one;
    act_up_top = reorder.to_top;
    act_down_one = reorder.down_one;
    act_down_bottom = reorder.to_bottom;

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // The casts give the braced list one element type, which the loop needs when the pointers are
    // of different classes. Equal stretch shares the spare width among the buttons.
    for (QWidget *w : {static_cast<QWidget *>(btn_add), static_cast<QWidget *>(btn_remove),
                       static_cast<QWidget *>(btn_clear), static_cast<QWidget *>(btn_shuffle),
                       static_cast<QWidget *>(btn_up), static_cast<QWidget *>(btn_down)})
        buttons->addWidget(w, 1);
    _panel_layout->addLayout(buttons);
    layout->addWidget(panel);

    table = new ReorderableFileTable(this);
    table->setMinimumHeight(vandrel_table_min_height());
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QFont font = _table_font();
    table->setFont(font);
    // Bold is set on a copy, so the cells keep the normal weight.
    QFont header_font = font;
    header_font.setBold(true);
    table->horizontalHeader()->setFont(header_font);
    table->setToolTip(QStringLiteral("Seret baris dengan mouse untuk mengubah urutan"));
    layout->addWidget(table, 1);
}

void FileListPage::set_rows(const QList<QVariantList> &rows)
{
    // The row height is asked for again at each fill, not stored with the page.
    table->fill_rows(rows, vandrel_table_row_height());
}
