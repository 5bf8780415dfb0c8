#include "ui/dialogs/video_player_dialog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>
#include <climits>

#include "core/app/tool_locator.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/branding.h"
#include "ui/dialogs/media_preview.h"

namespace {

const QString VIDEO_PREVIEW_STYLE = QStringLiteral(
    "QDialog { background: #0f172a; }"
    "QLabel { color: #e2e8f0; font-size: 10pt; }"
    "QPushButton { background: #1e293b; color: #f1f5f9; border: 1px solid #334155; border-radius: 8px;"
    " padding: 8px 16px; font-size: 10pt; font-weight: 600; min-height: 22px; }"
    "QPushButton:hover { background: #334155; border-color: #64748b; }"
    "QPushButton:pressed { background: #0f172a; }"
    "QPushButton#videoPreviewPrimary { background: #6366f1; border-color: #4f46e5; color: #ffffff; }"
    "QPushButton#videoPreviewPrimary:hover { background: #818cf8; }"
    "QSlider::groove:horizontal { height: 8px; background: #334155; border-radius: 4px; }"
    "QSlider::handle:horizontal { background: #a5b4fc; width: 16px; height: 16px; margin: -5px 0;"
    " border-radius: 8px; border: 2px solid #c7d2fe; }"
    "QSlider::sub-page:horizontal { background: #6366f1; border-radius: 4px; }");

} // namespace

QString _fmt_ms(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString _resolve_ffplay_path(const QString &explicit_path)
{
    if (!explicit_path.isEmpty() && QFileInfo(explicit_path).isFile())
        return explicit_path;
    // The same search the main window makes, so a dialog never finds another ffplay than it.
    const ToolSearchRoots roots = default_tool_search_roots();
    return resolve_ffplay_path(roots, resolve_ff_tools(roots).ffmpeg);
}

VideoPreviewDialog::VideoPreviewDialog(const QString &media_path, QWidget *parent, const QString &title_suffix,
                                       const QString &ffplay_fallback, bool autoplay)
    : QDialog(parent)
    , _path(QFileInfo(media_path).absoluteFilePath())
    , _ffplay_fallback(ffplay_fallback)
    , _autoplay(autoplay)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    apply_window_icon(this);
    setWindowTitle(app_suffix(title_suffix));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    QFont dialog_font = font();
    dialog_font.setPointSize(std::max(9, dialog_font.pointSize()));
    setFont(dialog_font);
    setStyleSheet(VIDEO_PREVIEW_STYLE);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    video = new QVideoWidget(this);
    video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    video->setMinimumHeight(280);
    video->setStyleSheet(QStringLiteral("background-color: #000000;"));
    layout->addWidget(video, 1);

    lbl_time = new QLabel(QStringLiteral("0:00 / 0:00"), this);
    lbl_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_time);

    seek = new QSlider(Qt::Horizontal, this);
    seek->setRange(0, 1000);
    seek->setValue(0);
    layout->addWidget(seek);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    btn_play = new QPushButton(QStringLiteral("Pause"), this);
    btn_play->setObjectName(QStringLiteral("videoPreviewPrimary"));
    btn_play->setFixedWidth(100);
    row->addWidget(btn_play);
    row->addWidget(new QLabel(QStringLiteral("Volume"), this));
    vol = new QSlider(Qt::Horizontal, this);
    vol->setRange(0, 100);
    vol->setValue(100);
    // The slider gives way first: at the dialog's smallest width a wider one cut "Buka di Player OS".
    vol->setMinimumWidth(80);
    vol->setMaximumWidth(220);
    row->addWidget(vol, 1);
    lbl_vol = new QLabel(QStringLiteral("100%"), this);
    lbl_vol->setMinimumWidth(44);
    row->addWidget(lbl_vol);
    btn_external = new QPushButton(QStringLiteral("Buka di Player OS"), this);
    row->addWidget(btn_external);
    btn_close = new QPushButton(QStringLiteral("Tutup"), this);
    row->addWidget(btn_close);
    layout->addLayout(row);

    player = new QMediaPlayer(this);
    player->setVideoOutput(video);
    player->setVolume(100);
    player->setMedia(QUrl::fromLocalFile(_path));

    connect(player, &QMediaPlayer::durationChanged, this, &VideoPreviewDialog::_on_duration);
    connect(player, &QMediaPlayer::positionChanged, this, &VideoPreviewDialog::_on_position);
    connect(player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        btn_play->setText(state == QMediaPlayer::PlayingState ? QStringLiteral("Pause") : QStringLiteral("Play"));
    });
    // Queued: a back end may report a bad file while the dialog is still being set up, before
    // anyone has shown it; the fallback must close a dialog that is really open.
    connect(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, &VideoPreviewDialog::_on_error,
            Qt::QueuedConnection);

    connect(btn_play, &QPushButton::clicked, this, &VideoPreviewDialog::_toggle_play);
    connect(vol, &QSlider::valueChanged, this, [this](int value) {
        player->setVolume(value);
        lbl_vol->setText(QStringLiteral("%1%").arg(value));
    });
    // A click on the groove only moves the handle; the next position report puts it back. Only
    // a drag, and its release, seek.
    connect(seek, &QSlider::sliderPressed, this, [this] { _seek_drag = true; });
    connect(seek, &QSlider::sliderReleased, this, [this] {
        _seek_drag = false;
        player->setPosition(seek->value());
    });
    connect(seek, &QSlider::valueChanged, this, [this](int value) {
        if (_seek_drag)
            player->setPosition(value);
    });
    connect(btn_external, &QPushButton::clicked, this, &VideoPreviewDialog::_open_external);
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);

    const int width = parent ? std::max(640, int(parent->width() * 0.55)) : 720;
    resize(width, width * 9 / 16 + 120);
    setMinimumSize(560, 360);
}

void VideoPreviewDialog::showEvent(QShowEvent *event)
{
    // 560 pixels were measured with Windows' font; with a wider font or the style sheet's
    // padding the control row needs more, and below that "Buka di Player OS" was cut.
    if (layout())
        setMinimumSize(QSize(560, 360).expandedTo(layout()->minimumSize()));
    QDialog::showEvent(event);
    if (_autoplay && !_moving)
        player->play();
}

void VideoPreviewDialog::move_to_owner(QWidget *owner)
{
    // A window that changes parent is hidden by Qt and must be shown again.
    const bool shown = isVisible();
    _moving = true;
    setParent(owner, windowFlags());
    if (shown)
        show();
    _moving = false;
}

// The player goes before the picture's widget: children die in the order they were made, and a
// pipeline still prerolling into the destroyed native window crashed in the X video sink.
VideoPreviewDialog::~VideoPreviewDialog()
{
    player->disconnect(this);
    delete player;
    player = nullptr;
}

void VideoPreviewDialog::done(int result)
{
    // Every way out (the close button, Escape, "Tutup", the fallback) ends here.
    player->stop();
    QDialog::done(result);
}

void VideoPreviewDialog::_toggle_play()
{
    if (player->state() == QMediaPlayer::PlayingState)
        player->pause();
    else
        player->play();
}

void VideoPreviewDialog::_on_duration(qint64 duration)
{
    if (duration > 0)
        seek->setMaximum(int(std::min<qint64>(duration, INT_MAX)));
    _refresh_time();
}

void VideoPreviewDialog::_on_position(qint64 position)
{
    if (!_seek_drag) {
        const QSignalBlocker quiet(seek);
        seek->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    _refresh_time();
}

void VideoPreviewDialog::_refresh_time()
{
    const qint64 duration = player->duration();
    const qint64 total = duration > 0 ? duration : seek->maximum();
    lbl_time->setText(_fmt_ms(player->position()) + QStringLiteral(" / ") + _fmt_ms(total));
}

void VideoPreviewDialog::_on_error()
{
    if (_fallback_opened)
        return;
    _fallback_opened = true;
    player->stop();
    const QString ffplay = _ffplay_fallback.isEmpty() ? _resolve_ffplay_path(QString()) : _ffplay_fallback;
    if (!ffplay.isEmpty() && QFileInfo(ffplay).isFile()) {
        const int w = std::max(640, width());
        const QStringList args{QStringLiteral("-autoexit"), QStringLiteral("-window_title"), windowTitle(),
                               QStringLiteral("-x"), QString::number(w), QStringLiteral("-y"),
                               QString::number(w * 9 / 16), _path};
        if (start_untracked_player(ffplay, args)) {
            close();
            return;
        }
    }
    _open_external();
    close();
}

void VideoPreviewDialog::_open_external()
{
    // Nothing better is left to offer when the system has no player for the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(_path));
}
