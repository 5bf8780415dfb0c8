/*
 * Shows a modal export form around a settings panel that belongs to another widget. The
 * constructor moves the panel into the dialog, prepares it for a join or a loop and builds the
 * buttons; run() blocks in exec() and turns the result code into a Choice. Both accepting buttons
 * pass through _try_close, where the may_close check can keep the dialog open. The panel goes back
 * to its owner at the end of run(), or in the destructor when run() was never called.
 */
#include "ui/window/export_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/pages/export_page.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/branding.h"
#include "ui/widgets/page_parts.h"
#include "ui/widgets/window_metrics.h"

namespace {

// The dialog's result when "Tambah ke Antrian" closed it.
constexpr int QUEUE_RESULT = QDialog::Accepted + 1;

} // namespace

ExportDialog::ExportDialog(TabExport *panel, bool loop, QWidget *parent)
    : QDialog(parent), _panel(panel), _panel_owner(parent)
{
    apply_window_icon(this);
    setWindowTitle(app_suffix(loop ? QStringLiteral("Export Loop") : QStringLiteral("Export")));
    _size = loop ? clamp_window_to_available(680, 400, 500, 300) : clamp_window_to_available(760, 520, 540, 460);
    setMinimumSize(_size);
    resize(_size);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    // setParent() hides a widget, so the panel needs the show() that follows.
    _panel->setParent(this);
    _panel->show();
    layout->addWidget(_panel, 1);
    _panel->prepare_for_export_modal(loop);

    const QFont button_font(QStringLiteral("Segoe UI"), 11, QFont::Normal);
    auto *btn_cancel = new QPushButton(QStringLiteral("Batal"), this);
    btn_cancel->setObjectName(QStringLiteral("dialogCancelButton"));
    btn_cancel->setMinimumSize(108, 30);
    auto *btn_go = new QPushButton(QStringLiteral("MULAI"), this);
    btn_go->setObjectName(QStringLiteral("dialogPrimaryButton"));
    btn_go->setMinimumSize(120, 30);
    btn_go->setCursor(Qt::PointingHandCursor);
    btn_go->setDefault(true);
    for (QPushButton *button : {btn_cancel, btn_go}) {
        button->setFont(button_font);
        button->setMaximumHeight(34);
    }
    auto *btn_queue = new QPushButton(QStringLiteral("Tambah ke Antrian"), this);
    btn_queue->setObjectName(QStringLiteral("dialogQueueButton"));
    btn_queue->setMinimumSize(150, 30);
    btn_queue->setFont(button_font);
    btn_queue->setMaximumHeight(34);
    // Cancelling goes straight to reject(), so may_close is not asked.
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_go, &QPushButton::clicked, this, [this] { _try_close(Choice::Start); });
    connect(btn_queue, &QPushButton::clicked, this, [this] { _try_close(Choice::Queue); });

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: #e4e4e7; border: none; max-height: 1px;"));
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(btn_cancel);
    buttons->addWidget(btn_queue);
    buttons->addWidget(btn_go);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    apply_drop_shadow(btn_go, 24, 8, 100);
    apply_drop_shadow(btn_cancel, 18, 6, 85);

    layout->activate();
    adjustSize();
    resize(size().expandedTo(_size));
    // At 1024 x 600 the clamped size left a box in which only "Otomatis" showed and Preset and
    // Custom scrolled out of sight: fitted again whenever a choice opens more rows.
    connect(_panel, &TabExport::duration_rows_changed, this,
            [this] { QTimer::singleShot(0, this, [this] { _fit_height(); }); });
    _center_on_parent();
    // Measured on screen only: before the dialog is shown its box has no height of its own yet.
    QTimer::singleShot(0, this, [this] { _fit_height(); });
}

ExportDialog::~ExportDialog()
{
    // Has to happen before the QDialog destructor, which deletes child widgets: a panel still
    // parented here would be deleted with the dialog.
    _give_panel_back();
}

ExportDialog::Choice ExportDialog::run()
{
    const int result = exec();
    _give_panel_back();
    if (result == QUEUE_RESULT)
        return Choice::Queue;
    // Batal, Escape and the title bar's close button end in QDialog::Rejected and so count as
    // Cancelled.
    return result == QDialog::Accepted ? Choice::Start : Choice::Cancelled;
}

void ExportDialog::_give_panel_back()
{
    // Makes a second call harmless: after run() the panel already has its old parent, so the
    // destructor's call stops here and does not disturb it.
    if (!_panel || _panel->parentWidget() != this)
        return;
    _panel->set_duration_section_visible(true);
    _panel->reset_after_export_modal();
    layout()->removeWidget(_panel);
    _panel->setParent(_panel_owner);
    _panel->hide();
}

void ExportDialog::_try_close(Choice choice)
{
    if (may_close && !may_close(choice))
        return;
    // Start ends exec() with 1 and Queue with 2, which is how run() tells them apart.
    done(choice == Choice::Queue ? QUEUE_RESULT : int(QDialog::Accepted));
}

void ExportDialog::_fit_height()
{
    layout()->invalidate();
    layout()->activate();
    // The panel reports how many pixels its duration rows lack. A dialog 520 high with 90 missing
    // asks for 610, which the clamp may lower.
    const int wanted = height() + _panel->duration_height_missing();
    const QSize fitted = clamp_window_to_available(_size.width(), wanted, _size.width(), _size.height(), 0.05, 0.0);
    // The dialog only grows here: closing rows again leaves it as tall as it was.
    if (fitted.height() <= height())
        return;
    resize(width(), fitted.height());
    _center_on_parent();
}

void ExportDialog::_center_on_parent()
{
    const QWidget *owner = parentWidget();
    // Without a parent the rectangle stays empty and the dialog keeps its position.
    const QRect frame = owner ? owner->frameGeometry() : QRect();
    if (frame.isEmpty())
        return;
    QRect mine = frameGeometry();
    mine.moveCenter(frame.center());
    // A dialog as tall as the work area, over a window that is not, must not start above it.
    if (const QScreen *screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1023, a
        // dialog 760 wide at 300 moves to 1024 - 760 = 264. The outer max comes last, so a dialog
        // wider than the area starts at its left edge.
        mine.moveLeft(std::max(area.left(), std::min(mine.left(), area.right() + 1 - mine.width())));
        mine.moveTop(std::max(area.top(), std::min(mine.top(), area.bottom() + 1 - mine.height())));
    }
    move(mine.topLeft());
}
