#pragma once

// Helpers for the GUI tests (header only: the core tests never include it, so the core part
// of the test support links no widgets).

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Runs `action` on the first visible top-level dialog that `wanted` picks, from the event loop
// (the dialogs are modal, so a test cannot act on them directly), and counts it in `seen`.
// Returns the polling timer, so a test that expects no such dialog can stop it.
inline QTimer *on_dialog(std::function<bool(QDialog *)> wanted, std::function<void(QDialog *)> action,
                         int *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, action, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QDialog *>(w);
            if (!dlg || !dlg->isVisible() || !wanted(dlg))
                continue;
            timer->stop();
            timer->deleteLater();
            if (seen)
                ++*seen;
            action(dlg);
            return;
        }
    });
    timer->start();
    return timer;
}

// The same for the dialog titled `title`.
inline QTimer *on_dialog(const QString &title, std::function<void(QDialog *)> action, int *seen = nullptr)
{
    return on_dialog([title](QDialog *dlg) { return dlg->windowTitle() == title; }, std::move(action), seen);
}

// What a user sees on a page or in a dialog: the control with this label, the one widget of a
// kind (the page's list, its spin box). Null when there is none.
template <typename W = QAbstractButton>
W *control_labelled(const QWidget *root, const QString &text)
{
    for (W *w : root->findChildren<W *>())
        if (w->text() == text)
            return w;
    return nullptr;
}

inline QPushButton *button_named(const QWidget *root, const QString &text)
{
    return control_labelled<QPushButton>(root, text);
}

// Clicks the control labelled `text`; fails the test when there is none or it is greyed.
inline bool click_labelled(const QWidget *root, const QString &text)
{
    QAbstractButton *button = control_labelled<QAbstractButton>(root, text);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

inline QAction *action_labelled(const QWidget *root, const QString &text)
{
    for (QAction *action : root->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

template <typename W>
W *only_child(const QWidget *root)
{
    const QList<W *> found = root->findChildren<W *>();
    return found.size() == 1 ? found.first() : nullptr;
}

// The field of a form row by the label a user reads beside it: the field itself when it is a
// `W`, else the `W` inside it (a field and its button share one row). Null when there is none.
template <typename W>
W *form_field(const QWidget *root, const QString &label)
{
    for (QFormLayout *form : root->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *label_item = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *field_item = form->itemAt(row, QFormLayout::FieldRole);
            auto *shown = label_item ? qobject_cast<QLabel *>(label_item->widget()) : nullptr;
            if (!shown || shown->text() != label || !field_item || !field_item->widget())
                continue;
            QWidget *field = field_item->widget();
            if (auto *own = qobject_cast<W *>(field))
                return own;
            return field->findChild<W *>();
        }
    }
    return nullptr;
}

// A text field by the hint it shows while empty (a spin box's own field has none).
inline QLineEdit *field_with_hint(const QWidget *root, const QString &placeholder)
{
    for (QLineEdit *edit : root->findChildren<QLineEdit *>())
        if (edit->placeholderText() == placeholder)
            return edit;
    return nullptr;
}

// The file list of a list page.
inline QTableWidget *list_of(const QWidget *page)
{
    return only_child<QTableWidget>(page);
}

// The list page's toolbar buttons by the roles their style names give them.
inline QPushButton *add_button_of(const QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("vandrelToolButtonAdd"));
}

inline QPushButton *remove_button_of(const QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("vandrelToolButtonDanger"));
}

inline QPushButton *clear_button_of(const QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("vandrelToolButtonNeutral"));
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
