#pragma once

#include "ui/dialogs/export_flow_dialogs.h"

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/ffmpeg/job_result.h"
#include "ui/pages/conversion_page.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/plans/compress_engine.h"
#include "core/media/encoder_status.h"
#include "core/media/media_models.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class ConfettiBurstWidget;
class MediaDropZone;
class OutputLocationView;
class OutputPathDialog;

// One compression profile as a clickable card; the page keeps exactly one active.
class ModeCard : public QFrame {
    Q_OBJECT
public:
    explicit ModeCard(const CompressProfile &profile, QWidget *parent = nullptr);

    QString key() const { return _key; }
    bool is_active() const { return _active; }
    void set_active(bool active);

    QLabel *lbl_emoji = nullptr;
    QLabel *lbl_label = nullptr;
    QLabel *lbl_estimate = nullptr;  // this profile's result size for the chosen video; empty without one
    QLabel *lbl_desc = nullptr;
    QLabel *lbl_spec = nullptr;

signals:
    void selected(const QString &key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _key;
    bool _active = false;
};

// A caption and its value in the info card.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString &label, QWidget *parent = nullptr);

    void set_value(const QString &text);
    QString value() const;

    QLabel *lbl_label = nullptr;
    QLabel *lbl_value = nullptr;
};

// What the user chose when the estimate is larger than the source.
enum class GrowthChoice {
    UseSmall,       // switch to "Small Size" and go on
    KeepOriginal,   // compress nothing
    CompressAnyway,
};

// The question before a compression whose result would be larger than its source; "Small
// Size" is offered only when `offer_small`.
GrowthChoice ask_about_growth(QWidget *parent, const QString &text, bool offer_small);

// The "📦 Kompres" page: one video, a profile, an estimate of the result, and the progress and
// result of the compression that the window runs for it. With ffprobe_path set it reads a chosen
// video at once; the file may have changed since, so the source is read again at start and that
// reading comes back through on_source_read.
class TabCompress : public ConversionPage {
    Q_OBJECT
public:
    explicit TabCompress(QWidget *parent = nullptr);
    ~TabCompress() override;

    // Set by the window: a chosen video is read at once (size, length, a picture at all). Empty:
    // the page waits for set_video_info.
    QString ffprobe_path;
    // A probe of the current file has not answered yet.
    bool is_reading() const { return _reading; }
    // Set by the window: with it, a read video's result size is measured by a trial encode per
    // profile (selected one first) off the GUI thread; the file-based estimate shows meanwhile.
    QString ffmpeg_path;
    // The encoders the trial uses, as the job will. Default: the software-only status.
    std::function<EncoderStatus()> encoder_status;
    // A trial encode runs for the current video.
    bool is_measuring() const { return !_measuring_key.isEmpty(); }
    // The measured result size in bytes of `profile_key` with the current resolution choice.
    std::optional<double> measured_estimate(const QString &profile_key) const;

    // What a reading of the video found (0 for what it could not read), from the page's own probe
    // or the one at start. The estimate then follows the source's bit rate and length;
    // `has_audio` adds the sound.
    void set_video_info(int width, int height, double duration, bool has_audio = true);
    void set_reading_source(bool reading) override;
    // The reading made again at start: the estimate is then that of the file as it will be
    // compressed.
    void on_source_read(const VideoItem &source) override;
    // Said under the file.
    void show_queued(const QString &note) override;
    void on_job_started() override;
    void on_progress(int percent, const QString &status) override;
    void on_job_finished(const JobResult &result) override;
    QString source_path() const override { return _input_path; }
    QWidget *main_control() const override;

    QString input_path() const { return _input_path; }
    QString selected_profile() const { return _selected_profile; }
    bool keep_resolution() const;
    bool is_running() const { return _compress_running; }
    QString output_dir() const { return _output_dir; }
    QString output_path_done() const { return _output_path_done; }

    // How "Mulai Kompres" runs the output dialog: true when accepted. Default: exec().
    std::function<bool(OutputPathDialog &)> run_output_dialog;
    // Asked when the chosen output name is taken ("Timpa", "Simpan sebagai …", "Batal"), direct
    // and queued alike; "Batal" sends the user back to the output dialog with what they typed.
    // Default: ask_existing_output.
    ExistingOutputAsker choose_existing_output;
    // How "Pilih…" chooses the output folder (title, start folder) -> folder or empty.
    std::function<QString(const QString &title, const QString &start)> choose_folder;
    // Asked before a start whose measured estimate is larger than the source. Default:
    // ask_about_growth.
    std::function<GrowthChoice(const QString &text, bool offer_small)> ask_growth;
    // The sound of a successful compression. Default: play_congrats_chime.
    std::function<void()> play_chime;


signals:
    void request_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                          bool keep_resolution);
    void request_cancel();
    // The same compression, to be run by the export queue.
    // `replace_existing`: the user chose "Timpa" for a file that has the name now.
    void queue_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                        bool keep_resolution, bool replace_existing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *scroll_area = nullptr;
    MediaDropZone *drop_zone = nullptr;
    QLabel *lbl_drop_note = nullptr;  // why a chosen file was not taken; hidden otherwise

    QFrame *info_card = nullptr;
    InfoRow *row_name = nullptr;
    InfoRow *row_size = nullptr;
    InfoRow *row_resolution = nullptr;
    InfoRow *row_duration = nullptr;
    InfoRow *row_estimate = nullptr;

    QMap<QString, ModeCard *> mode_cards;  // by profile key
    QCheckBox *chk_keep_res = nullptr;

    QFrame *output_card = nullptr;
    QLabel *lbl_output_dir = nullptr;
    QPushButton *btn_pick_dir = nullptr;

    QFrame *progress_card = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_elapsed = nullptr;
    QProgressBar *progress_bar = nullptr;
    QLabel *lbl_pct = nullptr;
    QTimer *elapsed_timer = nullptr;

    QFrame *result_card = nullptr;
    QLabel *lbl_before = nullptr;
    QLabel *lbl_after = nullptr;
    QLabel *lbl_saving = nullptr;
    OutputLocationView *result_location = nullptr;
    QPushButton *_btn_folder = nullptr;
    ConfettiBurstWidget *confetti = nullptr;

    QPushButton *_btn_change = nullptr;
    QPushButton *_btn_compress = nullptr;
    QPushButton *_btn_cancel = nullptr;

    QWidget *_build_scroll_content();
    QFrame *_build_size_card(const QString &title, const QString &background, const QString &accent,
                             QLabel **size_label);
    void _on_file_selected(const QString &path);
    void _show_note(const QString &text);
    void _update_info_card();
    void _read_video();
    void _refuse_input(const QString &reason);
    void _update_estimate();
    QString _trial_key(const QString &profile_key) const;
    void _measure_next();
    void _stop_trials();
    bool _growth_allows_start();
    void _select_profile(const QString &key);
    void _pick_output_dir();
    void _start();
    void _tick_elapsed();
    void _open_output_folder();

    QString _input_path;
    int _video_w = 0;
    int _video_h = 0;
    double _duration = 0.0;
    bool _has_audio = true;
    qint64 _input_size = 0;
    QString _selected_profile = DEFAULT_PROFILE_KEY;
    bool _compress_running = false;
    QElapsedTimer _start_time;
    QString _output_dir;
    QString _output_path_done;
    bool _reading = false;
    quint64 _probe_generation = 0;
    // The last video that was read and accepted, while a newly picked file is being read.
    struct AcceptedVideo {
        QString path;
        int width = 0;
        int height = 0;
        double duration = 0.0;
        bool has_audio = true;
        QString output_dir;
        VideoItem source;
    };
    std::optional<AcceptedVideo> _accepted;

    // The video as read, for the trial encodes; its path empty until a read was accepted.
    VideoItem _source;
    // Measured result sizes by _trial_key; a failed trial is stored as nothing, so it is not
    // tried again for this video.
    QMap<QString, std::optional<double>> _measured;
    QString _measuring_key;
    quint64 _trial_generation = 0;
    std::shared_ptr<std::atomic_bool> _trial_stop;
    // "Mulai Kompres" was pressed while the selected profile was being measured: the start
    // goes on once the measurement is in.
    bool _start_waiting = false;
};
