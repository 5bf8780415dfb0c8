#pragma once

#include <QAbstractTableModel>

class JobManager;

// The queue of a JobManager as a table (no widgets): one row per queued entry; columns page,
// output name, status. It holds no entries of its own: it reads the manager's, and the manager
// tells it of every change before and after it is made, as a model must.
class JobQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PageColumn, NameColumn, StatusColumn, ColumnCount };

    explicit JobQueueModel(const JobManager &manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the columns' texts; tool tip: the output path, the notices and, for a failed
    // entry, the explanation and the raw message; Qt::UserRole: the entry's id.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    friend class JobManager;
    void _begin_insert(int row) { beginInsertRows(QModelIndex(), row, row); }
    void _end_insert() { endInsertRows(); }
    void _begin_remove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void _end_remove() { endRemoveRows(); }
    // Entry `first + 1` goes before entry `first`.
    void _begin_swap(int first) { beginMoveRows(QModelIndex(), first + 1, first + 1, QModelIndex(), first); }
    void _end_swap() { endMoveRows(); }
    void _row_changed(int row);
    void _all_changed();

    const JobManager &_manager;
};
