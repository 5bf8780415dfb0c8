/*
 * Builds the main window, with its header, main tabs, nested joining tabs and shared export
 * button, and routes job reports to the pages concerned. Pages other than the video and log pages
 * come from accessor functions that create them on first use and put them into slots that hold
 * their tab's place from the start. Tab changes go through _build_shown_pages, which calls the
 * accessor of the page now on screen. Encoder detection and the update check wait for the first
 * paint, arranged by showEvent and eventFilter together. Closing asks one question and, once
 * confirmed, ends the exports and the preview before the window goes.
 */
#include "ui/window/main_window.h"

#include "ui/widgets/focus_ring.h"
#include "ui/widgets/qt_texts_id.h"
#include "ui/widgets/table_keys.h"

#include "build_config.h"
#include "core/app/app_paths.h"
#include "core/app/app_version.h"
#include "core/media/encoder_detector.h"
#include "core/jobs/export_job.h"
#include "core/jobs/job_manager.h"
#include "core/jobs/job_queue_model.h"
#include "ui/window/conversion_controller.h"
#include "ui/window/startup_prompts.h"
#include "ui/dialogs/sawer_dialog.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/pages/queue_page.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/window_metrics.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/branding.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "ui/widgets/file_drop_target.h"
#include "ui/pages/video_page.h"

#include <initializer_list>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QFont>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

QString _header_aside_html()
{
    // The values come from the build configuration as plain text; escaping keeps characters such
    // as & or < from being read as markup in the rich text label.
    const QString website = QString::fromUtf8(VANDREL_MAKER_WEBSITE).toHtmlEscaped();
    const QString phone = QString::fromUtf8(VANDREL_MAKER_PHONE).toHtmlEscaped();
    return QStringLiteral("<p style=\"margin:0; line-height:130%; text-align:right;\">"
                          "<span style=\"font-size:14px; font-weight:800; color:#ffffff; letter-spacing:0.04em;\">"
                          "GRATIS</span><br/>"
                          "<span style=\"font-size:11px; color:#ede9fe;\">Tidak diperjualbelikan \u00b7 ") +
           website +
           QStringLiteral("</span><br/>"
                          "<span style=\"font-size:11px; color:#e9d5ff;\">Admin: ") +
           phone + QStringLiteral("</span></p>");
}

} // namespace

// ---------------------------------------------------------------------------------------
// Joining workspace tab bar

VandrelSubTabBar::VandrelSubTabBar(QWidget *parent) : QTabBar(parent) {}

// Shares the top-level window's width between the tabs instead of measuring their labels. Until
// that window has a width, each tab asks for 120 pixels.
QSize VandrelSubTabBar::tabSizeHint(int index) const
{
    const QSize base = QTabBar::tabSizeHint(index);
    // Dividing by the larger number gives the first tabs their final width even while others are
    // still to be added.
    const int n = std::max(_n_tabs, count());
    int width = 120;
    const QWidget *top = window();
    if (top && top->width() > 0) {
        const int budget = std::max(180, top->width() - 36);
        // With three tabs, a window 636 wide leaves a budget of 600, so 200 for each tab unless
        // _max_tab_w is smaller. The outer max keeps a tab at 80 or more.
        width = std::max(80, std::min(_max_tab_w, budget / n));
    }
    const int height = std::max(22, std::min(30, base.height()));
    return QSize(width, height);
}

VandrelTabWidget::VandrelTabWidget(QWidget *parent) : QTabWidget(parent)
{
    // setTabBar() is protected in QTabWidget, which is why a subclass exists, and Qt requires the
    // call before the first tab is added.
    setTabBar(new VandrelSubTabBar(this));
}

// ---------------------------------------------------------------------------------------
// Construction

MainWindow::MainWindow() : MainWindow(default_tool_search_roots()) {}

MainWindow::MainWindow(const ToolSearchRoots &tool_roots) : QMainWindow(nullptr)
{
    // The window's own boxes and choosers speak Indonesian however the program was started.
    install_indonesian_qt_texts();
    FocusRing::install();
    _build(tool_roots);
}

MainWindow::~MainWindow()
{
    // The log page and an export form never shown have no parent to delete them.
    for (QWidget *page : std::initializer_list<QWidget *>{_pages.export_form, _pages.log})
        if (page && !page->parent())
            delete page;
}

// The order of the steps matters. The header, the tabs and the bottom row stand in the order they
// are added to the root layout; the tab widget must exist before _page_holder uses it as parent;
// the log page must exist before anything connects or writes to it; and the job manager must exist
// before the queue count and _wire_jobs use it.
void MainWindow::_build(const ToolSearchRoots &tool_roots)
{
    // A cancelled chooser returns an empty list here, and an empty string from choose_folder
    // below.
    choose_files = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileNames(this, title, QString(), filter);
    };
    choose_folder = [this](const QString &title) { return QFileDialog::getExistingDirectory(this, title); };
    setWindowTitle(APP_SHORT_NAME);

    resize(_startup_window_size());

    const FFToolPaths tools = resolve_ff_tools(tool_roots);
    _tools.ffmpeg = tools.ffmpeg;
    _tools.ffprobe = tools.ffprobe;
    _tools.ffplay = resolve_ffplay_path(tool_roots, _tools.ffmpeg);

    // Stands in for the loop page's own mode until that page is built: current_loop_mode() returns
    // it, and loop_page() hands it to the new page.
    _loop_mode_committed = LoopMode::Video;
    // app_temp_dir() moves to the user's data folder when the executable's folder is read-only.
    _tools.temp_folder = app_temp_dir();
    QDir().mkpath(_tools.temp_folder);

    auto *central = new QWidget(this);
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(12, 6, 12, 6);
    root->setSpacing(6);

    _build_header(central);

    tabs = new QTabWidget(central);
    tabs->setObjectName(QStringLiteral("mainTabWidget"));
    tabs->tabBar()->setExpanding(false);
    // The sheet draws these labels bold, but QTabBar measures tabs with its own font; a bold
    // font here keeps wide labels ("CONVERT TO CBR") from being clipped.
    QFont tab_font = tabs->tabBar()->font();
    tab_font.setBold(true);
    tabs->tabBar()->setFont(tab_font);

    // The pages that are not on screen at start are built when they are first shown or asked
    // for: their widgets' styling was the largest part of the start-up. The log page is read,
    // never shown, and has no parent to style it.
    _pages.video = new TabVideo();
    _pages.log = new TabLog();
    auto *workspace = new QWidget(central);
    auto *workspace_layout = new QVBoxLayout(workspace);
    workspace_layout->setContentsMargins(0, 0, 0, 0);
    workspace_layout->setSpacing(4);
    vandrel_tabs = new VandrelTabWidget(workspace);
    vandrel_tabs->setObjectName(QStringLiteral("vandrelSubTabs"));
    vandrel_tabs->tabBar()->setExpanding(true);
    vandrel_tabs->setElideMode(Qt::ElideNone);
    vandrel_tabs->tabBar()->setElideMode(Qt::ElideNone);
    vandrel_tabs->addTab(_wrap_tab_with_scroll(_pages.video), QStringLiteral("Video"));
    // A null page leaves the scroll area empty. The area itself is the tab's widget, so
    // audio_page() can fill it later without touching the tab order or the comparisons that
    // recognise the tab by its slot.
    _pages.audio_slot = _wrap_tab_with_scroll(nullptr);
    _pages.backsound_slot = _wrap_tab_with_scroll(nullptr);
    vandrel_tabs->addTab(_pages.audio_slot, QStringLiteral("Audio"));
    vandrel_tabs->addTab(_pages.backsound_slot, QStringLiteral("Backsound"));
    workspace_layout->addWidget(vandrel_tabs);
    connect(vandrel_tabs, &QTabWidget::currentChanged, this, [this](int) {
        _build_shown_pages();
        _focus_page_main_control();
    });

    _pages.loop_slot = _wrap_tab_with_scroll(nullptr);
    tabs->addTab(workspace, QStringLiteral("Vandrel"));
    tabs->addTab(_pages.loop_slot, QStringLiteral("Loop"));
    // Pages that are not visible at start are built when first shown or asked for: the window
    // then starts in about half the time.
    _pages.compress_slot = _page_holder();
    _pages.cbr_slot = _page_holder();
    _pages.queue_slot = _page_holder();
    tabs->addTab(_pages.compress_slot, QStringLiteral("📦 Kompres"));
    tabs->addTab(_pages.cbr_slot, QStringLiteral("CONVERT TO CBR"));
    jobs = new JobManager(this);
    tabs->addTab(_pages.queue_slot, queue_tab_label(0));
    // The count on the tab is the sign, seen from every page, that "Tambah ke Antrian" took a job.
    // Every progress tick of a queued job changes the table: only a new count touches the tab bar.
    const auto count_on_tab = [this] {
        const int index = tabs->indexOf(_pages.queue_slot);
        const QString text = queue_tab_label(jobs->queue_pending_count());
        if (tabs->tabText(index) != text)
            tabs->setTabText(index, text);
    };
    const QAbstractItemModel *table = jobs->queue_table();
    connect(table, &QAbstractItemModel::rowsInserted, this, count_on_tab);
    connect(table, &QAbstractItemModel::rowsRemoved, this, count_on_tab);
    connect(table, &QAbstractItemModel::dataChanged, this, count_on_tab);
    connect(table, &QAbstractItemModel::modelReset, this, count_on_tab);
    root->addWidget(tabs);
    // Connected after the tabs are in place: adding the first tab to an empty QTabWidget already
    // emits currentChanged, and the handler uses btn_start, which _build_bottom_row creates only
    // afterwards.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int) { _on_main_tab_changed(); });

    _build_bottom_row(central);
    setCentralWidget(central);

    const QSize startup = _startup_window_size();
    // The minimum may not exceed the starting size, or a small screen would get a window larger
    // than computed for it. A startup width of 560 gives a minimum of 560, not 620.
    setMinimumSize(std::min(620, startup.width()), std::min(400, startup.height()));

    _wire_jobs();
    _startup = new StartupPrompts(this);
    connect(_startup, &StartupPrompts::log, _pages.log, &TabLog::append_log);
    _wire_actions();

    _validate_ff_tools();
    _center_on_screen();
    // The signal has not fired for the first tab since it was connected, so the button's label and
    // the focus are set by hand once.
    _on_main_tab_changed();
}

void MainWindow::_build_header(QWidget *central)
{
    auto *header = new QFrame(central);
    header->setObjectName(QStringLiteral("appHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(APP_LONG_TITLE, header);
    title->setObjectName(QStringLiteral("appTitle"));
    auto *subtitle = new QLabel(
        QStringLiteral("Professional Media Merger \u2022 By Kestrowan \u2022 v") + APP_VERSION, header);
    subtitle->setObjectName(QStringLiteral("appSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    auto *btn_sawer = new QPushButton(QStringLiteral("Sawer"), header);
    btn_sawer->setObjectName(QStringLiteral("headerSawerButton"));
    btn_sawer->setCursor(Qt::PointingHandCursor);
    btn_sawer->setToolTip(QStringLiteral("Sawer uang kopi \u2014 scan QRIS"));
    btn_sawer->setFixedHeight(32);
    btn_sawer->setMinimumWidth(78);
    connect(btn_sawer, &QPushButton::clicked, this, [this] { show_sawer_dialog(this, 0); });
    row->addWidget(btn_sawer, 0);

    auto *aside = new QLabel(header);
    aside->setObjectName(QStringLiteral("appHeaderAside"));
    aside->setTextFormat(Qt::RichText);
    aside->setText(_header_aside_html());
    aside->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(aside, 0);

    // The cast is unchecked: it relies on _build having given the central widget a QVBoxLayout
    // before this call. _build_bottom_row depends on the same.
    static_cast<QVBoxLayout *>(central->layout())->addWidget(header);
}

void MainWindow::_build_bottom_row(QWidget *central)
{
    btn_start = new QPushButton(QStringLiteral("Export"), central);
    btn_start->setObjectName(QStringLiteral("primaryExportButton"));
    btn_start->setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPointSizeF(9);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    btn_start->setFont(font);
    btn_start->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btn_start->setMinimumHeight(34);
    btn_start->setMaximumHeight(42);
    // Measured on the longer label so the button keeps its width when its text changes.
    const int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("Export Loop")) + 48;
    // Kept between 220 and 320 pixels. A label measured at 100 gives 148 with the padding and is
    // raised to 220; only a label wider than 172 makes the button grow.
    btn_start->setFixedWidth(std::min(320, std::max(220, advance)));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 0);
    row->addStretch(1);
    row->addWidget(btn_start, 0, Qt::AlignCenter);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(central->layout())->addLayout(row);
}

// Connects the job manager's signals once for every kind of job and picks the receiver by JobKind
// inside each handler. For the conversions, the page accessor is called before the controller, so
// that a report arriving before the user ever opened that tab still finds a built page.
void MainWindow::_wire_jobs()
{
    connect(jobs, &JobManager::log_signal, _pages.log, &TabLog::append_log);
    connect(jobs, &JobManager::notice_signal, this, [this](JobKind kind, const JobNotice &notice) {
        ExportProgressDialog *dialog = kind == JobKind::Export ? _export.progress
                                       : kind == JobKind::Cbr  ? _cbr->progress_dialog()
                                                               : nullptr;
        // Null for compression, which has no dialog in this handler; its notices still reach
        // on_finished as the list that comes with the finished signal.
        if (dialog)
            dialog->add_notice(notice_for_user(notice));
    });
    connect(jobs, &JobManager::progress_signal, this,
            [this](JobKind kind, int percent, const QString &status, const QString &time_left) {
                switch (kind) {
                case JobKind::Export: _on_progress(percent, status, time_left); break;
                case JobKind::Cbr: cbr_page(); _cbr->on_progress(percent, status, time_left); break;
                case JobKind::Compress: compress_page(); _compress->on_progress(percent, status, time_left); break;
                }
            });
    connect(jobs, &JobManager::finished_signal, this,
            [this](JobKind kind, const JobResult &result, const QList<JobNotice> &notices) {
                switch (kind) {
                case JobKind::Export: _on_finished(result, notices); break;
                case JobKind::Cbr:
                    cbr_page();
                    _cbr->on_finished(result, notices);
                    break;
                case JobKind::Compress:
                    compress_page();
                    _compress->on_finished(result, notices);
                    break;
                }
            });
    connect(jobs, &JobManager::queue_finished, this, &MainWindow::_on_queue_finished);
    // The handlers above read _cbr and _compress only when a signal arrives, so they can be
    // connected before the controllers exist.
    _create_conversion_controllers();
}

// A slot for a page that does not need the outer scroll area. It gets a layout at once because the
// accessors add the page through holder->layout(); the scroll area slots take theirs through
// setWidget() instead.
QWidget *MainWindow::_page_holder()
{
    auto *holder = new QWidget(tabs);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// Builds the page on the first call and returns the same one afterwards, so callers may use it
// without checking whether the tab was ever opened. The tool paths are copied into the page here,
// before it is wired.
TabCompress *MainWindow::compress_page()
{
    if (!_pages.compress) {
        _pages.compress = new TabCompress(_pages.compress_slot);
        _pages.compress->ffprobe_path = _tools.ffprobe;
        _pages.compress->ffmpeg_path = _tools.ffmpeg;
        // The trial encodes with the encoder the job will use.
        _pages.compress->encoder_status = [this] { return _ensure_encoder_status(); };
        _pages.compress_slot->layout()->addWidget(_pages.compress);
        _wire_compress_page(_pages.compress);
    }
    return _pages.compress;
}

TabCbr *MainWindow::cbr_page()
{
    if (!_pages.cbr) {
        _pages.cbr = new TabCbr(_pages.cbr_slot);
        _pages.cbr->ffprobe_path = _tools.ffprobe;
        _pages.cbr_slot->layout()->addWidget(_pages.cbr);
        _wire_cbr_page(_pages.cbr);
    }
    return _pages.cbr;
}

TabQueue *MainWindow::queue_page()
{
    if (!_pages.queue) {
        _pages.queue = new TabQueue(jobs, _pages.queue_slot);
        _pages.queue_slot->layout()->addWidget(_pages.queue);
        // Opens the folder that contains the path: D:/out/a.mp4 opens D:/out. The folder is worked
        // out from the text of the path, so the file itself need not exist any more.
        connect(_pages.queue, &TabQueue::open_folder_requested, this, [](const QString &path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        });
    }
    return _pages.queue;
}

void MainWindow::_wire_actions()
{
    // The lists exist independently of their pages, so changes are connected for all four kinds
    // here, including those whose page is not built yet.
    for (const ListKind list : {ListKind::Video, ListKind::Audio, ListKind::Backsound, ListKind::Loop})
        _lists.visit(list, [this, list](ItemListSignals &changes) {
            connect(&changes, &ItemListSignals::changed, this, [this, list](int current) { _show_list(list, current); });
        });
    // The video page is the only list page built at this point; the audio, backsound and loop
    // pages are wired by their accessors.
    _wire_list_page(ListKind::Video, _pages.video);
    connect(btn_start, &QPushButton::clicked, this, [this] { _start_export(); });
}

// Files dragged from a file manager onto a list's page.
void MainWindow::_accept_dropped_files(QWidget *page, ListKind list)
{
    auto *target = new FileDropTarget(
        page, [this, list](const QList<QUrl> &urls) { return _accepts_dropped_files(list, urls); });
    connect(target, &FileDropTarget::files_dropped, this,
            [this, list](const QList<QUrl> &urls) { _add_dropped_files(list, urls); });
}

TabAudio *MainWindow::audio_page()
{
    if (_pages.audio)
        return _pages.audio;
    // Stored before it is wired, so that anything reached from the wiring that asks for
    // audio_page() again gets this page and does not build a second one.
    _pages.audio = new TabAudio();
    // setWidget() makes the scroll area the page's parent, so the page is deleted with the window
    // and needs no delete in the destructor.
    _pages.audio_slot->setWidget(_pages.audio);
    _wire_list_page(ListKind::Audio, _pages.audio);
    return _pages.audio;
}

TabBacksound *MainWindow::backsound_page()
{
    if (_pages.backsound)
        return _pages.backsound;
    _pages.backsound = new TabBacksound();
    _pages.backsound_slot->setWidget(_pages.backsound);
    _wire_list_page(ListKind::Backsound, _pages.backsound);
    return _pages.backsound;
}

TabLoop *MainWindow::loop_page()
{
    if (_pages.loop)
        return _pages.loop;
    _pages.loop = new TabLoop();
    // Set before mode_clicked is connected below, so taking over the committed mode cannot end up
    // in _on_loop_mode_clicked as if the user had clicked.
    _pages.loop->set_loop_mode(_loop_mode_committed);
    _pages.loop_slot->setWidget(_pages.loop);
    _wire_list_page(ListKind::Loop, _pages.loop);
    connect(_pages.loop, &TabLoop::mode_clicked, this, &MainWindow::_on_loop_mode_clicked);
    return _pages.loop;
}

// The export settings live in the export dialog; between exports the form keeps what was typed.
TabExport *MainWindow::export_page()
{
    if (_pages.export_form)
        return _pages.export_form;
    _pages.export_form = new TabExport();
    _pages.export_form->set_output_folder(QDir::toNativeSeparators(default_output_dir()));
    // Detection may finish before the form is first asked for. Its result then waits in
    // encoder_status and is shown here; when the form comes first, the detection's own handler
    // shows it.
    if (!encoder_status.isEmpty())
        _show_encoder_status();
    connect(_pages.export_form, &TabExport::pick_output_clicked, this, [this] { _pick_output_folder(); });
    connect(_pages.export_form, &TabExport::detect_encoder_clicked, this, [this] { _detect_encoder(); });
    return _pages.export_form;
}

// ---------------------------------------------------------------------------------------
// Geometry

QSize MainWindow::_startup_window_size() const
{
    return adaptive_window_size(0.72, 0.72, 680, 460, 1280, 860);
}

void MainWindow::_center_on_screen()
{
    QScreen *target = screen();
    if (!target && windowHandle())
        target = windowHandle()->screen();
    if (!target)
        return;
    // move() positions the window by its frame, so the frame's rectangle is centred rather than
    // the client area.
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

QScrollArea *MainWindow::_wrap_tab_with_scroll(QWidget *page)
{
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("vandrelScrollArea"));
    if (page)
        area->setWidget(page);
    // The page follows the viewport's width. That matters because the horizontal scroll bar is
    // switched off below: a page left at its own size could have parts nobody can scroll to.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return area;
}

// ---------------------------------------------------------------------------------------
// Tabs

bool MainWindow::_is_loop_tab_active() const
{
    // Tabs are recognised by their slot widget, not by index, so this holds whether or not the
    // page inside has been built.
    return tabs && tabs->currentWidget() == _pages.loop_slot;
}

bool MainWindow::_is_compress_tab_active() const
{
    return tabs && tabs->currentWidget() == _pages.compress_slot;
}

bool MainWindow::_is_cbr_tab_active() const
{
    return tabs && tabs->currentWidget() == _pages.cbr_slot;
}

LoopMode MainWindow::current_loop_mode() const
{
    // Once the page exists its own selection is the answer, even if it differs from the committed
    // mode.
    return _pages.loop ? _pages.loop->current_loop_mode() : _loop_mode_committed;
}

void MainWindow::_build_shown_pages()
{
    // The joining workspace is the one tab recognised by its index, so it has to stay the first.
    // The check keeps the nested tabs from building a page while another main tab covers them.
    if (tabs && tabs->currentIndex() == 0 && vandrel_tabs) {
        if (vandrel_tabs->currentWidget() == _pages.audio_slot)
            audio_page();
        else if (vandrel_tabs->currentWidget() == _pages.backsound_slot)
            backsound_page();
    }
    if (_is_loop_tab_active())
        loop_page();
    else if (_is_compress_tab_active())
        compress_page();
    else if (_is_cbr_tab_active())
        cbr_page();
    else if (tabs && tabs->currentWidget() == _pages.queue_slot)
        queue_page();
}

// Goes through the accessors, so asking for the control also builds a page that does not exist
// yet. The other main tabs are ruled out first, because the nested tab widget keeps its current
// tab while it is hidden and would otherwise give a wrong answer.
QWidget *MainWindow::_page_main_control()
{
    if (!tabs)
        return nullptr;
    if (_is_loop_tab_active())
        return loop_page()->main_control();
    if (_is_compress_tab_active())
        return compress_page()->main_control();
    if (_is_cbr_tab_active())
        return cbr_page()->main_control();
    if (tabs->currentWidget() == _pages.queue_slot)
        return queue_page()->main_control();
    if (vandrel_tabs && vandrel_tabs->currentWidget() == _pages.audio_slot)
        return audio_page()->main_control();
    if (vandrel_tabs && vandrel_tabs->currentWidget() == _pages.backsound_slot)
        return backsound_page()->main_control();
    return _pages.video->main_control();
}

void MainWindow::_focus_page_main_control()
{
    // The focus was in the page that has just been hidden, and Qt passes it on along the chain,
    // which wraps round to the header's "Sawer": the next Space would open the support dialog.
    QWidget *focus = focusWidget();
    // Someone moving along a tab bar with the arrow keys keeps the focus there; taking it into the
    // page would end the movement after one tab.
    if (focus && ((tabs && focus == tabs->tabBar()) || (vandrel_tabs && focus == vandrel_tabs->tabBar())))
        return;
    QWidget *control = _page_main_control();
    if (control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

void MainWindow::_on_main_tab_changed()
{
    _build_shown_pages();
    _focus_page_main_control();
    QWidget *current = tabs ? tabs->currentWidget() : nullptr;
    // The conversion and queue tabs do without the shared export button, so it is hidden and its
    // label left as it was.
    if (_is_compress_tab_active() || _is_cbr_tab_active() || (current && current == _pages.queue_slot)) {
        btn_start->hide();
        return;
    }
    // Only the label differs: the click leads to _start_export() for both tabs.
    btn_start->setText(_is_loop_tab_active() ? QStringLiteral("Export Loop") : QStringLiteral("Export"));
    btn_start->show();
}

// ---------------------------------------------------------------------------------------
// FFmpeg tools

void MainWindow::set_tools(const WindowTools &tools)
{
    _tools = tools;
    // A built page holds its own copy of the ffprobe path and must be told. A page not built yet
    // picks the path up from _tools in its accessor.
    if (_pages.cbr)
        _pages.cbr->ffprobe_path = tools.ffprobe;
    if (_pages.compress)
        _pages.compress->ffprobe_path = tools.ffprobe;
}

MainWindow::Detection MainWindow::encoder_detection() const
{
    if (_detect_thread.is_running())
        return Detection::Running;
    // A handle that never received a task is not valid, while one whose task has ended still is;
    // that difference separates NotStarted from Finished.
    return _detect_thread.is_valid() ? Detection::Finished : Detection::NotStarted;
}

void MainWindow::_validate_ff_tools()
{
    // isFile() is also false for an empty path and for a folder, so these count as not found.
    // ffplay is not part of this check.
    if (!QFileInfo(_tools.ffmpeg).isFile() || !QFileInfo(_tools.ffprobe).isFile()) {
        // Called from the constructor, so this box blocks before the window is shown. Construction
        // goes on once it is dismissed: missing tools do not keep the window from opening.
        QMessageBox::critical(
            this, QStringLiteral("FFmpeg Tidak Ditemukan"),
            QStringLiteral("File ffmpeg.exe atau ffprobe.exe tidak ditemukan. Pastikan ada di folder aplikasi."));
        _pages.log->append_log(QStringLiteral("FFmpeg tidak terdeteksi."));
        return;
    }
    _pages.log->append_log(QStringLiteral("FFmpeg terdeteksi: ") + _tools.ffmpeg);
    _pages.log->append_log(QStringLiteral("FFprobe terdeteksi: ") + _tools.ffprobe);
}

// ---------------------------------------------------------------------------------------
// Show and close

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for example after the window was hidden; placing it anew would undo
    // the size and position the user has chosen.
    if (_initial_window_placed)
        return;
    _initial_window_placed = true;

    resize(clamp_window_to_available(WINDOW_WIDTH, WINDOW_HEIGHT));
    _center_on_screen();
    // On a small screen (1024 x 600) the margins around the clamped window cost the Loop list
    // all but a row and a half: the window takes the whole work area instead, and goes back to
    // the size above when the user restores it.
    if (window_fills_work_area(active_work_area(), WINDOW_WIDTH, WINDOW_HEIGHT))
        setWindowState(windowState() | Qt::WindowMaximized);

    // Detection runs test encodes and the release check a network request: both wait until the
    // window has been painted once, so neither their start nor their threads delay it.
    // A window that is never exposed (started minimised) still gets them, a little later.
    if (QWindow *handle = windowHandle()) {
        // Expose events go to the native QWindow and not to the widget, so the filter has to sit
        // on the handle, which exists by the time the window is shown.
        handle->installEventFilter(this);
        QTimer::singleShot(2000, this, [this] { _start_after_first_paint(); });
    } else {
        _start_after_first_paint();
    }

    _startup->show_sawer_soon();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // An Expose event is also sent when a window stops being visible, hence the isExposed() test.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // One exposure is enough; later ones no longer pass through this check.
        windowHandle()->removeEventFilter(this);
        // Queued: the exposure paints the window before this runs.
        QTimer::singleShot(0, this, [this] { _start_after_first_paint(); });
    }
    // The event is passed on, so the window still handles its exposure and paints.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_start_after_first_paint()
{
    // Both the first exposure and the two second timer lead here. Whichever comes first does the
    // work, and the flag makes the other call do nothing.
    if (_background_checks_started)
        return;
    _background_checks_started = true;
    // Reading the icon file's every size costs a tenth of the start-up; the title bar and task
    // bar take it a moment after the window appears.
    apply_window_icon(this);
    _start_startup_encoder_detection();
    _startup->start_update_check();
}

void MainWindow::_start_startup_encoder_detection()
{
    // Nothing to do when a result is already known, when there is no ffmpeg to test with, or when
    // a detection is under way, whose handle the assignment below would replace.
    if (!encoder_status.isEmpty() || !QFileInfo(_tools.ffmpeg).isFile() || _detect_thread.is_running())
        return;
    // The task gets its own copy of the path, so it does not read _tools while set_tools() may be
    // changing it.
    const QString ffmpeg = _tools.ffmpeg;
    _detect_thread = run_in_background(
        this, [ffmpeg] { return QList<EncoderStatus>{detect_encoders(ffmpeg)}; },
        [this](const QList<EncoderStatus> &result) {
            // An empty result is not stored: encoder_status stays empty, which the rest of the
            // window reads as not known.
            if (result.isEmpty() || result.first().isEmpty())
                return;
            encoder_status = result.first();
            // Without a form the result just stays in encoder_status, and export_page() shows it
            // when it builds the form.
            if (_pages.export_form)
                _show_encoder_status();
        });
}

// The export form must exist: it is used here without a check.
void MainWindow::_show_encoder_status()
{
    _pages.export_form->show_encoder_status_line(encoder_status);
    _pages.export_form->set_encoder_hints(get_encoder_detection_hints());
    _pages.export_form->set_encoder_status(encoder_status, get_encoder_unavailable_reasons());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // One question: with exports under way or waiting it names how many end with the window.
    const int open_jobs = jobs->open_job_count();
    // Chained arg() calls fill the lowest numbered place left, so the count goes to %1 and the
    // application's name to %2. With 3 open jobs the question names 3 exports; with none, the
    // shorter question is asked.
    const QString question =
        open_jobs > 0 ? QStringLiteral("Masih ada %1 export yang berjalan atau menunggu di antrian. Tutup %2 dan "
                                       "batalkan semuanya?")
                            .arg(open_jobs)
                            .arg(APP_SHORT_NAME)
                      : QStringLiteral("Yakin ingin menutup ") + APP_SHORT_NAME + QStringLiteral("?");
    // No is the default button, so pressing Enter by accident keeps the window open; Escape counts
    // as No as well.
    const auto answer = QMessageBox::question(this, QStringLiteral("Tutup aplikasi"), question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        // Ignoring the event keeps the window open, and since nothing has been stopped yet, the
        // jobs simply carry on.
        event->ignore();
        return;
    }
    // The user has confirmed leaving: a running export ends without leaving a half-written file.
    _end_running_exports();
    _stop_preview_player();
    QMainWindow::closeEvent(event);
}
