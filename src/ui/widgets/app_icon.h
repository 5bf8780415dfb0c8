#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

// A cached icon of another revision is rebuilt (raise it when the drawing changes).
constexpr int ICON_CACHE_REV = 4;

// The shared application icon: `assets/app.ico` when present and readable, else the
// drawn icon in all its sizes. Built once per run on the GUI thread.
QIcon build_application_icon();

// Sets the shared icon on a window or dialog, and as the application icon when the
// application has none yet. A null window is ignored.
void apply_window_icon(QWidget *window);

// The drawn icon as a square pixmap (sizes below 1 count as 1).
QPixmap render_application_pixmap(int size);

// Sizes that make up the drawn icon.
const QList<int> &_drawn_icon_sizes();

// First existing `assets/app.ico` under the given roots, as an absolute path; empty if none.
QString _first_app_ico_under(const QStringList &roots);

// `assets/app.ico` under the resource root, then the writable root; empty if none.
QString _resolved_app_ico_path();

// The icon from the given file, or the drawn icon when the path is empty or the file
// does not read into an icon. Not cached.
QIcon _load_or_draw_application_icon(const QString &ico_path);
