#pragma once

// Helpers for the GUI tests (header only: the core tests never include it, so the core part
// of the test support links no widgets).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/app/tool_locator.h"

namespace ui_test {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    int width = 0;
    int count = 0;
};

// Answers the next message box that appears (from a nested event loop) with `answer`.
inline void answer_next_message_box(QMessageBox::StandardButton answer, SeenBox *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->default_button = box->standardButton(box->defaultButton());
            seen->width = box->width();
            ++seen->count;
            timer->stop();
            timer->deleteLater();
            QAbstractButton *button = box->button(answer);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
    });
    timer->start();
}

// Tool search roots inside `dir`; with `use_path` the tools come from PATH.
inline ToolSearchRoots roots_in(const QString &dir, bool use_path)
{
    ToolSearchRoots roots;
    roots.resource_root = dir;
    roots.writable_root = dir;
    roots.working_dir = dir;
    roots.use_system_path = use_path;
    return roots;
}

} // namespace ui_test
