/*
 * Makes the bold, centred, coloured cell that serves as a table row's preview link.
 */
#include "ui/widgets/table_preview_cell.h"

#include <QColor>
#include <QFont>
#include <QTableWidgetItem>

namespace {
const QColor PREVIEW_FG(QStringLiteral("#2563eb"));
} // namespace

QTableWidgetItem *make_preview_item()
{
    auto *item = new QTableWidgetItem(PREVIEW_LABEL);
    // Qt::ItemIsEditable is left out, so a double click opens no editor over the label.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(PREVIEW_FG);
    item->setToolTip(QStringLiteral("Klik untuk preview"));
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setData(Qt::UserRole, QStringLiteral("preview"));
    return item;
}
