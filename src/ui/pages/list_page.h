#pragma once

#include <QPointer>
#include <QWidget>

#include "core/base/list_ops.h"

class QPushButton;
class QTableWidget;
struct ReorderToolButtons;

// What every item-list page (video, audio, background music, loop) shares: the page holds no
// list and never changes one; it reports what the user asked for as signals, with the row it
// was asked for, and shows the rows the window gives it.
class ListPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The row the user has made current, -1 without one.
    int current_row() const;
    void set_current_row(int row);
    int row_count() const;
    // The list itself, for what is drawn over it (the reading banner) and for the focus.
    QTableWidget *list_view() const { return _table; }
    // Where a keyboard user starts on this page: the list, or its add button while it is empty.
    QWidget *main_control() const;
    // While files are being read the add button is greyed; if it had the focus, the list keeps
    // it meanwhile and hands it back afterwards.
    void set_busy(bool busy);

signals:
    void add_clicked();
    void remove_clicked(int row);
    void clear_clicked();
    void shuffle_clicked();
    void move_clicked(int row, int step);
    void move_to_end_clicked(int row, ListEnd end);
    // A row dragged to the insertion index `to_row` (see reorder_by_drag).
    void row_dragged(int from_row, int to_row);
    void preview_clicked(int row);

protected:
    // Connects the page's controls to the signals above; `shuffle` and `reorder` may be null.
    void connect_list_controls(QPushButton *add, QPushButton *remove, QPushButton *clear, QPushButton *shuffle,
                               const ReorderToolButtons *reorder, QTableWidget *table);
    // Whether adding is possible apart from the busy state (the music switch turns it off).
    virtual bool adding_allowed() const { return true; }
    // After a change of adding_allowed().
    void update_add_button();

private:
    QPushButton *_add = nullptr;
    QTableWidget *_table = nullptr;
    bool _busy = false;
    bool _holding_focus = false;
};
