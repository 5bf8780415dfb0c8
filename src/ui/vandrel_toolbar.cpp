/*
 * Builds a pair of split buttons for moving list entries up and down, each with a drop-down menu
 * of two actions. No signal is connected here: the caller gets the pointers in the returned struct
 * and wires them up. The given parent owns the buttons, so the struct must not outlive their use.
 */
#include "ui/vandrel_toolbar.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace {

QToolButton *_split_button(QWidget *parent, const QString &text, QStyle::StandardPixmap icon, int min_h, int max_h,
                           const QSizePolicy &size_policy)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("vandrelToolReorder"));
    button->setText(text);
    button->setIcon(button->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Splits off the arrow: the main part emits clicked, and only the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setAutoRaise(false);
    button->setMinimumHeight(min_h);
    button->setMaximumHeight(max_h);
    button->setMinimumWidth(96);
    button->setSizePolicy(size_policy);
    // The menu has to exist before the builder below adds actions through menu(). setMenu does not
    // take ownership, so the button is made its parent.
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

ReorderToolButtons build_reorder_tool_buttons(QWidget *parent, int min_h, int max_h, const QSizePolicy &size_policy)
{
    ReorderToolButtons b;
    b.up = _split_button(parent, QStringLiteral("Naik"), QStyle::SP_ArrowUp, min_h, max_h, size_policy);
    b.down = _split_button(parent, QStringLiteral("Turun"), QStyle::SP_ArrowDown, min_h, max_h, size_policy);
    b.up_one = b.up->menu()->addAction(QStringLiteral("Pindah ke atas"));
    b.to_top = b.up->menu()->addAction(QStringLiteral("Pindah paling atas"));
    b.down_one = b.down->menu()->addAction(QStringLiteral("Pindah ke bawah"));
    b.to_bottom = b.down->menu()->addAction(QStringLiteral("Pindah paling bawah"));
    return b;
}
