#pragma once

#include "core/media/encoder_status.h"
#include "core/plans/export_modes.h"
#include "core/ffmpeg/ffmpeg_job.h"
#include "core/media/item_list.h"
#include "core/media/media_models.h"
#include "core/app/tool_locator.h"
#include "ui/widgets/bg_work.h"
#include "ui/window/export_dialog.h"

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

class QDialog;
class QProcess;
class QPushButton;
class QScrollArea;

class ExportJob;
class ExportProgressDialog;
struct ExportPlan;
struct JoinJobInputs;
struct LoopJobInputs;
struct JoinSettings;
struct LoopSettings;
class ConversionController;
class StartupPrompts;
class JobManager;
struct JobResult;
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

// The FFmpeg tools the window runs and the folder its jobs' temporary files go in.
struct WindowTools {
    QString ffmpeg;
    QString ffprobe;
    QString ffplay;
    QString temp_folder;
};

// The one top-level window: the frame, the tabs and the wiring. It owns the item lists, the
// pages, the job manager and the conversions' controllers; the pages show what they are given
// and report what the user asked for.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int WINDOW_WIDTH = 920;
    static constexpr int WINDOW_HEIGHT = 560;

    MainWindow();
    // Tests point the FFmpeg tool search at a folder layout of their own.
    explicit MainWindow(const ToolSearchRoots &tool_roots);
    ~MainWindow() override;

    // The four item lists; their pages show every change. The entry point, tests and
    // benchmarks set whole lists of items already read.
    MediaLists &lists() { return _lists; }
    const MediaLists &lists() const { return _lists; }
    // The loop list's mode as confirmed, and as the loop page shows it (the same, but while
    // the user is being asked whether switching may empty the list).
    LoopMode committed_loop_mode() const { return _loop_mode_committed; }
    LoopMode current_loop_mode() const;
    // Files are being read into one of the lists.
    bool list_busy() const { return _reading.total > 0; }

    const WindowTools &tools() const { return _tools; }
    // The pages that read files themselves get the same ffprobe.
    void set_tools(const WindowTools &tools);
    const EncoderStatus &last_encoder_status() const { return encoder_status; }
    void set_encoder_status(const EncoderStatus &status) { encoder_status = status; }
    enum class Detection { NotStarted, Running, Finished };
    Detection encoder_detection() const;

    // How files are chosen: (title, filter) -> paths in the chooser's order. The default is
    // Qt's file dialog; tests answer without one.
    void set_file_chooser(std::function<QStringList(const QString &title, const QString &filter)> chooser)
    {
        choose_files = std::move(chooser);
    }
    // The support dialog and the release check after the first show.
    StartupPrompts *startup_prompts() const { return _startup; }
    bool initial_window_placed() const { return _initial_window_placed; }

    QTabWidget *main_tabs() const { return tabs; }
    VandrelTabWidget *sub_tabs() const { return vandrel_tabs; }
    QPushButton *start_button() const { return btn_start; }
    TabVideo *video_page() const { return _pages.video; }
    // Built on first use: a page that is not on screen at start costs nothing at start-up.
    TabAudio *audio_page();
    TabBacksound *backsound_page();
    TabLoop *loop_page();
    TabCompress *compress_page();
    TabCbr *cbr_page();
    TabExport *export_page();
    TabLog *log_page() const { return _pages.log; }
    TabQueue *queue_page();
    // Every job, direct or queued.
    JobManager *job_manager() const { return jobs; }
    // The dialogs and the preview player while they are open or running.
    QDialog *export_dialog() const { return _export.dialog; }
    ExportProgressDialog *progress_dialog() const { return _export.progress; }
    ExportProgressDialog *cbr_progress_dialog() const;
    QProcess *preview_process() const { return _preview_process; }

    // Files handed over at start (the launcher's %F): the videos go to the Video list; with no
    // video among them, the audio files go to the Audio list, shown. Others are left out.
    void open_files(const QStringList &paths);
    // Plays `row` of `list` (-1: its page's current row): a video in ffplay, a sound in the
    // audio preview dialog.
    void _preview(ListKind list, int row);
    // How many of the files being added to `list` have been read; `total` 0 when the batch is
    // over. While a batch is read the lists refuse more files and `message` is logged.
    void _show_reading(ListKind list, int done, int total, const QString &message = QString());
    // Fills the export settings for the join or the loop and shows them in the export dialog.
    ExportDialog::Choice _show_export_workspace();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _build(const ToolSearchRoots &tool_roots);
    void _build_header(QWidget *central);
    void _build_bottom_row(QWidget *central);
    void _wire_jobs();
    void _create_conversion_controllers();
    void _wire_cbr_page(TabCbr *page);
    void _wire_compress_page(TabCompress *page);
    void _wire_actions();
    QSize _startup_window_size() const;
    void _center_on_screen();
    QScrollArea *_wrap_tab_with_scroll(QWidget *page);
    void _validate_ff_tools();
    bool _is_loop_tab_active() const;
    bool _is_compress_tab_active() const;
    bool _is_cbr_tab_active() const;
    void _on_main_tab_changed();
    // The control a keyboard user starts from on the page in view: its list (its add button while
    // the list is empty), or the file choice of a conversion page.
    QWidget *_page_main_control();
    // The window icon, the encoder detection and the release check, once, after the first paint.
    void _start_after_first_paint();
    void _start_startup_encoder_detection();
    // An empty tab page that a page is built into when it is first needed.
    QWidget *_page_holder();
    // Builds the page whose tab has come on screen, if it is not built yet.
    void _build_shown_pages();
    // After a tab switch: the page's main control, unless the user is walking the tab bar.
    void _focus_page_main_control();

    // The item lists.
    // A list page's requests, and the list shown on it.
    void _wire_list_page(ListKind list, ListPage *page);
    ListPage *_list_page(ListKind list) const;
    // Refills the page of `list` (if built) and makes `current` its current row (-1: none).
    void _show_list(ListKind list, int current);
    void _add_from_chooser(ListKind list);
    // Files dragged from a file manager onto a list's page: taken as if picked in that list's
    // chooser.
    void _accept_dropped_files(QWidget *page, ListKind list);
    QString _drop_filter(ListKind list) const;
    bool _accepts_dropped_files(ListKind list, const QList<QUrl> &urls) const;
    void _add_dropped_files(ListKind list, const QList<QUrl> &urls);
    void _on_loop_mode_clicked();
    void _stop_preview_player();

    // The export road (join and loop); the checks and builders throw UserError.
    void _start_export();
    JoinSettings _join_settings();
    JoinJobInputs _join_inputs();
    LoopSettings _loop_settings();
    LoopJobInputs _loop_inputs();
    void _validate_can_start_export();
    void _validate_before_export();
    bool _export_running() const;
    // MULAI or "Tambah ke Antrian": the typed name is checked (a folder in it moves to the
    // folder field) and, to start now, whether an export may start; false after telling why.
    bool _export_may_close(QDialog *dlg, ExportDialog::Choice choice);
    // Queues the export the modal's settings describe, as values taken now.
    void _queue_export();
    // The queue's run is over: one summary instead of a result dialog per job.
    void _on_queue_finished(int done, int failed, int cancelled);
    void _sync_export_filename_for_loop_tab();
    ExportPlan _build_commands();
    ExportPlan _build_loop_export();
    void _run_export(ExportPlan plan);
    void _on_progress(int value, const QString &status, const QString &time_left);
    void _on_finished(const JobResult &result, const QList<JobNotice> &notices);
    // `notices`: what the export told the user on its way, shown with the file's place.
    bool _show_loop_audio_preview_after_export(const QString &out_path, const QStringList &notices = {});
    void _pick_output_folder();
    void _detect_encoder();
    EncoderStatus _ensure_encoder_status();
    // The detected encoders on the export form.
    void _show_encoder_status();
    // Ends every export under way at once, leaving no partial output and no temporary files.
    void _end_running_exports();

    WindowTools _tools;
    MediaLists _lists;
    LoopMode _loop_mode_committed = LoopMode::Video;
    EncoderStatus encoder_status; // empty until a detection has delivered
    QProcess *_preview_process = nullptr;

    // The join or loop export: its modal and its progress.
    struct ExportState {
        QPointer<QDialog> dialog;
        ExportProgressDialog *progress = nullptr;
        bool from_loop_tab = false;
        // Which export the output name field holds now, and the other one's name while it is away.
        bool name_is_loop = false;
        QString join_name;
        QString loop_name;
        // The name field as the user left it before the running export took a numbered name: a
        // failed or cancelled export gives the number back, so the next one starts from the lowest.
        QString name_before;
        QString name_of_export;
    } _export;

    bool _initial_window_placed = false;
    bool _background_checks_started = false;
    StartupPrompts *_startup = nullptr;
    // How files are chosen (title, filter) -> paths in the chooser's order, and how a folder is
    // (title) -> folder or empty; QFileDialog's by default.
    std::function<QStringList(const QString &title, const QString &filter)> choose_files;
    std::function<QString(const QString &title)> choose_folder;
    // Every job: the direct ones (one export, one CBR conversion, one compression) and the
    // queue, shown on its page.
    JobManager *jobs = nullptr;
    // The CBR and compression pages' jobs.
    ConversionController *_cbr = nullptr;
    ConversionController *_compress = nullptr;

    // The batch of files being read into a list.
    struct Reading {
        BackgroundHandle probe;
        int done = 0;   // files of the batch that have been read
        int total = 0;  // 0: no batch is being read
    } _reading;
    BackgroundHandle _detect_thread;

    QTabWidget *tabs = nullptr;
    VandrelTabWidget *vandrel_tabs = nullptr;
    QPushButton *btn_start = nullptr;
    // The pages, and the tab slots the pages not on screen at start are built into.
    struct Pages {
        TabVideo *video = nullptr;
        TabAudio *audio = nullptr;
        TabBacksound *backsound = nullptr;
        TabLoop *loop = nullptr;
        TabCompress *compress = nullptr;
        TabCbr *cbr = nullptr;
        TabExport *export_form = nullptr;
        TabLog *log = nullptr;
        TabQueue *queue = nullptr;
        QScrollArea *audio_slot = nullptr;
        QScrollArea *backsound_slot = nullptr;
        QScrollArea *loop_slot = nullptr;
        QWidget *compress_slot = nullptr;
        QWidget *cbr_slot = nullptr;
        QWidget *queue_slot = nullptr;
    } _pages;
};
