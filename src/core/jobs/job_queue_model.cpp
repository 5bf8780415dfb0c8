/*
 * Turns the manager's queue into table cells on demand and caches nothing, so a row number is a
 * position in the manager's list at the moment of the call. The begin and end helpers in the
 * header bracket inserted, removed and moved rows; the two change functions here announce new
 * contents only. Views read again on that signal, so the entry must be altered first.
 */
#include "core/jobs/job_queue_model.h"

#include <QStringList>

#include "core/ffmpeg/failure_reason.h"
#include "core/jobs/job_manager.h"

JobQueueModel::JobQueueModel(const JobManager &manager, QObject *parent)
    : QAbstractTableModel(parent)
    , _manager(manager)
{
}

void JobQueueModel::_row_changed(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void JobQueueModel::_all_changed()
{
    const int rows = rowCount();
    // With no rows the last row would be -1, which gives an invalid index.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

int JobQueueModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(_manager.queued().size());
}

int JobQueueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JobQueueModel::data(const QModelIndex &index, int role) const
{
    const QList<JobManager::QueueEntry> &entries = _manager.queued();
    // An index kept from before a removal can lie past the end, which at() does not allow.
    if (!index.isValid() || index.row() >= entries.size())
        return QVariant();
    const JobManager::QueueEntry &entry = entries.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case PageColumn: return queue_page_text(entry.page);
        case NameColumn: return entry.output_name;
        case StatusColumn: return JobManager::status_text(entry);
        }
    }
    if (role == Qt::ToolTipRole) {
        QStringList lines;
        if (!entry.result.output_path.isEmpty())
            lines << entry.result.output_path;
        for (const JobNotice &notice : entry.notices)
            lines << notice.text;
        if (entry.status == JobStatus::Failed) {
            const QString headline = explain_job_failure(entry.result).headline;
            // When the explanation is the message itself, it appears once.
            if (headline != entry.result.message)
                lines << headline;
            lines << entry.result.message;
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Moves and removals shift rows but not ids, so calls such as cancel_queued() need this value.
    if (role == Qt::UserRole)
        return entry.id;
    return QVariant();
}

QVariant JobQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case PageColumn: return QStringLiteral("Halaman");
    case NameColumn: return QStringLiteral("File Output");
    case StatusColumn: return QStringLiteral("Status");
    }
    return QVariant();
}
