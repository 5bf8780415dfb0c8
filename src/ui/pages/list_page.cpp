/*
 * Turns clicks, keys and drags on a page's buttons and table into signals that carry the row
 * concerned. A subclass passes its controls to connect_list_controls() once; until then _add and
 * _table are null and the row methods answer -1 or 0. The add button is enabled only when the page
 * is not busy and adding_allowed() agrees, and set_busy() lends its focus to the table meanwhile.
 */
#include "ui/pages/list_page.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "ui/widgets/page_parts.h"
#include "ui/widgets/reorderable_table.h"
#include "ui/widgets/table_keys.h"
#include "ui/widgets/vandrel_toolbar.h"

int ListPage::current_row() const
{
    return _table ? _table->currentRow() : -1;
}

// An out-of-range row is ignored: with 3 rows, 3 and -1 both leave the current cell as it is.
void ListPage::set_current_row(int row)
{
    if (_table && row >= 0 && row < _table->rowCount())
        _table->setCurrentCell(row, 0);
}

int ListPage::row_count() const
{
    return _table ? _table->rowCount() : 0;
}

QWidget *ListPage::main_control() const
{
    if (_table && _table->rowCount() > 0)
        return _table;
    return _add;
}

void ListPage::set_busy(bool busy)
{
    if (!_add)
        return;
    // The focus has to move before the button is disabled, because Qt passes the focus of a
    // disabled widget on to another one. Testing !_busy makes a repeated set_busy(true) harmless.
    if (busy && !_busy && _add->window()->focusWidget() == _add) {
        pass_focus(_add, _table);
        _holding_focus = true;
    }
    _busy = busy;
    update_add_button();
    // The button is enabled again by now, as a disabled widget cannot take focus. If the user has
    // left the table meanwhile, the focus stays where it is.
    if (!busy && _holding_focus) {
        _holding_focus = false;
        if (_table->window()->focusWidget() == _table && _add->isVisible())
            _add->setFocus(Qt::OtherFocusReason);
    }
}

void ListPage::update_add_button()
{
    if (_add)
        _add->setEnabled(!_busy && adding_allowed());
}

void ListPage::connect_list_controls(QPushButton *add, QPushButton *remove, QPushButton *clear, QPushButton *shuffle,
                                     const ReorderToolButtons *reorder, QTableWidget *table)
{
    _add = add;
    _table = table;
    connect(add, &QPushButton::clicked, this, &ListPage::add_clicked);
    // The row is read at the moment of the click and is -1 when no row is current, so receivers
    // must expect that.
    connect(remove, &QPushButton::clicked, this, [this] { emit remove_clicked(current_row()); });
    connect(clear, &QPushButton::clicked, this, &ListPage::clear_clicked);
    if (shuffle)
        connect(shuffle, &QPushButton::clicked, this, &ListPage::shuffle_clicked);
    if (reorder) {
        // One callable per direction, shared by the button and its menu action.
        const auto step_up = [this] { emit move_clicked(current_row(), -1); };
        const auto step_down = [this] { emit move_clicked(current_row(), 1); };
        connect(reorder->up, &QToolButton::clicked, this, step_up);
        connect(reorder->up_one, &QAction::triggered, this, step_up);
        connect(reorder->to_top, &QAction::triggered, this,
                [this] { emit move_to_end_clicked(current_row(), ListEnd::Top); });
        connect(reorder->down, &QToolButton::clicked, this, step_down);
        connect(reorder->down_one, &QAction::triggered, this, step_down);
        connect(reorder->to_bottom, &QAction::triggered, this,
                [this] { emit move_to_end_clicked(current_row(), ListEnd::Bottom); });
    }
    if (auto *reorderable = qobject_cast<ReorderableFileTable *>(table)) {
        connect(reorderable, &ReorderableFileTable::rows_reordered, this, &ListPage::row_dragged);
        connect(reorderable, &ReorderableFileTable::preview_clicked, this, &ListPage::preview_clicked);
    } else {
        connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) {
            if (column == 3 && row >= 0)
                emit preview_clicked(row);
        });
    }
    // The lists' keys: Tab leaves each table, Delete removes, Enter previews.
    install_file_table_keys(table, remove, [this](int row) { emit preview_clicked(row); });
}
