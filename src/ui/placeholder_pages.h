/*
 * Declares two button builders, with forward declarations in place of the Qt widget headers.
 */
#pragma once

#include <QString>

class QAction;
class QBoxLayout;
class QPushButton;
class QToolButton;
class QWidget;

// Small builders shared by the stand-in pages.
QPushButton *placeholder_button(const QString &text, const QString &object_name, QWidget *parent);
// Returns the button and hands back its two menu actions through the pointers.
QToolButton *placeholder_reorder_button(const QString &text, QAction **one_step, QAction **to_end,
                                        const QString &one_step_text, const QString &to_end_text, QWidget *parent);
