/*
 * Plays a media file in a modal dialog and draws its sound as two scrolling traces above a row of
 * level bars. The player's decoded buffers reach the widget through an audio probe; the widget
 * turns them into samples, thins them for the traces, averages them for the bars and repaints. The
 * dialog keeps slider, time label and button in step with the player's signals, and a flag marks
 * when the user is holding the slider. Playback starts when the dialog is shown and stops on every
 * way of finishing it. If the player fails, other programs are tried before a warning appears.
 */
#include "ui/dialogs/audio_preview_dialog.h"

#include <QAudioBuffer>
#include <QAudioProbe>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/widgets/app_icon.h"
#include "ui/widgets/branding.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/reveal_file.h"
#include "ui/dialogs/media_preview.h"
#include "ui/dialogs/video_player_dialog.h"

namespace {

// A sheet set on the dialog itself takes precedence over one set on the application, whatever the
// rank of the selectors. Properties not mentioned here can still come from the application's
// sheet.
const QString AUDIO_PREVIEW_STYLE = QStringLiteral(
    "QDialog { background: #f1f5f9; }"
    "QLabel { color: #334155; font-size: 10pt; }"
    "QPushButton { background: #ffffff; color: #334155; border: 1px solid #cbd5e1; border-radius: 8px;"
    " padding: 8px 18px; font-size: 10pt; font-weight: 600; min-height: 22px; }"
    "QPushButton:hover { background: #e0e7ff; border-color: #a5b4fc; }"
    "QPushButton:pressed { background: #c7d2fe; }"
    "QSlider::groove:horizontal { height: 8px; background: #e2e8f0; border-radius: 4px; }"
    "QSlider::handle:horizontal { background: #6366f1; width: 18px; height: 18px; margin: -6px 0;"
    " border-radius: 9px; border: 2px solid #a5b4fc; }"
    "QSlider::sub-page:horizontal { background: #818cf8; border-radius: 4px; }"
    "QPushButton#audioPreviewCloseButton { background: #6366f1; color: #ffffff; border: 1px solid #4f46e5;"
    " font-weight: 700; padding: 10px 20px; }"
    "QPushButton#audioPreviewCloseButton:hover { background: #818cf8; }"
    "QPushButton#audioPreviewCloseButton:pressed { background: #4f46e5; }");

// Points a buffer adds to each trace, at least (between this and twice this).
constexpr int TRACE_POINTS_PER_BUFFER = 120;

// Sample values of a buffer, full scale -1..+1; false for a sample format the widget cannot read.
bool _decode_samples(const QAudioBuffer &buffer, QVector<double> *samples)
{
    // The samples come out in buffer order, so the channels stay interleaved and the caller has to
    // separate them.
    const QAudioFormat format = buffer.format();
    const auto *bytes = static_cast<const uchar *>(buffer.constData());
    const int byte_count = buffer.byteCount();
    // Back ends hand over their native order; every one we meet is little-endian, and the
    // format's own byte-order field is not filled in by all of them.
    if (format.sampleType() == QAudioFormat::Float && format.sampleSize() == 32) {
        // Integer division drops an incomplete sample at the end, so the loop stays within the
        // buffer.
        const int n = byte_count / 4;
        samples->resize(n);
        for (int i = 0; i < n; ++i)
            (*samples)[i] = double(qFromLittleEndian<float>(bytes + 4 * i));
        return true;
    }
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    if (format.sampleType() == QAudioFormat::SignedInt && format.sampleSize() == 16) {
        const int n = byte_count / 2;
        samples->resize(n);
        for (int i = 0; i < n; ++i)
            (*samples)[i] = double(qFromLittleEndian<qint16>(bytes + 2 * i)) / 32768.0;
        return true;
    }
    // Unsigned 8-bit audio has its silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255 about
    // 0.99.
    if (format.sampleType() == QAudioFormat::UnSignedInt && format.sampleSize() == 8) {
        samples->resize(byte_count);
        for (int i = 0; i < byte_count; ++i)
            (*samples)[i] = (double(bytes[i]) - 128.0) / 128.0;
        return true;
    }
    return false;
}

// Keeps every step-th point and drops the oldest once the trace exceeds WAVE_MAX, which makes the
// picture scroll. step must be at least 1, or the loop would not advance.
void _append_decimated(std::deque<double> &trace, const QVector<double> &points, int step)
{
    for (int i = 0; i < points.size(); i += step) {
        trace.push_back(points[i]);
        if (int(trace.size()) > WaveSpectrumWidget::WAVE_MAX)
            trace.pop_front();
    }
}

} // namespace

// ---- visualiser --------------------------------------------------------------------------------

WaveSpectrumWidget::WaveSpectrumWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(200);
}

// Until this is called the status is unset, and paintEvent shows no message; an explicit false
// brings it up.
void WaveSpectrumWidget::set_probe_status(bool ok)
{
    _probe_ok = ok;
    update();
}

void WaveSpectrumWidget::clear_data()
{
    _l.clear();
    _r.clear();
    _bars.fill(0.0);
    update();
}

// Buffers that are empty or in an unreadable format are dropped before anything changes, so the
// last picture stays up.
void WaveSpectrumWidget::add_buffer(const QAudioBuffer &buffer)
{
    if (!buffer.isValid() || buffer.byteCount() <= 0)
        return;
    const int channels = std::max(1, buffer.format().channelCount());
    QVector<double> samples;
    if (!_decode_samples(buffer, &samples))
        return;

    QVector<double> left;
    QVector<double> right;
    QVector<double> mono;
    // Stereo samples alternate left, right, left, right, so even indexes go left and odd ones
    // right; mono is the mean of each pair. The i + 1 bound skips a last sample without a partner.
    if (channels >= 2) {
        left.reserve(samples.size() / 2 + 1);
        right.reserve(samples.size() / 2);
        for (int i = 0; i < samples.size(); ++i)
            (i % 2 == 0 ? left : right).append(samples[i]);
        mono.reserve(samples.size() / 2);
        for (int i = 0; i + 1 < samples.size(); i += 2)
            mono.append((samples[i] + samples[i + 1]) / 2.0);
    } else {
        left = right = mono = samples;
    }

    // 1024 samples per channel give a step of 8 and 128 points. Fewer than 120 would give a step
    // of 0, so it is raised to 1 and every sample is kept.
    const int step = std::max(1, int(left.size()) / TRACE_POINTS_PER_BUFFER);
    _append_decimated(_l, left, step);
    _append_decimated(_r, right, step);
    _update_bars(mono);
    update();
}

// Each bar shows the loudness of one time slice of the buffer, not a frequency band. _smooth is
// the share the new level gets; the rest stays with the old one, which damps flicker.
void WaveSpectrumWidget::_update_bars(const QVector<double> &mono)
{
    // With fewer samples than bars, chunk would be 0 and the division below would fail; the bars
    // keep their previous levels.
    if (mono.size() < N_BARS)
        return;
    const int chunk = int(mono.size()) / N_BARS;
    for (int b = 0; b < N_BARS; ++b) {
        double sum = 0.0;
        for (int i = b * chunk; i < (b + 1) * chunk; ++i)
            sum += mono[i] * mono[i];
        const double rms = std::sqrt(sum / chunk);
        // The gain lifts ordinary levels into view: an RMS of 0.1 gives 0.42, and anything above
        // about 0.24 fills the bar.
        const double target = std::min(1.0, rms * 4.2);
        _bars[size_t(b)] = _bars[size_t(b)] * (1.0 - _smooth) + target * _smooth;
    }
}

void WaveSpectrumWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(8, 10, 18));

    // The traces take the upper 55 percent and the bars the rest. At a height of 200, wave_h is
    // 110, centre 55, bars_top 116 and bars_h 80.
    const int wave_h = int(h * 0.55);
    const int centre = wave_h / 2;
    painter.setPen(QPen(QColor(40, 55, 80), 1));
    painter.drawLine(0, centre, w, centre);

    const auto draw_trace = [&](const std::deque<double> &trace, const QColor &colour, double pen_width) {
        const int n = int(trace.size());
        // A single point would make n - 1 zero in the x calculation below.
        if (n < 2)
            return;
        QVector<QPoint> points;
        points.reserve(n);
        for (int i = 0; i < n; ++i)
            points.append(QPoint(int(double(i) * w / (n - 1)), int(centre - trace[size_t(i)] * (centre - 8))));
        painter.setPen(QPen(colour, pen_width));
        painter.drawPolyline(points.constData(), n);
    };
    draw_trace(_l, QColor(45, 200, 255), 2.2);
    draw_trace(_r, QColor(130, 90, 255), 1.35);

    const int bars_top = wave_h + 6;
    const int bars_h = h - bars_top - 4;
    const double slot = w / double(N_BARS);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < N_BARS; ++i) {
        // A floor of two pixels keeps the bars visible during silence.
        const int bar_h = std::max(2, int(_bars[size_t(i)] * bars_h));
        const int x = int(i * slot + slot * 0.12);
        const int bar_w = int(slot * 0.76);
        const int y = bars_top + bars_h - bar_h;
        QLinearGradient fill(0, y, 0, bars_top + bars_h);
        fill.setColorAt(0.0, QColor(255, 120, 180));
        fill.setColorAt(0.45, QColor(200, 80, 255));
        fill.setColorAt(1.0, QColor(255, 160, 90));
        painter.fillRect(QRect(x, y, bar_w, bar_h), fill);
    }

    if (_probe_ok.has_value() && !*_probe_ok) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Visualisasi tidak tersedia (probe); pemutaran tetap jalan."));
    }
}

// ---- dialog ------------------------------------------------------------------------------------

AudioPreviewDialog::AudioPreviewDialog(const QString &media_path, double duration_sec, QWidget *parent,
                                       const QString &title_suffix, const QString &ffplay_fallback,
                                       int initial_volume)
    : QDialog(parent)
    , _path(QFileInfo(media_path).absoluteFilePath())
    , _ffplay_fallback(ffplay_fallback)
    , _initial_volume(std::clamp(initial_volume, 0, 100))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    apply_window_icon(this);
    setWindowTitle(app_suffix(title_suffix));
    setModal(true);

    // pointSize() is -1 for a font sized in pixels, so the lower bound also covers that case.
    QFont dialog_font = font();
    dialog_font.setPointSize(std::max(9, dialog_font.pointSize()));
    setFont(dialog_font);
    setStyleSheet(AUDIO_PREVIEW_STYLE);

    player = new QMediaPlayer(this);
    // Some back ends (Media Foundation) play a file with a picture stream, such as an MP3 with
    // cover art, only when it has somewhere to draw; this output is never on screen.
    _video_dummy = new QVideoWidget(this);
    _video_dummy->setAttribute(Qt::WA_DontShowOnScreen);
    _video_dummy->setFixedSize(4, 4);
    _video_dummy->hide();
    player->setVideoOutput(_video_dummy);

    auto *layout = new QVBoxLayout(this);
    _layout = layout;
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    vis = new WaveSpectrumWidget(this);
    vis->setMinimumHeight(260);
    vis->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(vis, 1);

    probe = new QAudioProbe(this);
    // setSource() returns false when the back end can't be probed; playback doesn't depend on it.
    if (probe->setSource(player)) {
        // Back ends that decode on a thread of their own deliver through the event queue.
        connect(probe, &QAudioProbe::audioBufferProbed, vis, &WaveSpectrumWidget::add_buffer);
        vis->set_probe_status(true);
    } else {
        vis->set_probe_status(false);
    }

    lbl_time = new QLabel(QStringLiteral("0:00 / 0:00"), this);
    lbl_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_time);

    seek = new QSlider(Qt::Horizontal, this);
    // The floor of 0.1 s keeps the range from being empty when the duration is zero or negative:
    // the maximum is then 100 ms, until _on_duration supplies the real one.
    seek->setRange(0, int(std::lround(std::max(duration_sec, 0.1) * 1000.0)));
    seek->setValue(0);
    layout->addWidget(seek);

    auto *row = new QHBoxLayout;
    btn_play_stop = new QPushButton(QStringLiteral("Mainkan"), this);
    row->addWidget(btn_play_stop);
    auto *lbl_volume = new QLabel(QStringLiteral("Volume"), this);
    lbl_volume->setFont(font());
    row->addWidget(lbl_volume);
    vol = new QSlider(Qt::Horizontal, this);
    vol->setRange(0, 100);
    vol->setValue(_initial_volume);
    vol->setFixedWidth(180);
    row->addWidget(vol);
    row->addStretch(1);
    layout->addLayout(row);
    // Set directly because the slider got its value before its signal was connected to the player.
    player->setVolume(_initial_volume);

    btn_close = new QPushButton(QStringLiteral("Tutup"), this);
    btn_close->setObjectName(QStringLiteral("audioPreviewCloseButton"));
    layout->addWidget(btn_close);

    player->setMedia(QUrl::fromLocalFile(_path));
    connect(player, &QMediaPlayer::durationChanged, this, &AudioPreviewDialog::_on_duration);
    connect(player, &QMediaPlayer::positionChanged, this, &AudioPreviewDialog::_on_position);
    connect(player, &QMediaPlayer::stateChanged, this, &AudioPreviewDialog::_sync_button);
    // Queued: the caller runs the dialog only after constructing it, and a fallback that closed
    // a dialog not yet shown would leave the caller's exec() showing it again.
    connect(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, &AudioPreviewDialog::_on_error,
            Qt::QueuedConnection);

    connect(btn_play_stop, &QPushButton::clicked, this, &AudioPreviewDialog::_toggle_play_stop);
    connect(vol, &QSlider::valueChanged, player, &QMediaPlayer::setVolume);
    // valueChanged also fires when code moves the slider, so the flag lets a value through to the
    // player just while the user holds the handle. Releasing it sends the final position once
    // more.
    connect(seek, &QSlider::sliderPressed, this, [this] { _seek_drag = true; });
    connect(seek, &QSlider::sliderReleased, this, [this] {
        _seek_drag = false;
        player->setPosition(seek->value());
    });
    connect(seek, &QSlider::valueChanged, this, [this](int value) {
        if (_seek_drag)
            player->setPosition(value);
    });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);

    resize(680, 520);
    _sync_button();
}

void AudioPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    player->play();
}

// accept() and reject() both end here, and closing the window goes through reject(), so the sound
// can't outlive the dialog.
void AudioPreviewDialog::done(int result)
{
    player->stop();
    QDialog::done(result);
}

// A paused player counts as not playing, so the button resumes it. Stopping also rewinds and wipes
// the traces, so the next start begins with an empty picture.
void AudioPreviewDialog::_toggle_play_stop()
{
    if (player->state() == QMediaPlayer::PlayingState) {
        player->stop();
        player->setPosition(0);
        seek->setValue(0);
        vis->clear_data();
    } else {
        player->play();
    }
    _sync_button();
}

void AudioPreviewDialog::_sync_button()
{
    btn_play_stop->setText(player->state() == QMediaPlayer::PlayingState ? QStringLiteral("Berhenti")
                                                                           : QStringLiteral("Mainkan"));
}

// A duration of 0 or less means it isn't known yet, so the slider keeps the maximum from the
// constructor. The cap guards the narrowing from qint64 to int.
void AudioPreviewDialog::_on_duration(qint64 duration)
{
    if (duration > 0)
        seek->setMaximum(int(std::min<qint64>(duration, INT_MAX)));
    _refresh_time();
}

// While the user drags, the slider is left alone, or playback would pull the handle away. The
// blocker silences valueChanged for this update; the time label follows the player in either case.
void AudioPreviewDialog::_on_position(qint64 position)
{
    if (!_seek_drag) {
        const QSignalBlocker quiet(seek);
        seek->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    _refresh_time();
}

void AudioPreviewDialog::_refresh_time()
{
    const qint64 duration = player->duration();
    const qint64 total = duration > 0 ? duration : seek->maximum();
    lbl_time->setText(_fmt_ms(player->position()) + QStringLiteral(" / ") + _fmt_ms(total));
}

// Tries ffplay, then the system's default program, and shows the message if neither starts.
// Success closes the dialog with accept().
void AudioPreviewDialog::_on_error()
{
    // A player can report several errors for one file; the flag keeps a second report from opening
    // another program.
    if (_fallback_opened)
        return;
    _fallback_opened = true;
    player->stop();
    QString message = player->errorString();
    if (message.isEmpty())
        message = QStringLiteral("Format tidak didukung.");

    if (!_ffplay_fallback.isEmpty() && QFileInfo(_ffplay_fallback).isFile()) {
        // ffplay's window is named for what it plays, not for the dialog that gave up on it.
        const QStringList args{QStringLiteral("-nostats"), QStringLiteral("-hide_banner"),
                               QStringLiteral("-autoexit"), QStringLiteral("-window_title"),
                               app_suffix(QStringLiteral("Preview Audio")), QStringLiteral("-vn"),
                               QStringLiteral("-x"), QStringLiteral("640"), QStringLiteral("-y"),
                               QStringLiteral("120"), _path};
        if (start_untracked_player(_ffplay_fallback, args)) {
            accept();
            return;
        }
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(_path))) {
        accept();
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Preview audio"),
                         message + QStringLiteral("\nCoba buka file dengan VLC atau pemutar lain."));
}

// Works once per dialog: a later call returns early and leaves the first notices in place. The
// three widgets go in at positions 0 to 2, above the visualiser, and the notice label is hidden
// when the list is empty so that it takes no room.
void AudioPreviewDialog::show_result_location(const QStringList &notices)
{
    if (location)
        return;
    lbl_notices = new QLabel(notices.join(QLatin1Char('\n')), this);
    lbl_notices->setWordWrap(true);
    lbl_notices->setTextFormat(Qt::PlainText);
    lbl_notices->setStyleSheet(QStringLiteral("color: #92400e; font-size: 8pt;"));
    lbl_notices->setVisible(!notices.isEmpty());
    location = new OutputLocationView(this);
    location->set_path(QFileInfo(_path).absoluteFilePath());
    btn_folder = new QPushButton(QStringLiteral("Cek Folder Tempatnya"), this);
    connect(btn_folder, &QPushButton::clicked, this, [this] { reveal_in_file_manager(_path, this); });
    _layout->insertWidget(0, lbl_notices);
    _layout->insertWidget(1, location);
    _layout->insertWidget(2, btn_folder);
    // The picture gives way, so the dialog still fits a 600-pixel screen.
    vis->setMinimumHeight(170);
}
