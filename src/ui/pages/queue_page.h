#pragma once

#include <QWidget>

class JobManager;
class JobQueueModel;
class QLabel;
class QPushButton;
class QTableView;

// The "Antrian" page: the queued exports in order with their page, output name and status, and
// what can be done with the selected one (cancel or remove, move while waiting, open its folder
// once done). The queue itself lives in the core (JobManager); this page only shows it and asks.
class TabQueue : public QWidget {
    Q_OBJECT
public:
    explicit TabQueue(JobManager *jobs, QWidget *parent = nullptr);

    // What the queue's last run came to, under the table.
    void show_summary(const QString &summary);
    QString summary_text() const;
    // Where a keyboard user starts on the page: the table.
    QWidget *main_control() const;

    // The id of the selected entry, or 0.
    int selected_id() const;
    void select_id(int id);

signals:
    // The folder of a finished result should be shown (the window knows how).
    void open_folder_requested(const QString &output_path);

private:
    void _update_buttons();

    QTableView *table = nullptr;
    QPushButton *btn_cancel = nullptr;   // "Batalkan / Hapus"
    QPushButton *btn_up = nullptr;
    QPushButton *btn_down = nullptr;
    QPushButton *btn_folder = nullptr;
    QPushButton *btn_clear = nullptr;    // "Bersihkan yang selesai"
    QLabel *lbl_summary = nullptr;

    JobManager *_jobs;
    JobQueueModel *_table;
};
