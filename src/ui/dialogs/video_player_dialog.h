#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVideoWidget;

// Player time text: whole seconds, "M:SS", or "H:MM:SS" from one hour on; negatives count as 0.
QString _fmt_ms(qint64 ms);

// `explicit_path` when it names an existing file, else the ffplay that the application's own
// tool search finds; empty text when there is none.
QString _resolve_ffplay_path(const QString &explicit_path);

// The in-application player of an export result: an independent window that deletes itself
// when closed. A file the player cannot play goes once to ffplay, else to the system's player.
class VideoPreviewDialog : public QDialog {
    Q_OBJECT
public:
    VideoPreviewDialog(const QString &media_path, QWidget *parent = nullptr,
                       const QString &title_suffix = QStringLiteral("Hasil Export"),
                       const QString &ffplay_fallback = QString(), bool autoplay = true);
    ~VideoPreviewDialog() override;

    QString media_path() const { return _path; }
    // Gives the window to `owner` (none: free-standing), leaving playback as it is: a paused or
    // finished video does not start again because the window was shown anew.
    void move_to_owner(QWidget *owner);

    QMediaPlayer *player = nullptr;
    QVideoWidget *video = nullptr;
    QSlider *seek = nullptr;
    QSlider *vol = nullptr;
    QLabel *lbl_time = nullptr;
    QLabel *lbl_vol = nullptr;
    QPushButton *btn_play = nullptr;
    QPushButton *btn_external = nullptr;
    QPushButton *btn_close = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _toggle_play();
    void _on_duration(qint64 duration);
    void _on_position(qint64 position);
    void _refresh_time();
    void _on_error();
    void _open_external();

    QString _path;
    bool _seek_drag = false;
    bool _fallback_opened = false;
    QString _ffplay_fallback;
    bool _autoplay = true;
    bool _moving = false;
};
