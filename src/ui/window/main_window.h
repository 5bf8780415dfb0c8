#pragma once

#include "core/media/encoder_status.h"
#include "core/plans/export_modes.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/base/list_ops.h"
#include "core/media/item_list.h"
#include "core/media/media_models.h"
#include "core/jobs/output_reservation.h"
#include "core/ffmpeg/progress_estimate.h"
#include "core/app/tool_locator.h"
#include "core/app/update_check.h"
#include "ui/widgets/bg_work.h"
#include "ui/window/export_dialog.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QToolButton;
class QAbstractScrollArea;
class QDialog;
class QFrame;
class QProcess;
class QPushButton;
class QScrollArea;

class ExportJob;
class ExportProgressDialog;
struct ExportPlan;
struct JoinSettings;
struct LoopSettings;
class ConversionController;
class JobController;
class JobQueue;
class TabQueue;
enum class JobKind;
class TabAudio;
class TabBacksound;
class TabCbr;
class TabCompress;
class TabExport;
class TabLog;
class TabLoop;
class ListPage;
class TabVideo;

// Tab bar of the joining workspace: three equal tabs that share the window's width.
class VandrelSubTabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int _max_tab_w = 200;
    static constexpr int _n_tabs = 3;

    explicit VandrelSubTabBar(QWidget *parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
};

class VandrelTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit VandrelTabWidget(QWidget *parent = nullptr);
};

// The one top-level window. It owns the item lists, the pages, the job controller and the
// tool paths; the pages only show what the window pushes and report clicks.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int WINDOW_WIDTH = 920;
    static constexpr int WINDOW_HEIGHT = 560;

    MainWindow();
    // Tests point the FFmpeg tool search at a folder layout of their own.
    explicit MainWindow(const ToolSearchRoots &tool_roots);
    ~MainWindow() override;

    QSize _startup_window_size() const;
    bool _is_loop_tab_active() const;
    bool _is_compress_tab_active() const;
    bool _is_cbr_tab_active() const;
    void _center_on_screen();
    QScrollArea *_wrap_tab_with_scroll(QWidget *page);
    FFToolPaths _resolve_ff_tools() const;
    QString _resolve_ffplay_path() const;
    void _validate_ff_tools();

    // The four item lists; their pages show every change. The entry point, tests and
    // benchmarks set whole lists of items already read.
    MediaLists &lists() { return _lists; }
    const MediaLists &lists() const { return _lists; }
    LoopMode committed_loop_mode() const { return _loop_mode_committed; }
    bool list_busy() const { return _list_busy; }
    // The table that shows `list` (null while its page is not built).
    QAbstractScrollArea *list_view(ListKind list) const;

    const QString &ffmpeg_tool() const { return ffmpeg_path; }
    const QString &ffprobe_tool() const { return ffprobe_path; }
    const QString &ffplay_tool() const { return ffplay_path; }
    // The pages that read files themselves get the same ffprobe.
    void set_ffmpeg_tool(const QString &path) { ffmpeg_path = path; }
    void set_ffprobe_tool(const QString &path);
    void set_ffplay_tool(const QString &path) { ffplay_path = path; }
    const QString &temp_folder() const { return temp_dir; }
    void set_temp_folder(const QString &folder) { temp_dir = folder; }
    const EncoderStatus &last_encoder_status() const { return encoder_status; }
    void set_encoder_status(const EncoderStatus &status) { encoder_status = status; }
    bool encoder_detection_running() const { return _detect_thread.is_running(); }
    bool encoder_detection_started() const { return _detect_thread.is_valid(); }
    bool update_check_running() const { return _update_thread.is_running(); }

    // How files and folders are chosen: (title, filter) -> paths in the chooser's order, and
    // (title) -> folder or empty. The defaults are Qt's file dialogs; tests answer without one.
    void set_file_chooser(std::function<QStringList(const QString &title, const QString &filter)> chooser)
    {
        choose_files = std::move(chooser);
    }
    void set_folder_chooser(std::function<QString(const QString &title)> chooser) { choose_folder = std::move(chooser); }
    // Where the release check asks and how long it waits, and the start-up support dialog's
    // countdown; tests point the check at a local server and shorten the waits.
    void set_update_source(const QString &catalogue_url, int timeout_ms)
    {
        update_catalogue_url = catalogue_url;
        update_timeout_ms = timeout_ms;
    }
    void set_startup_sawer_countdown(int seconds) { startup_sawer_countdown = seconds; }
    bool startup_sawer_shown() const { return _startup_sawer_shown; }
    // For automation that measures the window: the support dialog is not shown at start-up.
    void skip_startup_sawer() { _startup_sawer_shown = true; }
    bool startup_sawer_done() const { return _startup_sawer_done; }
    bool initial_window_placed() const { return _initial_window_placed; }
    std::shared_ptr<UpdateInfo> pending_update() const { return _pending_update; }

    QFrame *header_frame() const { return _header_frame; }
    QPushButton *sawer_button() const { return btn_sawer; }
    QTabWidget *main_tabs() const { return tabs; }
    VandrelTabWidget *sub_tabs() const { return vandrel_tabs; }
    QScrollArea *loop_tab_scroll() const { return _loop_tab_page; }
    QPushButton *start_button() const { return btn_start; }
    // The control a keyboard user starts from on the page in view: its list (its add button while
    // the list is empty), or the file choice of a conversion page.
    QWidget *_page_main_control();
    TabVideo *video_page() const { return tab_video; }
    // Built on first use: a page that is not on screen at start costs nothing at start-up.
    TabAudio *audio_page();
    TabBacksound *backsound_page();
    TabLoop *loop_page();
    TabCompress *compress_page();
    TabCbr *cbr_page();
    TabExport *export_page();
    // The loop page's mode, or the one it will start with before it is built.
    LoopMode current_loop_mode() const;
    TabLog *log_page() const { return tab_log; }
    TabQueue *queue_page();
    JobController *job_controller() const { return jobs; }
    JobQueue *job_queue() const { return queue; }
    // The dialogs and the preview player while they are open or running.
    QDialog *export_dialog() const;
    ExportProgressDialog *progress_dialog() const { return _progress_dlg; }
    ExportProgressDialog *cbr_progress_dialog() const;
    QProcess *preview_process() const { return _preview_process; }

public slots:
    void _on_main_tab_changed();

    // Wiring points filled in by the item lists, export flows, previews, compression,
    // CBR, update check and support dialog.
    void _open_sawer_modal();
    void _show_startup_sawer();
    void _start_update_check();
    // Shows the pending update once, and never while the start-up support dialog is open.
    void _try_prompt_update();
    void _stop_preview_player();
    void _start_startup_encoder_detection();

    void _set_list_busy(bool busy, const QString &message = QString());
    // Shows in `list` how many of the files being added have been read (`total` 0: done).
    void _show_reading(ListKind list, int done, int total);
    // Files dragged from a file manager onto a list's page ("video", "audio", "backsound",
    // "loop"): taken as if picked in that list's chooser.
    QString _drop_filter(ListKind list) const;
    bool _accepts_dropped_files(ListKind list, const QList<QUrl> &urls) const;
    void _add_dropped_files(ListKind list, const QList<QUrl> &urls);
    // Files handed over at start (the launcher's %F): the videos go to the Video list; with no
    // video among them, the audio files go to the Audio list, shown. Others are left out.
    void open_files(const QStringList &paths);
    // Plays `row` of `list` (-1: its page's current row): a video in ffplay, a sound in the
    // audio preview dialog.
    void _preview(ListKind list, int row);

    void _start_export();
    void _pick_output_folder();
    void _detect_encoder();
    void _on_progress(int value, const QString &status, const QString &time_left);
    void _on_finished(JobStatus status, const QString &message, const QString &output_path,
                      const QList<JobNotice> &notices);
    void _on_loop_mode_clicked();

public:
    // The export road (join and loop); the checks and builders throw UserError.
    JoinSettings _join_settings();
    LoopSettings _loop_settings();
    void _validate_can_start_export();
    void _validate_before_export();
    bool _export_running() const;
    // Fills the export settings for the join or the loop and shows them in the export dialog.
    ExportDialog::Choice _show_export_workspace();
    // Queues the export the modal's settings describe, as values taken now.
    void _queue_export();
    // The queue's run is over: one summary instead of a result dialog per job.
    void _on_queue_finished(int done, int failed, int cancelled);
    // MULAI or "Tambah ke Antrian": the typed name is checked (a folder in it moves to the
    // folder field) and, to start now, whether an export may start; false after telling why.
    bool _export_may_close(QDialog *dlg, ExportDialog::Choice choice);
    void _sync_export_filename_for_loop_tab();
    ExportPlan _build_commands();
    ExportPlan _build_loop_export();
    void _run_export(ExportPlan plan);
    // `notices`: what the export told the user on its way, shown with the file's place.
    bool _show_loop_audio_preview_after_export(const QString &out_path, const QStringList &notices = {});
    EncoderStatus _ensure_encoder_status();
    // Ends every export under way at once, leaving no partial output and no temporary files.
    void _end_running_exports();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _build(const ToolSearchRoots &tool_roots);
    void _build_header(QWidget *central);
    void _build_bottom_row(QWidget *central);
    void _create_job_controller();
    void _create_conversion_controllers();
    void _wire_cbr_page(TabCbr *page);
    void _wire_compress_page(TabCompress *page);
    void _wire_actions();
    // A list page's requests, and the list shown on it.
    void _wire_list_page(ListKind list, ListPage *page);
    ListPage *_list_page(ListKind list) const;
    // Refills the page of `list` (if built) and makes `current` its current row (-1: none).
    void _show_list(ListKind list, int current);
    void _add_from_chooser(ListKind list);
    // The window icon, the encoder detection and the release check, once, after the first paint.
    void _start_after_first_paint();
    // An empty tab page that a page is built into when it is first needed.
    QWidget *_page_holder();
    // Builds the page whose tab has come on screen, if it is not built yet.
    void _build_shown_pages();
    // After a tab switch: the page's main control, unless the user is walking the tab bar.
    void _focus_page_main_control();
    void _accept_dropped_files(QWidget *page, ListKind list);
    // The detected encoders on the export form.
    void _show_encoder_status();

    ToolSearchRoots m_tool_roots;

    // Fields, in construction order.
    QString base_dir;
    QString _resource_root;
    QString ffmpeg_path;
    QString ffprobe_path;
    QString ffplay_path;
    MediaLists _lists;
    LoopMode _loop_mode_committed = LoopMode::Video;
    QString temp_dir;
    EncoderStatus encoder_status; // empty until a detection has delivered
    QProcess *_preview_process = nullptr;
    ExportProgressDialog *_progress_dlg = nullptr;
    bool _export_from_loop_tab = false;
    // Which export the output name field holds now, and the other one's name while it is away.
    bool _export_name_is_loop = false;
    QString _join_output_name;
    QString _loop_output_name;
    // The name field as the user left it before the running export took a numbered name: a
    // failed or cancelled export gives the number back, so the next one starts from the lowest.
    QString _output_name_before_export;
    QString _output_name_of_export;
    bool _initial_window_placed = false;
    bool _background_checks_started = false;
    bool _startup_sawer_shown = false;
    bool _startup_sawer_done = false;
    std::shared_ptr<UpdateInfo> _pending_update;
    bool _update_prompted = false;
    // Where the release check asks and how long it waits, and the start-up support dialog's
    // countdown; tests point the check at a local server and shorten the waits.
    QString update_catalogue_url = APPS_JSON_URL;
    int update_timeout_ms = UPDATE_CHECK_TIMEOUT_MS;
    int startup_sawer_countdown = 10;
    // How files are chosen (title, filter) -> paths in the chooser's order; the default is
    // QFileDialog::getOpenFileNames. Tests answer it without a native dialog.
    std::function<QStringList(const QString &title, const QString &filter)> choose_files;
    // How a folder is chosen (title) -> folder or empty; the default is
    // QFileDialog::getExistingDirectory.
    std::function<QString(const QString &title)> choose_folder;
    // The export modal while it is open.
    QPointer<QDialog> _export_dialog;
    // The jobs under way: one export (join or loop), one CBR conversion, one compression.
    JobController *jobs = nullptr;
    // Exports lined up to run one after another, and its page.
    JobQueue *queue = nullptr;
    TabQueue *tab_queue = nullptr;
    BackgroundHandle _probe_thread;
    BackgroundHandle _detect_thread;
    BackgroundHandle _update_thread;
    bool _list_busy = false;
    int _reading_done = 0;   // files of the batch being added that have been read
    int _reading_total = 0;  // 0: no batch is being read

    QFrame *_header_frame = nullptr;
    QPushButton *btn_sawer = nullptr;
    QTabWidget *tabs = nullptr;
    VandrelTabWidget *vandrel_tabs = nullptr;
    QScrollArea *_audio_tab_page = nullptr;
    QScrollArea *_backsound_tab_page = nullptr;
    QScrollArea *_loop_tab_page = nullptr;
    QWidget *_compress_holder = nullptr;
    QWidget *_cbr_holder = nullptr;
    QWidget *_queue_holder = nullptr;
    QPushButton *btn_start = nullptr;

    TabVideo *tab_video = nullptr;
    TabAudio *tab_audio = nullptr;
    TabBacksound *tab_backsound = nullptr;
    TabLoop *tab_loop = nullptr;
    TabCompress *tab_compress = nullptr;
    TabCbr *tab_cbr = nullptr;
    TabExport *tab_export = nullptr;
    TabLog *tab_log = nullptr;

    // The CBR and compression pages' jobs.
    ConversionController *_cbr = nullptr;
    ConversionController *_compress = nullptr;
};
