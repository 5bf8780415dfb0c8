#pragma once

#include "ui/dialogs/export_flow_dialogs.h"

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/ffmpeg/job_result.h"
#include "ui/pages/conversion_page.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

#include "core/media/media_models.h"

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class MediaDropZone;
class OutputPathDialog;

// Elapsed time of a running conversion as minutes and seconds, each at least two digits; the
// minutes are not capped at 59 ("125:09"). Negative values count as 0.
QString cbr_elapsed_text(qint64 seconds);

// The "CONVERT TO CBR" page: one source video, a preset, a key-frame interval and the audio
// choice. It reads the source itself but never runs FFmpeg: it asks the window to run or
// cancel a conversion and shows what the window reports back.
class TabCbr : public ConversionPage {
    Q_OBJECT
public:
    explicit TabCbr(QWidget *parent = nullptr);

    // Set by the window; the page probes dropped files with it.
    QString ffprobe_path;
    // Wall clock for the suggested name's stamp and the elapsed time.
    std::function<QDateTime()> clock;
    // Runs the output dialog; true when the user accepted it.
    std::function<bool(OutputPathDialog &)> run_output_dialog;
    // Asked when the chosen output name is taken ("Timpa", "Simpan sebagai …", "Batal"), direct
    // and queued alike; "Batal" sends the user back to the output dialog with what they typed.
    // Default: ask_existing_output.
    ExistingOutputAsker choose_existing_output;

    // What the window reports.
    void set_reading_source(bool reading) override;
    // Said under the settings.
    void show_queued(const QString &note) override;
    void on_job_started() override;
    void on_progress(int percent, const QString &status) override;
    void on_job_finished(const JobResult &result) override;
    QString source_path() const override { return _input_path; }
    QWidget *main_control() const override;

    // What the controls do, callable directly.
    void on_file_selected(const QString &path);
    void select_preset(const QString &key);
    void select_keyframe(int seconds);
    void start_conversion();
    void open_output_folder();
    void reset_file();

    const QString &input_path() const { return _input_path; }
    const QString &selected_preset() const { return _selected_preset; }
    int keyframe_sec() const { return _keyframe_sec; }
    const QString &suggested_name() const { return _suggested_name; }
    const QString &output_dir() const { return _output_dir; }
    const QString &output_path_done() const { return _output_path_done; }
    bool is_running() const { return _running; }
    // A probe of the current file has not answered yet.
    bool is_reading() const { return _reading; }
    int video_width() const { return _video_w; }
    int video_height() const { return _video_h; }
    double duration() const { return _duration; }
    bool has_audio() const { return _has_audio; }

signals:
    void request_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                     int keyframe_seconds, bool keep_audio);
    void request_cancel();
    // The same conversion, to be run by the export queue.
    // `replace_existing`: the user chose "Timpa" for a file that has the name now.
    void queue_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                   int keyframe_seconds, bool keep_audio, bool replace_existing);

private:
    MediaDropZone *drop_zone = nullptr;
    QLabel *info_label = nullptr;
    QMap<QString, QPushButton *> preset_buttons;
    QLabel *lbl_preset_desc = nullptr;
    QMap<int, QPushButton *> keyframe_buttons;
    QCheckBox *chk_audio = nullptr;
    QFrame *progress_card = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_elapsed = nullptr;
    QProgressBar *progress_bar = nullptr;
    QLabel *lbl_percent = nullptr;
    QLabel *result_label = nullptr;
    QPushButton *_btn_change = nullptr;
    QPushButton *_btn_start = nullptr;
    QPushButton *_btn_cancel = nullptr;
    QPushButton *_btn_folder = nullptr;
    QTimer *_timer = nullptr;

    void _apply_probe(const VideoItem &item);
    void _refresh_preset_availability();
    void _recompute_suggested_name();
    void _update_start_button();
    void _tick_elapsed();

    QString _input_path;
    int _video_w = 0;
    int _video_h = 0;
    double _duration = 0.0;
    bool _has_audio = false;
    QString _selected_preset;
    int _keyframe_sec = 0;
    bool _running = false;
    QString _output_dir;
    QString _output_path_done;
    QDateTime _start_time;
    QString _suggested_name;
    bool _reading = false;
    quint64 _probe_generation = 0;
};
