#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTextEdit;

// The store of every log line, the status text and the last progress value.
// The window keeps it hidden; the export flow writes `progress` and `lbl_status` directly.
class TabLog : public QWidget {
    Q_OBJECT
public:
    explicit TabLog(QWidget *parent = nullptr);

    QLabel *lbl_status = nullptr;
    QProgressBar *progress = nullptr;
    QTextEdit *log_text = nullptr;

public slots:
    void append_log(const QString &text);
    void clear_log();

private:
    bool m_has_lines = false;
};
