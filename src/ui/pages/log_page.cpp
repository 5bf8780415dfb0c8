/*
 * Builds the status label, progress bar and read-only log view, and keeps no copy of their
 * contents: the getters read straight back from the widgets.
 */
#include "ui/pages/log_page.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TabLog::TabLog(QWidget *parent) : QWidget(parent)
{
    lbl_status = new QLabel(QStringLiteral("Status: Siap"), this);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    log_text = new QPlainTextEdit(this);
    log_text->setReadOnly(true);
    log_text->setMaximumBlockCount(MAX_LOG_LINES);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    layout->addWidget(lbl_status);
    layout->addWidget(progress);
    layout->addWidget(log_text);
}

void TabLog::append_log(const QString &text)
{
    // Plain text always: FFmpeg output and file names must never be read as markup.
    log_text->appendPlainText(text);
}

void TabLog::clear_log()
{
    log_text->clear();
    progress->setValue(0);
    lbl_status->setText(QStringLiteral("Status: Siap"));
}

void TabLog::show_progress(int percent, const QString &status)
{
    // QProgressBar ignores a value outside its range and would keep showing the old one, so 130 is
    // shown as 100 and -5 as 0.
    progress->setValue(std::clamp(percent, 0, 100));
    lbl_status->setText(QStringLiteral("Status: ") + status);
}

QString TabLog::text() const
{
    return log_text->toPlainText();
}

// Counts text blocks, so a single append_log() whose text contains a newline adds more than one.
int TabLog::line_count() const
{
    return log_text->blockCount();
}

QString TabLog::status_text() const
{
    return lbl_status->text();
}

int TabLog::progress_value() const
{
    return progress->value();
}
