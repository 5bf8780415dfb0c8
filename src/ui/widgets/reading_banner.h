#pragma once

#include <QLabel>

class QAbstractScrollArea;

// A strip at the bottom of a file list while files are still being read ("Membaca file…
// 115/200"): the rows read so far are already in the list above it, and the user sees that more
// are coming instead of a list that seems to ignore the files just added.
class ReadingBanner : public QLabel {
    Q_OBJECT
public:
    // The banner of `list` (created on first use, a child of its viewport).
    static ReadingBanner *of(QAbstractScrollArea *list);
    // The banner of `list` if it has one, else null (tests).
    static ReadingBanner *find(QAbstractScrollArea *list);

    // Shows the text for `done` of `total` files; hides the banner when `total` is 0.
    void show_progress(int done, int total);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReadingBanner(QAbstractScrollArea *list);
    void _place();

    QAbstractScrollArea *_list = nullptr;
};
