#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

// Where the QRIS image is looked for, in order: `assets` and `app/assets` under the resource
// root, then `assets` under the development root and under the working folder; under each,
// "mandiri.webp" before "qris.png".
QStringList qris_image_candidates(const QString &resource_root, const QString &development_root,
                                  const QString &working_dir);

// The first existing file among the candidates, else the first candidate.
QString first_existing_or_first(const QStringList &candidates);

// The QRIS image of this run (the development root is the executable's folder, where the build
// copies `assets`).
QString resolve_qris_image_path();

// The support dialog: the QRIS image and one button. With a countdown it cannot be closed until
// the countdown has run out, and then closes by itself.
class SawerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int TICK_MS = 1000;
    static constexpr int AUTO_CLOSE_DELAY_MS = 600;

    // An empty `image_path` looks the image up with resolve_qris_image_path().
    explicit SawerDialog(QWidget *parent = nullptr, int countdown_sec = 0, const QString &image_path = QString());

    int remaining() const { return _remain; }

    QLabel *qr_label = nullptr;
    QLabel *lbl_count = nullptr;
    QPushButton *btn_close = nullptr;

public slots:
    // Ignored while the countdown runs: Escape, the title-bar button and the system menu all end here.
    void reject() override;

private:
    void _load_image(const QString &path);

    // What the image may fill: 340 x 400, lower on a screen lower than 600 pixels.
    QSize _image_box{340, 400};
    void _update_countdown_ui();
    void _tick();

    int _remain = 0;
    QTimer *_timer = nullptr;
};

// Builds a SawerDialog and runs it modally; returns when it has closed.
void show_sawer_dialog(QWidget *parent, int countdown_sec = 0);
