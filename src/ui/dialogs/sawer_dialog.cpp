/*
 * Shows a modal window with a payment QR image and, when given a positive number of seconds, holds
 * it open until a countdown has run out. The constructor finds and scales the image, builds the
 * widgets and starts a timer; each tick lowers `_remain` and refreshes the texts. `_remain` is the
 * state the parts share: above zero, the button is disabled and `reject()` does nothing; at zero,
 * both work again and a delayed `accept()` closes the window. `show_sawer_dialog` wraps this in a
 * local event loop, so its caller waits until the dialog has finished or been destroyed.
 */
#include "ui/dialogs/sawer_dialog.h"

#include "core/app/app_paths.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/window_metrics.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr Qt::WindowFlags SAWER_FLAGS =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;

// The `#` selectors match the object names set in the constructor, so a name changed in one place
// must be changed in the other or the widget loses its style.
const QString SAWER_STYLE = QStringLiteral(
    "QDialog { background: #1e1b4b; }"
    "QLabel#sawerTitle { color: #c4b5fd; font-size: 16pt; font-weight: 800; }"
    "QLabel#sawerHint { color: #e9d5ff; font-size: 10pt; }"
    "QLabel#sawerCountdown { color: #a5b4fc; font-size: 9pt; }"
    "QLabel#sawerQrFrame { background: #ffffff; border-radius: 12px; padding: 6px; }"
    "QPushButton#sawerCloseButton { background: #7c3aed; color: #ffffff; border: none; border-radius: 10px;"
    " padding: 7px 18px; font-size: 10pt; font-weight: 700; min-height: 24px; }"
    "QPushButton#sawerCloseButton:hover:enabled { background: #8b5cf6; }"
    "QPushButton#sawerCloseButton:disabled { background: #4c1d95; color: #c4b5fd; }");

const QString IMAGE_ERROR_STYLE = QStringLiteral("color: #fca5a5; background: #312e81; padding: 16px;");

} // namespace

// Folders form the outer loop, so both names are tried in one folder before the next: four folders
// and two names give eight paths, with `mandiri.webp` ahead of `qris.png` in each.
QStringList qris_image_candidates(const QString &resource_root, const QString &development_root,
                                  const QString &working_dir)
{
    const QStringList names{QStringLiteral("mandiri.webp"), QStringLiteral("qris.png")};
    const QStringList folders{QDir(resource_root).filePath(QStringLiteral("assets")),
                              QDir(resource_root).filePath(QStringLiteral("app/assets")),
                              QDir(development_root).filePath(QStringLiteral("assets")),
                              QDir(working_dir).filePath(QStringLiteral("assets"))};
    QStringList candidates;
    for (const QString &folder : folders)
        for (const QString &name : names)
            candidates << QDir(folder).filePath(name);
    return candidates;
}

// When no candidate is a file, the first one is still returned, and `_load_image` then shows its
// "not found" text. An empty list gives an empty string.
QString first_existing_or_first(const QStringList &candidates)
{
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return candidates.value(0);
}

QString resolve_qris_image_path()
{
    return first_existing_or_first(qris_image_candidates(resource_root(), writable_root(), QDir::currentPath()));
}

SawerDialog::SawerDialog(QWidget *parent, int countdown_sec, const QString &image_path)
    : QDialog(parent, SAWER_FLAGS)
{
    apply_window_icon(this);
    setWindowTitle(QStringLiteral("Sawer"));
    setModal(true);
    // A negative countdown counts as zero: the dialog can be closed at once and does not close by
    // itself.
    _remain = std::max(0, countdown_sec);
    setStyleSheet(SAWER_STYLE);

    // Laid out to hold the 400-pixel image in 560 pixels, which with its title bar fits a
    // 600-pixel screen; a lower work area (a task bar) takes its pixels from the image.
    const QSize size = clamp_window_to_available(420, 560, 340, 420, 0.05, 0.02);
    // Height missing from the 560 pixels is taken from the image alone: a window 500 high leaves
    // 400 - 60 = 340 for it, and one 420 high leaves 260, the label's minimum height.
    _image_box = QSize(340, 400 - std::max(0, 560 - size.height()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(6);

    auto *title = new QLabel(QStringLiteral("Dukung Aplikasi ini"), this);
    title->setObjectName(QStringLiteral("sawerTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *hint = new QLabel(QStringLiteral("Boleh Sawer Uang Kopi Seikhlasnya"), this);
    hint->setObjectName(QStringLiteral("sawerHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    qr_label = new QLabel(this);
    qr_label->setObjectName(QStringLiteral("sawerQrFrame"));
    qr_label->setAlignment(Qt::AlignCenter);
    // The error text can contain a file name, which must not be read as rich text.
    qr_label->setTextFormat(Qt::PlainText);
    qr_label->setMinimumSize(220, 260);
    qr_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(qr_label, 1);

    lbl_count = new QLabel(this);
    lbl_count->setObjectName(QStringLiteral("sawerCountdown"));
    lbl_count->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_count);

    auto *row = new QHBoxLayout;
    btn_close = new QPushButton(QStringLiteral("Terima kasih"), this);
    btn_close->setObjectName(QStringLiteral("sawerCloseButton"));
    btn_close->setMinimumWidth(160);
    row->addStretch(1);
    row->addWidget(btn_close);
    row->addStretch(1);
    layout->addLayout(row);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

    _load_image(image_path.isEmpty() ? resolve_qris_image_path() : image_path);
    resize(size);
    setMinimumSize(340, 420);

    // The title bar's close button goes away for the countdown, and the full number is shown
    // before the first tick lowers it.
    if (_remain > 0) {
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
        btn_close->setEnabled(false);
        _update_countdown_ui();
        _timer = new QTimer(this);
        _timer->setInterval(TICK_MS);
        connect(_timer, &QTimer::timeout, this, &SawerDialog::_tick);
        _timer->start();
    } else {
        btn_close->setText(QStringLiteral("Tutup"));
        lbl_count->setText(QStringLiteral("Scan QRIS Mandiri \u2014 terima kasih"));
    }
}

// Escape and the window's close request both arrive here through QDialog, so returning early keeps
// the dialog open while seconds remain. `accept()` has no such check; during the countdown the
// disabled button is what holds it back.
void SawerDialog::reject()
{
    if (_remain > 0)
        return;
    QDialog::reject();
}

void SawerDialog::_load_image(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        qr_label->setText(QStringLiteral("File QRIS tidak ditemukan\nassets/mandiri.webp atau assets/qris.png"));
        qr_label->setStyleSheet(IMAGE_ERROR_STYLE);
        return;
    }
    const QPixmap image(path);
    // The file exists but could not be decoded, for instance because Qt has no plugin for its
    // format.
    if (image.isNull()) {
        qr_label->setText(QStringLiteral("Gagal memuat QRIS:\n") + QFileInfo(path).fileName());
        qr_label->setStyleSheet(IMAGE_ERROR_STYLE);
        return;
    }
    // Scaled once to fit inside the box: an 800x1000 image becomes 320x400 in a box of 340x400.
    // Enlarging the window later does not enlarge it.
    qr_label->setPixmap(image.scaled(_image_box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void SawerDialog::_update_countdown_ui()
{
    if (_remain > 0) {
        const QString n = QString::number(_remain);
        lbl_count->setText(QStringLiteral("Menutup otomatis dalam %1s\u2026").arg(n));
        btn_close->setText(QStringLiteral("Tunggu %1s").arg(n));
        btn_close->setEnabled(false);
        return;
    }
    lbl_count->setText(QStringLiteral("Menutup\u2026"));
    btn_close->setText(QStringLiteral("Terima kasih"));
    btn_close->setEnabled(true);
    // Changing the window flags hides the window, so a visible dialog is shown again.
    const bool was_visible = isVisible();
    setWindowFlags(windowFlags() | Qt::WindowCloseButtonHint);
    if (was_visible)
        show();
}

// From 3, three ticks show 2, 1 and then the closing text; the third also stops the timer and
// schedules the close.
void SawerDialog::_tick()
{
    if (_remain <= 0) {
        _timer->stop();
        accept();
        return;
    }
    --_remain;
    _update_countdown_ui();
    if (_remain == 0) {
        _timer->stop();
        // The user may have closed it with the button in the meantime.
        QTimer::singleShot(AUTO_CLOSE_DELAY_MS, this, [this] {
            if (isVisible())
                accept();
        });
    }
}

void show_sawer_dialog(QWidget *parent, int countdown_sec)
{
    QPointer<SawerDialog> dlg = new SawerDialog(parent, countdown_sec);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Not exec(): the window-flag change at the end of a countdown hides the dialog, which would
    // end exec() while the dialog is still meant to be open.
    QEventLoop loop;
    QObject::connect(dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    // A dialog deleted along with its parent does not emit `finished`; without this second
    // connection the loop would go on waiting.
    QObject::connect(dlg, &QObject::destroyed, &loop, &QEventLoop::quit);
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->show();
    loop.exec(QEventLoop::DialogExec);
}
