#pragma once

#include <QVariantList>
#include <QWidget>

#include "ui/widgets/reorderable_table.h"

class QAction;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// What differs between the video and the audio list page.
struct FileListPageTexts {
    QString remove_text;       // "Hapus Video Terpilih" / "Hapus Terpilih"
    int remove_min_width = 0;  // 188 / 138
    QString shuffle_text;      // "Shuffle Video" / "Shuffle Audio"
    int panel_spacing = 0;     // spacing of the toolbar panel's rows: 0 / 4
};

// A toolbar panel (add, remove, clear, shuffle, "Naik", "Turun") above a reorderable file
// table. The page holds no list: the window connects to its controls and pushes rows.
class FileListPage : public QWidget {
    Q_OBJECT
public:
    explicit FileListPage(const FileListPageTexts &texts, QWidget *parent = nullptr);

    // Rows of (position, name, "HH:MM:SS", ignored); the action column always shows "Preview".
    void set_rows(const QList<QVariantList> &rows);

    QPushButton *btn_add = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QPushButton *btn_shuffle = nullptr;
    QToolButton *btn_up = nullptr;
    QToolButton *btn_down = nullptr;
    QAction *act_up_one = nullptr;
    QAction *act_up_top = nullptr;
    QAction *act_down_one = nullptr;
    QAction *act_down_bottom = nullptr;
    ReorderableFileTable *table = nullptr;

protected:
    // The toolbar panel's layout, for a page's extra rows under the buttons.
    QVBoxLayout *panel_layout() const { return _panel_layout; }

private:
    QVBoxLayout *_panel_layout = nullptr;
};
