// Window operations whose behaviour belongs to the item lists, the export flows, the
// previews, compression, CBR, the update check and the support dialog. Until those land,
// each is a no-op so the frame can be wired and tested; delete a definition here when its
// real one is added.
#include "ui/main_window.h"

#include "core/ffmpeg_runner.h"

#include <QAbstractButton>


// Previews.
void MainWindow::_stop_preview_player() {}
void MainWindow::_preview_selected(const QString &, int) {}
void MainWindow::_preview_backsound(int) {}
void MainWindow::_preview_loop_selected(int) {}
