#pragma once

#include <QTableWidget>
#include <QVariantList>

class QMimeData;

// The four-column file list of the video and audio pages. Rows are reordered by dragging; the
// table draws its own insertion line and only reports the wish (rows_reordered): the window
// owns the list, reorders it and refills the table.
class ReorderableFileTable : public QTableWidget {
    Q_OBJECT
public:
    // MIME format of a dragged row: its index as decimal digits in UTF-8.
    static const QString ROW_MIME_TYPE;
    static constexpr int MIN_ROW_HEIGHT = 28;

    explicit ReorderableFileTable(QWidget *parent = nullptr);

    // Replaces all rows: the first three values of each row are shown as text (number, name,
    // duration); column 3 always gets a new preview cell. Row height at least 28 pixels.
    void fill_rows(const QList<QVariantList> &rows, int row_height);

    // The payload a drag of `row` carries.
    static QMimeData *row_mime_data(int row);
    // The insertion index the line marks, or -1 while none is shown.
    int drop_indicator_row() const { return _drop_indicator_row; }

signals:
    void rows_reordered(int from_row, int to_row);
    void preview_clicked(int row);

protected:
    void startDrag(Qt::DropActions supported_actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _on_cell_clicked(int row, int column);
    // Insertion index for a pointer position in viewport coordinates.
    int _insertion_index_at(const QPoint &pos) const;
    void _set_indicator(int row);

    int _drop_indicator_row = -1;
};
