#pragma once

#include <QSizePolicy>

class QAction;
class QToolButton;
class QWidget;

// The split buttons "Naik" and "Turun" of the video and audio toolbars, with their menus.
struct ReorderToolButtons {
    QToolButton *up = nullptr;
    QToolButton *down = nullptr;
    QAction *up_one = nullptr;       // "Pindah ke atas"
    QAction *to_top = nullptr;       // "Pindah paling atas"
    QAction *down_one = nullptr;     // "Pindah ke bawah"
    QAction *to_bottom = nullptr;    // "Pindah paling bawah"
};

ReorderToolButtons build_reorder_tool_buttons(QWidget *parent, int min_h, int max_h, const QSizePolicy &size_policy);
