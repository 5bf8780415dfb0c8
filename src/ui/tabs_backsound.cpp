/*
 * Builds a page with a row of three buttons above a four-column table, and turns clicks in the
 * table's last column into preview_clicked. Nothing here reacts to the buttons or fills the table,
 * which starts with no rows.
 */
#include "ui/tabs_backsound.h"

#include "ui/placeholder_pages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TabBacksound::TabBacksound(QWidget *parent) : QWidget(parent)
{
    btn_add = placeholder_button(QStringLiteral("Tambah Backsound\u2026"), QStringLiteral("vandrelToolButtonAdd"), this);
    btn_remove = placeholder_button(QStringLiteral("Hapus Terpilih"), QStringLiteral("vandrelToolButtonDanger"), this);
    btn_clear = placeholder_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), this);
    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("vandrelFileTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("Nama File"), QStringLiteral("Durasi"), QStringLiteral("Aksi")});
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Column 3 is "Aksi", the last one: a click at row 2, column 3 emits preview_clicked(2),
        // while columns 0 to 2 emit nothing.
        if (column == 3 && row >= 0)
            emit preview_clicked(row);
    });

    auto *row = new QHBoxLayout;
    row->addWidget(btn_add);
    row->addWidget(btn_remove);
    row->addWidget(btn_clear);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(table, 1);
}
