#include "ui/tabs_log.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TabLog::TabLog(QWidget *parent) : QWidget(parent)
{
    lbl_status = new QLabel(QStringLiteral("Status: Siap"), this);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    log_text = new QTextEdit(this);
    log_text->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    layout->addWidget(lbl_status);
    layout->addWidget(progress);
    layout->addWidget(log_text);
}

void TabLog::append_log(const QString &text)
{
    // Inserted as plain text: FFmpeg output and file names must never be read as markup
    // (QTextEdit::append guesses rich text from a leading "<").
    QTextCursor cursor(log_text->document());
    cursor.movePosition(QTextCursor::End);
    if (m_has_lines)
        cursor.insertBlock();
    cursor.insertText(text);
    m_has_lines = true;
}

void TabLog::clear_log()
{
    log_text->clear();
    m_has_lines = false;
    progress->setValue(0);
    lbl_status->setText(QStringLiteral("Status: Siap"));
}
