/*
 * Builds a list page as a toolbar panel stacked above a file table, then hands the buttons and the
 * table to the base page's connect_list_controls. After construction, data moves one way: set_rows
 * passes the caller's rows to the table, and no copy is kept here.
 */
#include "ui/pages/file_list_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/widgets/page_parts.h"
#include "ui/widgets/reorderable_table.h"
#include "ui/widgets/vandrel_toolbar.h"
#include "ui/widgets/window_metrics.h"


FileListPage::FileListPage(const FileListPageTexts &texts, QWidget *parent)
    : ListPage(parent)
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
    // The cap is two pixels above the button height but at most 30: a height of 24 gives 26, while
    // 29 gives 30.
    const int max_h = std::min(30, h_btn + 2);
    const QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    btn_add = make_toolbar_button(QStringLiteral("Tambah File\u2026"), QStringLiteral("vandrelToolButtonAdd"), 124, panel);
    btn_remove = make_toolbar_button(texts.remove_text, QStringLiteral("vandrelToolButtonDanger"),
                                     texts.remove_min_width, panel);
    btn_clear = make_toolbar_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), 118,
                                    panel);
    btn_shuffle = make_toolbar_button(texts.shuffle_text, QStringLiteral("vandrelToolButtonShuffle"), 118, panel);
    const ReorderToolButtons reorder = build_reorder_tool_buttons(panel, h_btn, max_h, policy);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // List order is the left-to-right order on screen, and equal stretch shares out spare width.
    for (QWidget *w : {static_cast<QWidget *>(btn_add), static_cast<QWidget *>(btn_remove),
                       static_cast<QWidget *>(btn_clear), static_cast<QWidget *>(btn_shuffle),
                       static_cast<QWidget *>(reorder.up), static_cast<QWidget *>(reorder.down)})
        buttons->addWidget(w, 1);
    _panel_layout->addLayout(buttons);
    layout->addWidget(panel);

    table = new ReorderableFileTable(this);
    table->setMinimumHeight(vandrel_table_min_height());
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QFont font = page_table_font();
    table->setFont(font);
    // Bold goes on a copy, so the cells keep the regular weight.
    QFont header_font = font;
    header_font.setBold(true);
    table->horizontalHeader()->setFont(header_font);
    table->setToolTip(QStringLiteral("Seret baris dengan mouse untuk mengubah urutan"));
    // Only the table has a stretch factor, so extra page height goes to it and not to the toolbar
    // panel.
    layout->addWidget(table, 1);
    // Comes last because it needs every control to exist. reorder is a local, so its address is
    // valid only until the constructor returns.
    connect_list_controls(btn_add, btn_remove, btn_clear, btn_shuffle, &reorder, table);
}

void FileListPage::set_rows(const QList<QVariantList> &rows)
{
    table->fill_rows(rows, vandrel_table_row_height());
}
