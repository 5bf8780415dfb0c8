#pragma once

#include <QDialog>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <deque>
#include <optional>

class QAudioBuffer;
class QAudioProbe;
class QLabel;
class QMediaPlayer;
class QVBoxLayout;
class OutputLocationView;
class QPushButton;
class QSlider;
class QVideoWidget;

// The audio preview's picture: the left and right channels as two scrolling traces above 56
// loudness bars of the latest buffer's consecutive time slices (not frequency bands).
// Buffers must arrive on the GUI thread; nothing here is locked.
class WaveSpectrumWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int N_BARS = 56;
    static constexpr int WAVE_MAX = 900;

    explicit WaveSpectrumWidget(QWidget *parent = nullptr);

    // Whether the probe could be attached; false shows a note that playback goes on without it.
    void set_probe_status(bool ok);
    void clear_data();
    // One decoded buffer: 32-bit float, 16-bit signed or 8-bit unsigned samples, read as
    // little-endian whatever the format says; anything else, or an empty buffer, is ignored.
    void add_buffer(const QAudioBuffer &buffer);

    QVector<double> left_trace() const { return QVector<double>(_l.begin(), _l.end()); }
    QVector<double> right_trace() const { return QVector<double>(_r.begin(), _r.end()); }
    QVector<double> bars() const { return QVector<double>(_bars.begin(), _bars.end()); }
    std::optional<bool> probe_status() const { return _probe_ok; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _update_bars(const QVector<double> &mono);

    std::deque<double> _l;
    std::deque<double> _r;
    std::array<double, N_BARS> _bars{};
    std::optional<bool> _probe_ok;
    static constexpr double _smooth = 0.28;
};

// Plays one audio file in a modal dialog with the visualiser, a play/stop button, a seek bar
// and a volume slider. A file the player cannot play goes once to ffplay, else to the system's
// player; only when both fail does the dialog stay, with a warning.
class AudioPreviewDialog : public QDialog {
    Q_OBJECT
public:
    AudioPreviewDialog(const QString &media_path, double duration_sec, QWidget *parent = nullptr,
                       const QString &title_suffix = QStringLiteral("Preview Audio"),
                       const QString &ffplay_fallback = QString(), int initial_volume = 100);

    QString media_path() const { return _path; }
    // For a result the dialog plays in place of the result dialog: above the player, what the
    // export told the user on its way (a name already taken, for example), the file's name and
    // folder, and "Cek Folder Tempatnya". Without it nothing would say where the file went.
    void show_result_location(const QStringList &notices);

    QMediaPlayer *player = nullptr;
    QVideoWidget *_video_dummy = nullptr;
    WaveSpectrumWidget *vis = nullptr;
    QAudioProbe *probe = nullptr;
    QLabel *lbl_time = nullptr;
    QSlider *seek = nullptr;
    QPushButton *btn_play_stop = nullptr;
    QSlider *vol = nullptr;
    QPushButton *btn_close = nullptr;
    // Made by show_result_location.
    QLabel *lbl_notices = nullptr;
    OutputLocationView *location = nullptr;
    QPushButton *btn_folder = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _toggle_play_stop();
    void _sync_button();
    void _on_duration(qint64 duration);
    void _on_position(qint64 position);
    void _refresh_time();
    void _on_error();

    QString _path;
    QVBoxLayout *_layout = nullptr;
    bool _seek_drag = false;
    bool _fallback_opened = false;
    QString _ffplay_fallback;
    int _initial_volume = 100;
};
