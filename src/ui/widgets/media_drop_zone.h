#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

// The "drop or click" frame of the conversion pages: a symbol, a text and a hint, a highlight
// while files are dragged over it, and a file chooser on a left click or, once it has the
// keyboard focus, on Space or Enter. It reports one path.
struct MediaDropZoneLook {
    QString object_name;      // "cbrDropZone" / "compressDropZone"
    QString symbol;           // "🎞️" / "📹"
    QString text;             // the first line
    QString text_object_name; // "cbrDropText" / "compressDropText"
    QString hint;
    QString hint_object_name; // "cbrDropHint" / "compressDropHint"
    QString highlight_style;  // the style sheet while a drag with files is over the zone
    QString chooser_title;    // "Pilih Video"
    QString chooser_filter;
};

class MediaDropZone : public QFrame {
    Q_OBJECT
public:
    // Runs the chooser as a click does; a chosen file is reported as a drop.
    void choose();
    explicit MediaDropZone(const MediaDropZoneLook &look, QWidget *parent = nullptr);

    // How a click chooses a file (title, filter) -> path or empty; the default is
    // QFileDialog::getOpenFileName with an empty start folder. Tests answer it.
    std::function<QString(const QString &title, const QString &filter)> choose_file;

    QLabel *lbl_symbol = nullptr;
    QLabel *lbl_text = nullptr;
    QLabel *lbl_hint = nullptr;

signals:
    void file_dropped(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MediaDropZoneLook _look;
};
