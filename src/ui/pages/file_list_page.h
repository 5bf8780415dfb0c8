#pragma once

#include <QVariantList>
#include <QWidget>

#include "ui/pages/list_page.h"

class QPushButton;
class QVBoxLayout;
class ReorderableFileTable;

// What differs between the video and the audio list page.
struct FileListPageTexts {
    QString remove_text;       // "Hapus Video Terpilih" / "Hapus Terpilih"
    int remove_min_width = 0;  // 188 / 138
    QString shuffle_text;      // "Shuffle Video" / "Shuffle Audio"
    int panel_spacing = 0;     // spacing of the toolbar panel's rows: 0 / 4
};

// A toolbar panel (add, remove, clear, shuffle, "Naik", "Turun") above a reorderable file
// table. The page holds no list: it reports its controls' clicks and shows the rows it is given.
class FileListPage : public ListPage {
    Q_OBJECT
public:
    explicit FileListPage(const FileListPageTexts &texts, QWidget *parent = nullptr);

    // Rows of (position, name, "HH:MM:SS", ignored); the action column always shows "Preview".
    void set_rows(const QList<QVariantList> &rows);

protected:
    // The toolbar panel's layout, for a page's extra rows under the buttons.
    QVBoxLayout *panel_layout() const { return _panel_layout; }

private:
    QPushButton *btn_add = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QPushButton *btn_shuffle = nullptr;
    ReorderableFileTable *table = nullptr;
    QVBoxLayout *_panel_layout = nullptr;
};
