/*
 * Shows the job manager's queue in a table and turns button clicks into calls on the manager.
 * Entries are addressed by id rather than by row, since rows shift as the queue changes;
 * selected_id() and select_id() translate between the two. Selection and model changes both end in
 * _update_buttons(), which works out the state of the buttons afresh from the manager. Opening a
 * folder is the one action passed on as a signal.
 */
#include "ui/pages/queue_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/jobs/job_manager.h"
#include "core/jobs/job_queue_model.h"

// The manager must not be null, as its model is fetched at once. Mind the two similar names:
// _table is that model, table the view on it.
TabQueue::TabQueue(JobManager *jobs, QWidget *parent)
    : QWidget(parent)
    , _jobs(jobs)
    , _table(jobs->queue_table())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *hint = new QLabel(QStringLiteral("Export yang ditambahkan dengan \u201cTambah ke Antrian\u201d berjalan satu per "
                                           "satu, sesuai urutan di bawah."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("queueTable"));
    table->setModel(_table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons instead of walking through the cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(JobQueueModel::PageColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(JobQueueModel::NameColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(JobQueueModel::StatusColumn, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    auto *row = new QHBoxLayout;
    btn_cancel = new QPushButton(QStringLiteral("Batalkan / Hapus"), this);
    btn_up = new QPushButton(QStringLiteral("Naik"), this);
    btn_down = new QPushButton(QStringLiteral("Turun"), this);
    btn_folder = new QPushButton(QStringLiteral("Buka Folder"), this);
    btn_clear = new QPushButton(QStringLiteral("Bersihkan yang selesai"), this);
    for (QPushButton *button : {btn_cancel, btn_up, btn_down, btn_folder})
        row->addWidget(button);
    row->addStretch(1);
    row->addWidget(btn_clear);
    layout->addLayout(row);

    lbl_summary = new QLabel(this);
    lbl_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbl_summary);

    // The manager cancels a running entry and takes any other out.
    connect(btn_cancel, &QPushButton::clicked, this, [this] { _jobs->remove_queued(selected_id()); });
    // Selecting by id after a successful move keeps the same entry selected, so repeated clicks
    // carry it further along.
    connect(btn_up, &QPushButton::clicked, this, [this] {
        const int id = selected_id();
        if (_jobs->move_queued(id, -1))
            select_id(id);
    });
    connect(btn_down, &QPushButton::clicked, this, [this] {
        const int id = selected_id();
        if (_jobs->move_queued(id, 1))
            select_id(id);
    });
    connect(btn_folder, &QPushButton::clicked, this, [this] {
        if (const JobManager::QueueEntry *entry = _jobs->queued_entry(selected_id()))
            emit open_folder_requested(entry->result.output_path);
    });
    connect(btn_clear, &QPushButton::clicked, _jobs, &JobManager::clear_finished);
    // The selection model is replaced by setModel(), so this connection has to come after it. The
    // model's signals are needed as well, because an entry can change status while the selection
    // stays the same.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TabQueue::_update_buttons);
    connect(_table, &QAbstractItemModel::dataChanged, this, &TabQueue::_update_buttons);
    connect(_table, &QAbstractItemModel::rowsRemoved, this, &TabQueue::_update_buttons);
    connect(_table, &QAbstractItemModel::rowsInserted, this, &TabQueue::_update_buttons);
    connect(_table, &QAbstractItemModel::rowsMoved, this, &TabQueue::_update_buttons);
    _update_buttons();
}

// Ids are stored under Qt::UserRole in column 0, the column selectedRows() returns by default.
int TabQueue::selected_id() const
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().data(Qt::UserRole).toInt();
}

// An id that is not in the model leaves the selection unchanged.
void TabQueue::select_id(int id)
{
    for (int row = 0; row < _table->rowCount(); ++row) {
        if (_table->index(row, 0).data(Qt::UserRole).toInt() == id) {
            table->selectRow(row);
            return;
        }
    }
}

// A null entry means nothing usable is selected, which disables all buttons that act on the
// selection. Moving is offered only for a pending entry.
void TabQueue::_update_buttons()
{
    const JobManager::QueueEntry *entry = _jobs->queued_entry(selected_id());
    const bool waiting = entry && entry->status == JobStatus::Pending;
    btn_cancel->setEnabled(entry != nullptr);
    // A pending or running entry is cancelled, and so is the wording without a selection; an entry
    // in any other status is merely removed from the list.
    btn_cancel->setText(entry && entry->status != JobStatus::Pending && entry->status != JobStatus::Running
                            ? QStringLiteral("Hapus")
                            : QStringLiteral("Batalkan"));
    btn_up->setEnabled(waiting);
    btn_down->setEnabled(waiting);
    btn_folder->setEnabled(entry && entry->status == JobStatus::Done && !entry->result.output_path.isEmpty());
    // Looks at the whole queue, not the selection: one entry that is neither pending nor running
    // is enough to enable clearing.
    bool finished = false;
    for (const JobManager::QueueEntry &e : _jobs->queued())
        finished = finished || (e.status != JobStatus::Pending && e.status != JobStatus::Running);
    btn_clear->setEnabled(finished);
}

void TabQueue::show_summary(const QString &summary)
{
    lbl_summary->setText(summary);
}

QWidget *TabQueue::main_control() const
{
    return table;
}

QString TabQueue::summary_text() const
{
    return lbl_summary->text();
}
