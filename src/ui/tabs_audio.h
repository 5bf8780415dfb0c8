/*
 * Declares a page that exposes its buttons, menu actions and table as public pointers, so that
 * code outside the class can connect to them; the class declares no signals or slots of its own.
 */
#pragma once

#include <QWidget>

#include "ui/placeholder_file_table.h"

class QAction;
class QPushButton;
class QToolButton;

// The replacement-audio list page of the joining workspace (controls only).
class TabAudio : public QWidget {
    Q_OBJECT
public:
    explicit TabAudio(QWidget *parent = nullptr);

    QPushButton *btn_add_audio = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QPushButton *btn_shuffle = nullptr;
    QToolButton *btn_up = nullptr;
    QToolButton *btn_down = nullptr;
    QAction *act_up_one = nullptr;
    QAction *act_up_top = nullptr;
    QAction *act_down_one = nullptr;
    QAction *act_down_bottom = nullptr;
    PlaceholderFileTable *table = nullptr;
};
