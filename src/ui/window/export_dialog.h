#pragma once

#include <QDialog>
#include <QSize>

#include <functional>

class TabExport;

// The export modal of the join and the loop: it borrows the window's export settings panel,
// which keeps what was typed between exports, and gives it back, hidden, when it closes.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Cancelled, Start, Queue };

    // `parent`, the window, keeps the panel between exports.
    ExportDialog(TabExport *panel, bool loop, QWidget *parent);
    ~ExportDialog() override;

    // Asked when MULAI or "Tambah ke Antrian" is pressed: whether the dialog may close with that
    // choice. When not, the check has told the user why, and the dialog stays open.
    std::function<bool(Choice)> may_close;

    // Shows the dialog until it closes; the panel is back with its owner afterwards.
    Choice run();

private:
    void _try_close(Choice choice);
    // As tall as every choice of the duration section needs, up to the screen's height.
    void _fit_height();
    void _center_on_parent();
    void _give_panel_back();

    TabExport *_panel;
    QWidget *_panel_owner;
    QSize _size;
};
