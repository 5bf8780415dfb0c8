/*
 * Creates plain and menu-carrying buttons whose object names are set for lookup or styling.
 */
#include "ui/placeholder_pages.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

QPushButton *placeholder_button(const QString &text, const QString &object_name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    return button;
}

// Both action pointers are written without a check, so the caller must pass valid addresses.
QToolButton *placeholder_reorder_button(const QString &text, QAction **one_step, QAction **to_end,
                                        const QString &one_step_text, const QString &to_end_text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("vandrelToolReorder"));
    button->setText(text);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The button is the menu's parent because setMenu does not take ownership.
    auto *menu = new QMenu(button);
    *one_step = menu->addAction(one_step_text);
    *to_end = menu->addAction(to_end_text);
    button->setMenu(menu);
    return button;
}
