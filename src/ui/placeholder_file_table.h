#pragma once

#include <QStringList>
#include <QTableWidget>

// Stand-in for the reorderable file table until the real one lands: same columns and
// the two signals the window connects.
class PlaceholderFileTable : public QTableWidget {
    Q_OBJECT
public:
    explicit PlaceholderFileTable(QWidget *parent = nullptr) : QTableWidget(0, 4, parent)
    {
        setObjectName(QStringLiteral("vandrelFileTable"));
        setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Nama File"), QStringLiteral("Durasi"),
                                   QStringLiteral("Aksi")});
    }

signals:
    void rows_reordered(int from_row, int to_row);
    void preview_clicked(int row);
};
