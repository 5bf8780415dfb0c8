#pragma once

#include <QFont>
#include <QString>

class QPushButton;
class QTableWidget;
class QWidget;

// Pieces the list pages share.

// A toolbar push button: the adaptive toolbar height (at most 30 pixels, or that height + 2),
// minimum-expanding horizontally, fixed vertically.
QPushButton *make_toolbar_button(const QString &text, const QString &object_name, int min_width, QWidget *parent);

// The font of a page's table: the application's (Segoe UI 9 without an application object),
// at least 9 points.
QFont page_table_font();

// The plain four-column file table ("No", "Nama File", "Durasi", "Aksi") of the background-music
// and loop pages: read-only whole-row selection, fixed number/duration/action columns around a
// stretching name column, alternating rows, per-pixel scrolling.
void setup_plain_file_table(QTableWidget *table, int min_height, int row_height, int action_width);

// Hands the keyboard focus from `leaving`, a control about to be hidden or disabled, to
// `taking`. Left alone Qt moves it on along the focus chain, which after the last page wraps
// round to the header's "Sawer", where the next Space opens the support dialog. Does nothing
// when `leaving` does not hold its window's focus.
void pass_focus(QWidget *leaving, QWidget *taking);

// A soft shadow under `widget` (once: a widget that has an effect keeps it).
void apply_drop_shadow(QWidget *widget, double blur = 18.0, double dy = 6.0, int alpha = 82);
