/*
 * Shows the file list and turns the drag of a row into a request to move it. startDrag() puts the
 * current row's index into the mime data, the move handler keeps the insertion index in
 * _drop_indicator_row, paintEvent() draws the line from it, and dropEvent() combines both into
 * rows_reordered. The rows change only through fill_rows(), so whoever receives the signal has to
 * call it with the new order for the move to appear. Drags without the row format are refused on
 * enter, move and drop.
 */
#include "ui/widgets/reorderable_table.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

#include "ui/widgets/table_preview_cell.h"

const QString ReorderableFileTable::ROW_MIME_TYPE = QStringLiteral("application/x-vandrel-row");

namespace {
const QColor INDICATOR_COLOR(QStringLiteral("#7c3aed"));
} // namespace

ReorderableFileTable::ReorderableFileTable(QWidget *parent)
    : QTableWidget(0, 4, parent)
{
    setObjectName(QStringLiteral("vandrelFileTable"));
    setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Nama File"), QStringLiteral("Durasi"),
                               QStringLiteral("Aksi")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Long names keep their beginning and their extension visible.
    setTextElideMode(Qt::ElideMiddle);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::StrongFocus);

    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(36);

    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    setColumnWidth(0, 48);
    setColumnWidth(2, 92);
    setColumnWidth(3, 88);

    // The view's own row moving and drop indicator are replaced by the handlers below: the
    // table never reorders itself, it only reports where a row should go.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    connect(this, &QTableWidget::cellClicked, this, &ReorderableFileTable::_on_cell_clicked);
}

void ReorderableFileTable::fill_rows(const QList<QVariantList> &rows, int row_height)
{
    // The table owns its items, so this deletes the old ones, and the selection goes with them.
    setRowCount(0);
    const int rh = std::max(MIN_ROW_HEIGHT, row_height);
    verticalHeader()->setDefaultSectionSize(rh);
    for (const QVariantList &values : rows) {
        const int r = rowCount();
        insertRow(r);
        setRowHeight(r, rh);
        for (int c = 0; c < 3; ++c) {
            // value() gives an invalid QVariant past the end of a short row, which becomes an
            // empty text instead of an out-of-range access.
            auto *item = new QTableWidgetItem(values.value(c).toString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            if (c == 1) {
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                item->setToolTip(item->text());   // the whole name behind the elided one
            } else {
                item->setTextAlignment(Qt::AlignCenter);
            }
            setItem(r, c, item);
        }
        setItem(r, 3, make_preview_item());
    }
}

QMimeData *ReorderableFileTable::row_mime_data(int row)
{
    auto *mime = new QMimeData;
    mime->setData(ROW_MIME_TYPE, QByteArray::number(row));
    return mime;
}

void ReorderableFileTable::_on_cell_clicked(int row, int column)
{
    if (column == 3 && row >= 0)
        emit preview_clicked(row);
}

void ReorderableFileTable::startDrag(Qt::DropActions)
{
    const int row = currentRow();
    if (row < 0)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(row_mime_data(row));
    // exec() returns only after the drag has ended, so a drop on this table has already run
    // dropEvent() and perhaps refilled the rows; `row` may be out of date from here on. The base
    // version is not called, as it would remove the selected rows after a move.
    drag->exec(Qt::MoveAction);
    _set_indicator(-1);
}

int ReorderableFileTable::_insertion_index_at(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return rowCount();
    const QRect rect = visualRect(index);
    // The upper half of a row means before it, the lower half after it. With row 2 at y 56 to 83
    // the centre is 69: y 69 gives 2, y 70 gives 3.
    return pos.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void ReorderableFileTable::_set_indicator(int row)
{
    _drop_indicator_row = row;
    viewport()->update();
}

void ReorderableFileTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(ROW_MIME_TYPE))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReorderableFileTable::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(ROW_MIME_TYPE)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _set_indicator(std::clamp(_insertion_index_at(event->pos()), 0, rowCount()));
}

void ReorderableFileTable::dragLeaveEvent(QDragLeaveEvent *event)
{
    _set_indicator(-1);
    QTableWidget::dragLeaveEvent(event);
}

void ReorderableFileTable::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(ROW_MIME_TYPE)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int from_row = QString::fromUtf8(event->mimeData()->data(ROW_MIME_TYPE)).toInt(&ok);
    if (!ok) {
        event->ignore();
        return;
    }
    // The marked index comes first, so the row lands where the line was last shown; the pointer
    // position counts only if no line is set.
    int to_row = _drop_indicator_row >= 0 ? _drop_indicator_row : _insertion_index_at(event->pos());
    to_row = std::clamp(to_row, 0, rowCount());
    // Cleared before the signal, whose receiver may refill the table.
    _set_indicator(-1);
    if (from_row < 0 || from_row >= rowCount()) {
        event->ignore();
        return;
    }
    // to_row counts positions with the dragged row still in place. For row 2, both 2 and 3 leave
    // it where it is, while 4 puts it behind row 3, so it ends up as row 3 once its old place is
    // closed.
    if (to_row != from_row && to_row != from_row + 1)
        emit rows_reordered(from_row, to_row);
    event->acceptProposedAction();
}

void ReorderableFileTable::paintEvent(QPaintEvent *event)
{
    // The rows are painted first, or they would cover the line.
    QTableWidget::paintEvent(event);
    if (_drop_indicator_row < 0)
        return;
    // Kept as it is for an empty table. Otherwise visualRect(), which already allows for
    // scrolling, gives the top edge of the marked row, or the bottom edge of the last one when the
    // index is rowCount().
    int y = 2;
    if (_drop_indicator_row >= rowCount()) {
        if (rowCount() > 0)
            y = visualRect(model()->index(rowCount() - 1, 0)).bottom();
    } else {
        y = visualRect(model()->index(_drop_indicator_row, 0)).top();
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(INDICATOR_COLOR, 2));
    painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}
