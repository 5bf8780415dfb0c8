#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPlainTextEdit;

// The store of every log line, the status text and the last progress value.
// The window keeps it hidden.
class TabLog : public QWidget {
    Q_OBJECT
public:
    explicit TabLog(QWidget *parent = nullptr);

    static constexpr int MAX_LOG_LINES = 20000;

    // Every line kept, oldest first, joined by newlines; and how many there are.
    QString text() const;
    int line_count() const;
    // "Status: …" and the percentage of the running export.
    QString status_text() const;
    int progress_value() const;

    // The running export's percentage and status.
    void show_progress(int percent, const QString &status);

public slots:
    void append_log(const QString &text);
    void clear_log();

private:
    QLabel *lbl_status = nullptr;
    QProgressBar *progress = nullptr;
    // A plain-text view: a long compression writes hundreds of thousands of progress lines,
    // so only the newest MAX_LOG_LINES are kept and nothing is laid out as rich text.
    QPlainTextEdit *log_text = nullptr;
};
