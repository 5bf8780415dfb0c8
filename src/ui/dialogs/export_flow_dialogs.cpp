#include "ui/dialogs/export_flow_dialogs.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/jobs/export_job.h"
#include "core/jobs/export_output.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/base/filename_safe.h"
#include "core/base/ui_scale.h"
#include "core/base/user_error.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/page_parts.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/media_preview.h"
#include "ui/widgets/reveal_file.h"

namespace {

constexpr Qt::WindowFlags DIALOG_FLAGS =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;

constexpr int AUTO_PREVIEW_DELAY_MS = 150;
// A question box narrower than this had its title cut by the window manager ("Batalk…xport?").
constexpr int MESSAGE_BOX_MIN_WIDTH = 360;
// "Export Selesai": wide enough for a name and a folder of the usual length.
constexpr int DONE_DIALOG_WIDTH = 400;
// The window manager frames a new window a moment after it is shown.
constexpr int PLAYER_REPLACE_DELAY_MS = 250;

ResultPreviewLauncher &preview_launcher()
{
    static ResultPreviewLauncher launcher = launch_export_result_preview;
    return launcher;
}

} // namespace

// ---- progress bar ------------------------------------------------------------------------------

ShimmerStep shimmer_step(double smooth, double shimmer, int target)
{
    ShimmerStep next;
    next.shimmer = std::fmod(shimmer + 0.038, 1.0);
    const double t = target;
    double s = smooth;
    if (target >= 99) {
        // The runner holds a running job at 99 until it has really ended, so 99 is shown as full.
        s = std::min(100.0, s + std::max(1.2, (t - s) * 0.45));
    } else if (t > s) {
        s += std::max(0.22, (t - s) * 0.2);
    } else if (t < s) {
        s -= std::max(0.45, (s - t) * 0.28);
    } else {
        s = t;
    }
    if (std::abs(s - t) < 0.4)
        s = t;
    next.smooth = s;
    return next;
}

ShimmerProgressBar::ShimmerProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setMinimumHeight(34);
    setMaximumHeight(38);
    _timer = new QTimer(this);
    _timer->setInterval(TICK_MS);
    connect(_timer, &QTimer::timeout, this, &ShimmerProgressBar::advance);
    _timer->start();
}

void ShimmerProgressBar::set_target(int value)
{
    _target = std::clamp(value, 0, 100);
}

void ShimmerProgressBar::advance()
{
    const ShimmerStep next = shimmer_step(_smooth, _shimmer, _target);
    _smooth = next.smooth;
    _shimmer = next.shimmer;
    setValue(int(std::nearbyint(_smooth)));
    // The highlight moves on every tick, also when the value stays.
    update();
}

QString ShimmerProgressBar::text() const
{
    return QStringLiteral("%1%").arg(value());
}

void ShimmerProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track(3.0, std::max(0, (height() - 22) / 2), width() - 6.0, 22.0);
    painter.setPen(QPen(QColor(QStringLiteral("#9ca8c9")), 1.0));
    painter.setBrush(QColor(QStringLiteral("#e8edfb")));
    painter.drawRoundedRect(track, 11.0, 11.0);

    const double fraction = std::clamp(value() / 100.0, 0.0, 1.0);
    if (fraction > 0.003) {
        // Never narrower than the track is high, so even 1 % shows a round cap.
        const QRectF fill(track.left(), track.top(), std::max(22.0, track.width() * fraction), track.height());
        QPainterPath clip;
        clip.addRoundedRect(fill, 11.0, 11.0);
        painter.setClipPath(clip);

        QLinearGradient gradient(fill.left(), fill.center().y(), fill.right(), fill.center().y());
        gradient.setColorAt(0.0, QColor(QStringLiteral("#312e81")));
        gradient.setColorAt(0.3, QColor(QStringLiteral("#4f46e5")));
        gradient.setColorAt(0.55, QColor(QStringLiteral("#7c3aed")));
        gradient.setColorAt(1.0, QColor(QStringLiteral("#c026d3")));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRect(fill);

        const double band_width = std::max(40.0, std::min(fill.width() * 0.45, 120.0));
        const double band_x = fill.left() + (fill.width() + band_width) * _shimmer - band_width;
        QLinearGradient band(band_x, 0.0, band_x + band_width, 0.0);
        band.setColorAt(0.0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, 145));
        band.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setBrush(band);
        painter.drawRect(QRectF(band_x, fill.top() - 2.0, band_width, fill.height() + 4.0));
        painter.setClipping(false);
    }

    QFont font = painter.font();
    font.setBold(true);
    if (font.pointSize() > 0)
        font.setPointSize(std::max(10, font.pointSize()));
    else
        font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#0f172a")));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- progress dialog ---------------------------------------------------------------------------

ExportProgressDialog::ExportProgressDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(DIALOG_FLAGS);
    setWindowTitle(QStringLiteral("Export Sedang Berjalan"));
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(480);
    setMinimumHeight(200);
    apply_window_icon(this);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    lbl_status = new QLabel(QStringLiteral("Menyiapkan…"), this);
    lbl_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_status);

    lbl_time_left = new QLabel(this);
    lbl_time_left->setAlignment(Qt::AlignCenter);
    lbl_time_left->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 8pt;"));
    lbl_time_left->hide();
    layout->addWidget(lbl_time_left);

    bar = new ShimmerProgressBar(this);
    layout->addWidget(bar);

    lbl_notices = new QLabel(this);
    lbl_notices->setWordWrap(true);
    lbl_notices->setTextFormat(Qt::PlainText);
    lbl_notices->setStyleSheet(QStringLiteral("color: #92400e; font-size: 8pt;"));
    lbl_notices->hide();
    layout->addWidget(lbl_notices);

    btn_cancel = new QPushButton(QStringLiteral("Batalkan"), this);
    apply_drop_shadow(btn_cancel, 16.0, 5.0, 80);
    layout->addWidget(btn_cancel);
    // The layout's size constraint replaces the fixed width above with the contents' minimum,
    // and a window manager then opened the dialog 208 px wide ("Export… erjalan", the notices
    // squeezed): the bar holds the width instead.
    const QMargins margins = layout->contentsMargins();
    bar->setMinimumWidth(480 - margins.left() - margins.right());
    connect(btn_cancel, &QPushButton::clicked, this, [this] {
        if (!_job_running()) {
            QDialog::reject();
            return;
        }
        if (_confirm_cancel())
            _cancel_and_hide();
    });
}

void ExportProgressDialog::set_job(ExportJob *job)
{
    _job = job;
}

void ExportProgressDialog::set_progress(int value, const QString &status)
{
    bar->set_target(value);
    lbl_status->setText(status);
}

void ExportProgressDialog::set_time_left(const QString &text)
{
    lbl_time_left->setText(text);
    lbl_time_left->setVisible(!text.isEmpty());
}

void ExportProgressDialog::add_notice(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString shown = lbl_notices->text();
    lbl_notices->setText(shown.isEmpty() ? QStringLiteral("\u26A0 ") + text : shown + QStringLiteral("\n\u26A0 ") + text);
    lbl_notices->show();
    // A notice that arrives while the dialog is open wraps onto more lines than the window
    // had room for. The layout's minimum ignores a wrapped label's height, so the label asks for
    // it as its minimum, and the size constraint then grows the window: no line is hidden
    // behind the button.
    const int label_width = std::max(lbl_notices->width(), bar->minimumWidth());
    lbl_notices->setMinimumHeight(lbl_notices->heightForWidth(label_width));
}

bool ExportProgressDialog::_job_running() const
{
    return _job && _job->is_active();
}

void make_room_for_title(QMessageBox *box)
{
    // The title bar's font is the window manager's; the application's in bold is near it. Beside
    // it the bar holds an icon and three buttons.
    QFont bold = box->font();
    bold.setBold(true);
    const int needed = std::max(MESSAGE_BOX_MIN_WIDTH, QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 160);
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

bool ExportProgressDialog::_confirm_cancel()
{
    if (_question)
        return false;  // already asking (a second Escape or click while the box is up)
    const QPointer<ExportProgressDialog> self(this);
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Batalkan export?"),
                                QStringLiteral("Batalkan export?"), QMessageBox::Yes | QMessageBox::No, this);
    box->setInformativeText(QStringLiteral("FFmpeg dihentikan dan hasil yang belum selesai tidak disimpan."));
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Ya"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Tidak"));
    // Enter and Escape keep the export: only a deliberate "Ya" stops it.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    make_room_for_title(box);
    _question = box;
    const int answer = box->exec();
    // The job may have ended while the question was open, and its owner may have deleted this
    // dialog (and the box with it) from inside the box's event loop.
    if (!self)
        return false;
    delete _question.data();
    _question = nullptr;
    return answer == QMessageBox::Yes && _job_running();
}

void ExportProgressDialog::_cancel_and_hide()
{
    if (_job)
        _job->cancel();
    // The job may still be winding down its FFmpeg child; the dialog goes now regardless.
    _closing = true;
    QDialog::reject();
    _closing = false;
}

void ExportProgressDialog::reject()
{
    if (_closing || !_job_running()) {
        QDialog::reject();
        return;
    }
    if (_confirm_cancel())
        _cancel_and_hide();
}

void ExportProgressDialog::closeEvent(QCloseEvent *event)
{
    if (_job_running()) {
        // Whatever the answer, the standard close is not wanted: "Tidak" keeps the dialog, "Ya"
        // hides it through the cancel.
        event->ignore();
        if (_confirm_cancel())
            _cancel_and_hide();
        return;
    }
    _closing = true;
    QDialog::closeEvent(event);
    _closing = false;
}

void ExportProgressDialog::hideEvent(QHideEvent *event)
{
    // The job ended while the question was open and its owner closed this dialog: the question
    // has nothing left to decide.
    if (_question)
        _question->reject();
    QDialog::hideEvent(event);
}

// ---- result dialog -----------------------------------------------------------------------------

OutputLocationView::OutputLocationView(QWidget *parent) : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    const auto field = [this] {
        auto *edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setObjectName(QStringLiteral("outputLocationField"));
        return edit;
    };
    edit_name = field();
    edit_folder = field();
    form->addRow(QStringLiteral("Nama file:"), edit_name);
    form->addRow(QStringLiteral("Folder:"), edit_folder);
}

void OutputLocationView::set_path(const QString &output_path)
{
    const QFileInfo info(output_path);
    edit_name->setText(info.fileName());
    edit_folder->setText(QDir::toNativeSeparators(info.absolutePath()));
    // The start of a long path says less than its end: show the end.
    edit_name->setCursorPosition(0);
    edit_folder->setCursorPosition(edit_folder->text().size());
    edit_folder->setToolTip(edit_folder->text());
}

ExportDoneDialog::ExportDoneDialog(const QString &output_path, QWidget *parent, const QString &ffplay_path)
    : QDialog(parent), _output_path(QFileInfo(output_path).absoluteFilePath()), _ffplay_path(ffplay_path)
{
    setWindowFlags(DIALOG_FLAGS);
    setWindowTitle(QStringLiteral("Export Selesai"));
    setModal(true);
    setMinimumHeight(268);
    apply_window_icon(this);

    auto *layout = new QVBoxLayout(this);
    // The layout sets the dialog's width from its contents (a fixed width on the dialog itself
    // gave way to it, and long names and folders were cut at ~260 px): the place for the name
    // and folder holds the width.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("<h2>🎉 SELESAI BOSKU 🎉</h2>"), this);
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *line = new QLabel(QStringLiteral("<i>Selamat! Export sukses!</i>"), this);
    line->setTextFormat(Qt::RichText);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);

    lbl_notices = new QLabel(this);
    lbl_notices->setWordWrap(true);
    lbl_notices->setTextFormat(Qt::PlainText);
    lbl_notices->setStyleSheet(QStringLiteral("color: #92400e; font-size: 8pt;"));
    lbl_notices->hide();
    layout->addWidget(lbl_notices);

    location = new OutputLocationView(this);
    location->set_path(_output_path);
    location->setMinimumWidth(DONE_DIALOG_WIDTH - 36);
    layout->addWidget(location);

    btn_folder = new QPushButton(QStringLiteral("Cek Folder Tempatnya"), this);
    apply_drop_shadow(btn_folder, 18.0, 6.0, 85);
    layout->addWidget(btn_folder);
    btn_close = new QPushButton(QStringLiteral("Tutup"), this);
    apply_drop_shadow(btn_close, 16.0, 5.0, 80);
    layout->addWidget(btn_close);

    connect(btn_folder, &QPushButton::clicked, this, &ExportDoneDialog::_open_folder);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &ExportDoneDialog::_remove_confetti);
}

void ExportDoneDialog::set_preview_launcher(ResultPreviewLauncher launcher)
{
    preview_launcher() = launcher ? std::move(launcher) : ResultPreviewLauncher(launch_export_result_preview);
}

void ExportDoneDialog::set_notices(const QStringList &notices)
{
    QStringList lines;
    for (const QString &notice : notices)
        lines << QStringLiteral("\u26A0 ") + notice;
    lbl_notices->setText(lines.join(QLatin1Char('\n')));
    lbl_notices->setVisible(!lines.isEmpty());
}

ConfettiBurstWidget *ExportDoneDialog::confetti_overlay() const
{
    return _confetti_overlay;
}

void ExportDoneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The parent's central widget may not have its final size until the dialog's show has
    // been handled.
    QTimer::singleShot(0, this, &ExportDoneDialog::_place_wide_confetti);
    if (!_auto_play_scheduled) {
        _auto_play_scheduled = true;
        QTimer::singleShot(AUTO_PREVIEW_DELAY_MS, this, &ExportDoneDialog::_auto_preview);
    }
}

void ExportDoneDialog::_place_wide_confetti()
{
    // A dialog closed before this turn came would leave the strip behind until its next finish.
    if (_confetti_placed || _confetti_overlay || !isVisible())
        return;
    auto *window = qobject_cast<QMainWindow *>(parentWidget());
    QWidget *central = window ? window->centralWidget() : nullptr;
    if (!central)
        return;
    _confetti_placed = true;
    auto *confetti = new ConfettiBurstWidget(central);
    int width = central->width();
    if (width < 200) {
        // Not laid out yet: the window's width, less a margin, is the best guess.
        const int window_width = window->width() > 0 ? window->width() : 640;
        width = std::max(480, window_width - 48);
    }
    width = std::max(480, width);
    confetti->setGeometry(0, 0, width, 235);
    confetti->show();
    confetti->raise();
    _confetti_overlay = confetti;
}

void ExportDoneDialog::_remove_confetti()
{
    if (_confetti_overlay)
        _confetti_overlay->deleteLater();
    _confetti_overlay = nullptr;
    _confetti_placed = false;
}

void ExportDoneDialog::_auto_preview()
{
    // Closed within the delay: the user has moved on and wants no player popping up.
    if (!isVisible())
        return;
    if (!QFileInfo(_output_path).isFile())
        return;
    const ResultPreviewLauncher launcher = preview_launcher();
    if (launcher && launcher(_output_path, _ffplay_path, this)) {
        // The player opened over this dialog and hid the name and folder. It goes beside it;
        // once more when the window manager has framed it, as the frame changes its size.
        _place_player_beside();
        QTimer::singleShot(PLAYER_REPLACE_DELAY_MS, this, &ExportDoneDialog::_place_player_beside);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(_output_path)))
        QMessageBox::warning(this, QStringLiteral("Buka hasil"), QStringLiteral("Tidak bisa membuka file."));
}

void ExportDoneDialog::_place_player_beside()
{
    QWidget *player = nullptr;
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible())
            player = child;
    const QScreen *screen = this->screen();
    if (!player || !screen || !isVisible())
        return;
    const QRect own = frameGeometry();
    const QRect theirs = player->frameGeometry();
    if (!own.intersects(theirs))
        return;
    // Frame rectangles in, frame rectangles out: the player's frame adds to its inner size.
    const QSize frame_extra = theirs.size() - player->size();
    const WindowPair placed =
        place_beside(screen->availableGeometry(), own, theirs.size(), player->minimumSize() + frame_extra);
    if (placed.keep != own)
        move(placed.keep.topLeft());
    player->resize(placed.other.size() - frame_extra);
    player->move(placed.other.topLeft());
}

void ExportDoneDialog::_open_folder()
{
    reveal_in_file_manager(_output_path, this);
}

// ---- output path dialog ------------------------------------------------------------------------

void show_job_failure(QWidget *parent, const QString &title, const FailureExplanation &failure)
{
    QMessageBox box(QMessageBox::Critical, title, failure.headline, QMessageBox::Ok, parent);
    if (!failure.summary.isEmpty())
        box.setInformativeText(failure.summary);
    else if (failure.general)
        box.setInformativeText(QStringLiteral(
            "Buka \u201cTampilkan Detail\u2026\u201d untuk pesan lengkap dari FFmpeg. Jika ada error encoder, coba Mode "
            "Cepat atau ubah \u201cPrioritas encoder\u201d ke CPU (libx264)."));
    if (!failure.details.isEmpty())
        box.setDetailedText(failure.details);
    box.exec();
}

ExistingOutputChoice ask_existing_output(QWidget *parent, const QString &path, const QString &free_path)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("File sudah ada"),
                    QStringLiteral("File sudah ada: %1").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::Save | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Timpa file itu, atau simpan hasil dengan nama lain?"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Timpa"));
    box.button(QMessageBox::Save)->setText(QStringLiteral("Simpan sebagai %1").arg(QFileInfo(free_path).fileName()));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Batal"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return ExistingOutputChoice::Replace;
    case QMessageBox::Save: return ExistingOutputChoice::SaveAsFree;
    default: return ExistingOutputChoice::Cancel;
    }
}

std::optional<SettledOutput> settle_existing_output(const QString &path, const ExistingOutputAsker &ask)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return SettledOutput{path, false};
    const QString free_path = unique_output_path(path);
    switch (ask(path, free_path)) {
    case ExistingOutputChoice::Replace: return SettledOutput{path, true};
    case ExistingOutputChoice::SaveAsFree: return SettledOutput{free_path, false};
    case ExistingOutputChoice::Cancel: break;
    }
    return std::nullopt;
}

OutputPathDialog::OutputPathDialog(QWidget *parent, const QString &title, const QString &default_dir,
                                   const QString &default_name, const QString &hint)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(480);
    resize(520, 220);
    apply_window_icon(this);
    choose_folder = [this](const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(this, caption, start);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    if (!hint.isEmpty()) {
        auto *hint_label = new QLabel(hint, this);
        hint_label->setWordWrap(true);
        hint_label->setStyleSheet(QStringLiteral("color: #57534e;"));
        layout->addWidget(hint_label);
    }

    layout->addWidget(new QLabel(QStringLiteral("Folder output"), this));
    auto *dir_row = new QHBoxLayout;
    edit_dir = new QLineEdit(default_dir, this);
    edit_dir->setPlaceholderText(QStringLiteral("Pilih folder…"));
    dir_row->addWidget(edit_dir, 1);
    btn_pick = new QPushButton(QStringLiteral("Pilih…"), this);
    btn_pick->setObjectName(QStringLiteral("exportSideButton"));
    btn_pick->setFixedWidth(80);
    dir_row->addWidget(btn_pick);
    layout->addLayout(dir_row);

    layout->addWidget(new QLabel(QStringLiteral("Nama file"), this));
    edit_name = new QLineEdit(default_name.isEmpty() ? QStringLiteral("output.mp4") : default_name, this);
    layout->addWidget(edit_name);

    auto *button_row = new QHBoxLayout;
    button_row->addStretch(1);
    btn_cancel = new QPushButton(QStringLiteral("Batal"), this);
    btn_cancel->setObjectName(QStringLiteral("dialogCancelButton"));
    button_row->addWidget(btn_cancel);
    btn_queue = new QPushButton(QStringLiteral("Tambah ke Antrian"), this);
    btn_queue->setObjectName(QStringLiteral("dialogQueueButton"));
    button_row->addWidget(btn_queue);
    btn_start = new QPushButton(QStringLiteral("MULAI"), this);
    btn_start->setObjectName(QStringLiteral("dialogPrimaryButton"));
    btn_start->setDefault(true);
    button_row->addWidget(btn_start);
    button_row->addStretch(1);
    layout->addLayout(button_row);

    connect(btn_pick, &QPushButton::clicked, this, [this] {
        const QString current = edit_dir->text().trimmed();
        const QString start = current.isEmpty() ? QDir::homePath() : current;
        const QString chosen = choose_folder ? choose_folder(QStringLiteral("Pilih folder output"), start) : QString();
        if (!chosen.isEmpty())
            edit_dir->setText(chosen);
    });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_start, &QPushButton::clicked, this, [this] {
        _queued = false;
        _accept_checked();
    });
    connect(btn_queue, &QPushButton::clicked, this, [this] {
        _queued = true;
        _accept_checked();
    });
}

QString OutputPathDialog::output_dir() const
{
    const QString dir = split_typed_output_name(edit_name->text(), edit_dir->text()).folder;
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        throw UserError(QStringLiteral("Folder output tidak valid. Pilih folder yang ada."));
    return dir;
}

QString OutputPathDialog::output_name() const
{
    QString name = split_typed_output_name(edit_name->text(), edit_dir->text()).name;
    if (name.isEmpty())
        throw UserError(QStringLiteral("Nama file tidak boleh kosong."));
    return with_mp4_suffix(name);
}

QString OutputPathDialog::output_path() const
{
    return QDir(output_dir()).filePath(output_name());
}

void OutputPathDialog::_accept_checked()
{
    try {
        const TypedOutputLocation typed = split_typed_output_name(edit_name->text(), edit_dir->text());
        if (typed.name != edit_name->text().trimmed()) {
            edit_dir->setText(typed.folder);
            edit_name->setText(typed.name);
        }
        output_dir();
        output_name();
    } catch (const UserError &error) {
        QMessageBox::warning(this, QStringLiteral("Validasi"), error.text());
        return;
    }
    accept();
}
