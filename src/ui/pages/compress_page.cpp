/*
 * Lets the user compress one video: pick it, choose a mode, see what size to expect, start, and
 * watch the run and its result. A picked path is probed in the background; once accepted, trial
 * encodes measure the modes one at a time, and their figures replace the quick estimates. Starting
 * checks the measured size for growth, asks for the output and then emits a request or a queue
 * signal, since the page does not encode the output itself. The on_job_* calls report back and
 * flip _compress_running, which blocks new picks and trials. Generation counters make background
 * answers for an earlier state harmless, so they must be raised whenever that state is replaced.
 */
#include "ui/pages/compress_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/plans/compress_trial.h"
#include "core/plans/conversion_jobs.h"
#include "core/media/encoder_detector.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/file_filters.h"
#include "core/base/filename_safe.h"
#include "core/base/user_error.h"
#include "ui/dialogs/congrats.h"
#include "ui/dialogs/conversion_output.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/bg_work.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/widgets/page_parts.h"
#include "ui/widgets/reveal_file.h"

namespace {

// Placeholder for a figure that is not known: info rows and size cards start with it, and an empty
// estimate or a zero dimension falls back to it.
const QString NO_VALUE = QStringLiteral("\u2014");
// Display text only. The state behind it is an empty _output_dir, which _start turns into the
// input's own folder, so the label and the member have to change together.
const QString SAME_AS_INPUT = QStringLiteral("(sama dengan file input)");
// What ffprobe reads decides whether a file is a usable video; the filter only helps to find one.
const QString VIDEO_FILTER = QStringLiteral(
    "Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.wmv *.mpeg *.mpg *.ts *.mts *.m2ts *.flv *.3gp);;Semua (*.*)");
// The drop zone's idle wording, kept as constants because _refuse_input puts it back after a
// chosen file's name has replaced it.
const QString DROP_TEXT = QStringLiteral("Drag & drop video ke sini, atau klik untuk pilih file");
const QString DROP_HINT = QStringLiteral("MP4, MKV, MOV, AVI, WEBM");
const QString NOTE_RUNNING =
    QStringLiteral("\u23F3 Kompres sedang berjalan \u2014 pilih video lain setelah selesai.");

// The colours of one mode card. The border colour is used only while the card is active; an idle
// card gets a fixed grey border instead.
struct CardColours {
    QString border;
    QString bg_active;
    QString bg_idle;
};

// Picks the palette by profile key: blue for "high", green for "small". Any other key gets the
// violet one, so a new profile still has a usable look without a change here.
CardColours card_colours(const QString &key)
{
    if (key == QLatin1String("high"))
        return {QStringLiteral("#1d4ed8"), QStringLiteral("#bfdbfe"), QStringLiteral("#dbeafe")};
    if (key == QLatin1String("small"))
        return {QStringLiteral("#065f46"), QStringLiteral("#a7f3d0"), QStringLiteral("#d1fae5")};
    return {QStringLiteral("#7c3aed"), QStringLiteral("#ddd6fe"), QStringLiteral("#ede9fe")};
}

// The cards' "QFrame { … }" styles reach every label inside them (a QLabel is a QFrame);
// a label's own sheet wins, so it keeps the card's border off the text.
const QString PLAIN_LABEL = QStringLiteral("background: transparent; border: none;");

} // namespace

// Asks what to do when the result is expected to outgrow the source. Escape and closing the box
// count as keeping the original, and the default button is the small mode or, when that is not
// offered, keeping the original, so the growing compression has to be picked on purpose.
GrowthChoice ask_about_growth(QWidget *parent, const QString &text, bool offer_small)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Hasil Lebih Besar"), text, QMessageBox::NoButton, parent);
    QPushButton *small = nullptr;
    if (offer_small)
        small = box.addButton(QStringLiteral("\U0001F4E6  Pakai Small Size"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(QStringLiteral("Simpan File Asli"), QMessageBox::RejectRole);
    QPushButton *anyway = box.addButton(QStringLiteral("Tetap Kompres"), QMessageBox::DestructiveRole);
    box.setDefaultButton(small ? small : keep);
    box.setEscapeButton(keep);
    box.exec();
    // The null test matters: without the small button, a null clickedButton() would compare equal
    // to it and be taken for a choice of the small mode.
    if (small && box.clickedButton() == small)
        return GrowthChoice::UseSmall;
    if (box.clickedButton() == anyway)
        return GrowthChoice::CompressAnyway;
    // Reached by the keep button and by anything not recognised above, so an unclear answer starts
    // nothing.
    return GrowthChoice::KeepOriginal;
}

// ---- mode card ---------------------------------------------------------------------------------

ModeCard::ModeCard(const CompressProfile &profile, QWidget *parent) : QFrame(parent), _key(profile.key)
{
    setCursor(Qt::PointingHandCursor);
    // A choice of the page like any button: reached with Tab, taken with Space or Enter.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(82);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    lbl_emoji = new QLabel(profile.emoji, this);
    lbl_emoji->setFixedWidth(24);
    lbl_emoji->setStyleSheet(PLAIN_LABEL);
    lbl_label = new QLabel(profile.label, this);
    lbl_label->setObjectName(QStringLiteral("compressModeLabel"));
    lbl_label->setStyleSheet(PLAIN_LABEL);
    // On the title row, so the card keeps its height with the estimate added.
    lbl_estimate = new QLabel(this);
    lbl_estimate->setObjectName(QStringLiteral("compressModeEstimate"));
    lbl_estimate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_estimate->setStyleSheet(PLAIN_LABEL + QStringLiteral(" font-weight: 700; color: #334155;"));
    top->addWidget(lbl_emoji);
    top->addWidget(lbl_label, 1);
    top->addWidget(lbl_estimate);
    layout->addLayout(top);

    lbl_desc = new QLabel(profile.description, this);
    lbl_desc->setObjectName(QStringLiteral("compressModeDesc"));
    lbl_desc->setWordWrap(true);
    lbl_desc->setStyleSheet(PLAIN_LABEL);
    layout->addWidget(lbl_desc);

    // The number is turned into a string first because the arg() overload that fills several
    // places in one pass takes strings only.
    lbl_spec = new QLabel(QStringLiteral("CRF %1 \u00B7 %2 \u00B7 audio %3")
                              .arg(QString::number(profile.crf), profile.preset, profile.audio_bitrate),
                          this);
    lbl_spec->setObjectName(QStringLiteral("compressModeSpec"));
    lbl_spec->setStyleSheet(PLAIN_LABEL);
    layout->addWidget(lbl_spec);

    // Starts idle; the page marks one card active through _select_profile once the cards exist.
    set_active(false);
}

// Replaces the card's whole style sheet. For "small", active gives background #a7f3d0 with a 2px
// #065f46 border, idle gives #d1fae5 with the grey 1.5px border.
void ModeCard::set_active(bool active)
{
    _active = active;
    const CardColours c = card_colours(_key);
    if (active)
        setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 2px solid %2; border-radius: 10px; }")
                          .arg(c.bg_active, c.border));
    else
        setStyleSheet(
            QStringLiteral("QFrame { background-color: %1; border: 1.5px solid #d4d4d8; border-radius: 10px; }")
                .arg(c.bg_idle));
}

// Only announces the key. The card does not mark itself active; the page does that for the whole
// set of cards, so two cards cannot both stay highlighted after a click.
void ModeCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit selected(_key);
    QFrame::mousePressEvent(event);
}

// Keyboard counterpart of the click. A handled key returns without reaching the base class, which
// would ignore the event and let it travel on to the parent widget.
void ModeCard::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric pad arrives with KeypadModifier set, so that flag is masked out. With
    // Ctrl, Shift or Alt held the key is not taken as a choice.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit selected(_key);
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- info row ----------------------------------------------------------------------------------

InfoRow::InfoRow(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    lbl_label = new QLabel(label, this);
    lbl_label->setObjectName(QStringLiteral("compressInfoLabel"));
    // A fixed caption width lines up the values of the rows stacked in the info card.
    lbl_label->setFixedWidth(110);
    lbl_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_value = new QLabel(NO_VALUE, this);
    lbl_value->setObjectName(QStringLiteral("compressInfoValue"));
    layout->addWidget(lbl_label);
    layout->addWidget(lbl_value, 1);
}

void InfoRow::set_value(const QString &text)
{
    lbl_value->setText(text);
}

QString InfoRow::value() const
{
    return lbl_value->text();
}

// ---- page --------------------------------------------------------------------------------------

TabCompress::TabCompress(QWidget *parent) : ConversionPage(parent)
{
    // Dialogs, chime and encoder lookup go through these function members, so whoever owns the
    // page can replace them; the defaults set here run the real ones.
    run_output_dialog = [](OutputPathDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    choose_existing_output = [this](const QString &path, const QString &free_path) {
        return ask_existing_output(window(), path, free_path);
    };
    choose_folder = [this](const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    play_chime = [] { play_congrats_chime(); };
    ask_growth = [this](const QString &text, bool offer_small) { return ask_about_growth(window(), text, offer_small); };
    encoder_status = [] { return default_encoder_status(); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(8);

    scroll_area = new QScrollArea(this);
    scroll_area->setObjectName(QStringLiteral("compressScrollArea"));
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Creates the drop zone, the cards, the checkbox and the other scrolled widgets. It has to run
    // before the connections below, which use those pointers.
    scroll_area->setWidget(_build_scroll_content());
    outer->addWidget(scroll_area, 1);

    // The buttons sit outside the scroll area, so they stay in view however far the content is
    // scrolled. Start and cancel share one place: on_job_started and on_job_finished show one and
    // hide the other.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _btn_change = new QPushButton(QStringLiteral("\U0001F4C2  Ganti Video"), this);
    _btn_change->setObjectName(QStringLiteral("compressBtnSecondary"));
    _btn_change->hide();
    _btn_compress = new QPushButton(QStringLiteral("\U0001F4E6  Mulai Kompres"), this);
    _btn_compress->setObjectName(QStringLiteral("compressBtnPrimary"));
    _btn_compress->setEnabled(false);
    _btn_cancel = new QPushButton(QStringLiteral("\u274C  Batalkan"), this);
    _btn_cancel->setObjectName(QStringLiteral("compressBtnCancel"));
    _btn_cancel->hide();
    buttons->addStretch(1);
    buttons->addWidget(_btn_change);
    buttons->addWidget(_btn_compress);
    buttons->addWidget(_btn_cancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    elapsed_timer = new QTimer(this);
    // The label shows whole seconds; ticking twice as often keeps a slightly late tick from
    // skipping one.
    elapsed_timer->setInterval(500);
    connect(elapsed_timer, &QTimer::timeout, this, &TabCompress::_tick_elapsed);

    connect(drop_zone, &MediaDropZone::file_dropped, this, &TabCompress::_on_file_selected);
    // A click during a run would open a chooser whose answer is refused anyway.
    drop_zone->installEventFilter(this);
    for (ModeCard *card : mode_cards)
        connect(card, &ModeCard::selected, this, &TabCompress::_select_profile);
    // The checkbox can change the scale filter and with it the trial keys, so figures are looked
    // up again and missing ones measured. A trial already running is left alone: its result is
    // stored under the key it was started with and is found again if the box is switched back.
    connect(chk_keep_res, &QCheckBox::toggled, this, [this] {
        _update_estimate();
        _measure_next();
    });
    connect(btn_pick_dir, &QPushButton::clicked, this, &TabCompress::_pick_output_dir);
    connect(_btn_folder, &QPushButton::clicked, this, &TabCompress::_open_output_folder);
    // As the drop zone's hint promises: another file is chosen; a closed chooser keeps this one.
    connect(_btn_change, &QPushButton::clicked, drop_zone, &MediaDropZone::choose);
    connect(_btn_compress, &QPushButton::clicked, this, &TabCompress::_start);
    // Signal to signal: the page only passes the wish on and stays in its running state until
    // on_job_finished arrives.
    connect(_btn_cancel, &QPushButton::clicked, this, &TabCompress::request_cancel);

    // Comes last because it touches the cards and the estimate row. No video is loaded yet, so the
    // trial it asks for does not start.
    _select_profile(DEFAULT_PROFILE_KEY);
}

TabCompress::~TabCompress()
{
    // A trial still running is stopped rather than left to encode for nobody.
    _stop_trials();
}

QWidget *TabCompress::_build_scroll_content()
{
    // Created without a parent because QScrollArea::setWidget takes ownership of it in the
    // constructor.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);

    MediaDropZoneLook look;
    look.object_name = QStringLiteral("compressDropZone");
    look.symbol = QStringLiteral("\U0001F4F9");
    look.text = DROP_TEXT;
    look.text_object_name = QStringLiteral("compressDropText");
    look.hint = DROP_HINT;
    look.hint_object_name = QStringLiteral("compressDropHint");
    look.highlight_style = QStringLiteral(
        "QFrame#compressDropZone { background-color: #ede9fe; border: 2px dashed #7c3aed; border-radius: 10px; }");
    look.chooser_title = QStringLiteral("Pilih Video");
    look.chooser_filter = VIDEO_FILTER;
    drop_zone = new MediaDropZone(look, content);
    layout->addWidget(drop_zone);

    lbl_drop_note = new QLabel(content);
    lbl_drop_note->setObjectName(QStringLiteral("compressDropNote"));
    lbl_drop_note->setWordWrap(true);
    lbl_drop_note->setStyleSheet(QStringLiteral("color: #b45309; font-weight: 600; background: transparent;"));
    lbl_drop_note->hide();
    layout->addWidget(lbl_drop_note);

    info_card = new QFrame(content);
    info_card->setObjectName(QStringLiteral("compressInfoCard"));
    auto *info_layout = new QVBoxLayout(info_card);
    info_layout->setContentsMargins(10, 8, 10, 8);
    info_layout->setSpacing(4);
    auto *info_title = new QLabel(QStringLiteral("Info Video"), info_card);
    info_title->setObjectName(QStringLiteral("compressSectionTitle"));
    info_layout->addWidget(info_title);
    row_name = new InfoRow(QStringLiteral("Nama file"), info_card);
    row_size = new InfoRow(QStringLiteral("Ukuran asli"), info_card);
    row_resolution = new InfoRow(QStringLiteral("Resolusi"), info_card);
    row_duration = new InfoRow(QStringLiteral("Durasi"), info_card);
    row_estimate = new InfoRow(QStringLiteral("Estimasi hasil"), info_card);
    for (InfoRow *row : {row_name, row_size, row_resolution, row_duration, row_estimate})
        info_layout->addWidget(row);
    info_card->hide();
    layout->addWidget(info_card);

    auto *mode_title = new QLabel(QStringLiteral("Pilih Mode Kompres"), content);
    mode_title->setObjectName(QStringLiteral("compressSectionTitle"));
    layout->addWidget(mode_title);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(8);
    // Cards appear in the order of PROFILES. The profile key ties a card to _selected_profile and
    // to the signals the page emits.
    for (const CompressProfile &profile : PROFILES) {
        auto *card = new ModeCard(profile, content);
        mode_cards.insert(profile.key, card);
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);

    chk_keep_res = new QCheckBox(QStringLiteral("Pertahankan resolusi asli"), content);
    chk_keep_res->setObjectName(QStringLiteral("compressCheckbox"));
    // Checked before the constructor connects toggled, so setting the initial state triggers
    // neither an estimate nor a trial.
    chk_keep_res->setChecked(true);
    chk_keep_res->setToolTip(QStringLiteral("Aktif: resolusi tidak diubah.\n"
                                            "Nonaktif: video > 1080p diturunkan ke 1080p;\n"
                                            "          mode Small Size > 720p diturunkan ke 720p."));
    layout->addWidget(chk_keep_res);

    output_card = new QFrame(content);
    output_card->setObjectName(QStringLiteral("compressInfoCard"));
    auto *output_layout = new QHBoxLayout(output_card);
    output_layout->setContentsMargins(10, 6, 10, 6);
    output_layout->setSpacing(8);
    auto *output_caption = new QLabel(QStringLiteral("Folder output:"), output_card);
    output_caption->setObjectName(QStringLiteral("compressInfoLabel"));
    output_caption->setFixedWidth(90);
    lbl_output_dir = new QLabel(SAME_AS_INPUT, output_card);
    lbl_output_dir->setObjectName(QStringLiteral("compressInfoValue"));
    lbl_output_dir->setWordWrap(true);
    btn_pick_dir = new QPushButton(QStringLiteral("Pilih\u2026"), output_card);
    btn_pick_dir->setObjectName(QStringLiteral("exportSideButton"));
    btn_pick_dir->setFixedWidth(72);
    output_layout->addWidget(output_caption);
    output_layout->addWidget(lbl_output_dir, 1);
    output_layout->addWidget(btn_pick_dir);
    layout->addWidget(output_card);

    // Shown by on_job_started and left visible after the end, so the final status can be read;
    // choosing another file hides it.
    progress_card = new QFrame(content);
    progress_card->setObjectName(QStringLiteral("compressProgressCard"));
    auto *progress_layout = new QVBoxLayout(progress_card);
    progress_layout->setContentsMargins(12, 10, 12, 10);
    progress_layout->setSpacing(6);
    auto *progress_top = new QHBoxLayout;
    lbl_status = new QLabel(QStringLiteral("Menyiapkan\u2026"), progress_card);
    lbl_status->setObjectName(QStringLiteral("compressProgStatus"));
    lbl_elapsed = new QLabel(QStringLiteral("00:00"), progress_card);
    lbl_elapsed->setObjectName(QStringLiteral("compressProgElapsed"));
    lbl_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress_top->addWidget(lbl_status, 1);
    progress_top->addWidget(lbl_elapsed);
    progress_layout->addLayout(progress_top);
    progress_bar = new QProgressBar(progress_card);
    progress_bar->setObjectName(QStringLiteral("compressProgressBar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setFixedHeight(18);
    progress_layout->addWidget(progress_bar);
    lbl_pct = new QLabel(QStringLiteral("0%"), progress_card);
    lbl_pct->setObjectName(QStringLiteral("compressProgPct"));
    lbl_pct->setAlignment(Qt::AlignCenter);
    progress_layout->addWidget(lbl_pct);
    progress_card->hide();
    layout->addWidget(progress_card);

    result_card = new QFrame(content);
    result_card->setObjectName(QStringLiteral("compressResultCard"));
    auto *result_layout = new QVBoxLayout(result_card);
    result_layout->setContentsMargins(12, 10, 12, 10);
    result_layout->setSpacing(6);
    auto *result_title = new QLabel(QStringLiteral("Hasil Kompres"), result_card);
    result_title->setObjectName(QStringLiteral("compressSectionTitle"));
    result_layout->addWidget(result_title);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(12);
    // The helper hands back the inner label through the last argument; on_job_finished writes the
    // sizes into lbl_before and lbl_after.
    sizes->addWidget(_build_size_card(QStringLiteral("Sebelum"), QStringLiteral("#fee2e2"), QStringLiteral("#dc2626"),
                                      &lbl_before),
                     1);
    sizes->addWidget(_build_size_card(QStringLiteral("Sesudah"), QStringLiteral("#dcfce7"), QStringLiteral("#16a34a"),
                                      &lbl_after),
                     1);
    result_layout->addLayout(sizes);
    lbl_saving = new QLabel(result_card);
    lbl_saving->setObjectName(QStringLiteral("compressSaving"));
    lbl_saving->setAlignment(Qt::AlignCenter);
    result_layout->addWidget(lbl_saving);
    result_location = new OutputLocationView(result_card);
    result_layout->addWidget(result_location);
    _btn_folder = new QPushButton(QStringLiteral("\U0001F4C2  Cek Folder"), result_card);
    _btn_folder->setObjectName(QStringLiteral("compressBtnOpenFolder"));
    _btn_folder->setCursor(Qt::PointingHandCursor);
    _btn_folder->hide();
    result_layout->addWidget(_btn_folder, 0, Qt::AlignHCenter);
    result_card->hide();
    layout->addWidget(result_card);

    confetti = new ConfettiBurstWidget(content);
    confetti->hide();
    layout->addWidget(confetti);
    layout->addStretch(1);
    return content;
}

// Builds one "before" or "after" tile and stores its size label in *size_label, which must not be
// null. The title also ends the label's object name, for example "resultSize_Sebelum".
QFrame *TabCompress::_build_size_card(const QString &title, const QString &background, const QString &accent,
                                      QLabel **size_label)
{
    // No parent is given here; the tile gets one when the layout it is added to is attached to the
    // result card.
    auto *card = new QFrame;
    card->setStyleSheet(
        QStringLiteral("QFrame { background-color: %1; border: 1.5px solid %2; border-radius: 8px; padding: 4px; }")
            .arg(background, accent));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    auto *lbl_title = new QLabel(title, card);
    lbl_title->setAlignment(Qt::AlignCenter);
    lbl_title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700; font-size: 9pt; background: transparent; border: none;").arg(accent));
    auto *lbl_size = new QLabel(NO_VALUE, card);
    lbl_size->setObjectName(QStringLiteral("resultSize_") + title);
    lbl_size->setAlignment(Qt::AlignCenter);
    lbl_size->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 800; font-size: 13pt; background: transparent; border: none;").arg(accent));
    layout->addWidget(lbl_title);
    layout->addWidget(lbl_size);
    *size_label = lbl_size;
    return card;
}

bool TabCompress::keep_resolution() const
{
    return chk_keep_res->isChecked();
}

// Watches the drop zone during a run. A left click or a choosing key is answered with a note and
// swallowed; other events, and all events outside a run, pass through. Dropped files are not
// caught here, because _on_file_selected refuses them itself.
bool TabCompress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == drop_zone && _compress_running) {
        // The keys that choose a file are refused like the click while a compression runs.
        const bool click = event->type() == QEvent::MouseButtonPress
                           && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        // The event type is tested before the cast, since only a KeyPress event may be read as a
        // QKeyEvent.
        bool choose_key = false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            choose_key = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (click || choose_key) {
            _show_note(NOTE_RUNNING);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The single way to say or clear a message: an empty text hides the label so that it takes no
// room. There is one label, so a new note replaces the one before.
void TabCompress::_show_note(const QString &text)
{
    lbl_drop_note->setText(text);
    lbl_drop_note->setVisible(!text.isEmpty());
}

// Takes a new input. The refusals come first and change nothing but the note, so the video in use
// survives them. The fallback is saved only when the current video has been read: with A accepted,
// picking B and then C before B is read still leaves A as the video to return to.
void TabCompress::_on_file_selected(const QString &path)
{
    const QFileInfo info(path);
    // The result card compares the input's size with the output's: a new input during a run
    // would be measured against another file's result.
    if (_compress_running) {
        _show_note(NOTE_RUNNING);
        return;
    }
    if (!info.exists()) {
        _show_note(QStringLiteral("\u26A0\uFE0F File tidak ditemukan: ") + info.fileName());
        return;
    }
    // Any file is read: ffprobe, not the name, tells whether it is a video (a .ts recording is one).
    if (!info.isFile()) {
        _show_note(QStringLiteral("\u26A0\uFE0F Bukan file video: ") + info.fileName());
        return;
    }
    _show_note(QString());

    // The video in use stays available until the new file has been read and accepted.
    if (!_input_path.isEmpty() && _video_w > 0 && !_reading)
        _accepted = AcceptedVideo{_input_path, _video_w, _video_h, _duration, _has_audio, _output_dir, _source};
    // Trial keys name a profile and a scale filter but no file. The running trial must be disowned
    // and the map emptied here, or the old video's sizes would be shown for the new one.
    _stop_trials();
    _measured.clear();
    // An empty source path keeps trials and the growth check off until the new file has been read.
    _source = VideoItem();
    _input_path = path;
    // A chosen output folder belongs to the video it was chosen for; the next one starts again
    // from its own folder.
    _output_dir.clear();
    lbl_output_dir->setText(SAME_AS_INPUT);
    result_card->hide();
    progress_card->hide();
    confetti->hide();
    _btn_folder->hide();
    _output_path_done.clear();

    // Zero means "not read yet". The width is also what tells a later pick whether this video is
    // worth keeping as the fallback.
    _video_w = 0;
    _video_h = 0;
    _duration = 0.0;
    row_resolution->set_value(NO_VALUE);
    row_duration->set_value(NO_VALUE);

    _update_info_card();
    // This lasts only when no ffprobe path is set; otherwise _read_video disables the button again
    // until the file is accepted.
    _btn_compress->setEnabled(true);
    _btn_change->show();
    drop_zone->lbl_text->setText(QStringLiteral("\u2705  ") + info.fileName());
    drop_zone->lbl_hint->setText(QStringLiteral("Klik 'Ganti Video' untuk pilih file lain"));
    _read_video();
}

// Probes the current input off the GUI thread and ends in acceptance or in _refuse_input. The
// start button stays disabled meanwhile, so a file that is still unread cannot be started from it.
void TabCompress::_read_video()
{
    // Raised even when no probe follows, so an answer still on its way for an earlier file is
    // dropped. Picking A gives 1 and B gives 2; A's answer carries 1 and no longer matches.
    const quint64 generation = ++_probe_generation;
    // Without ffprobe the file is taken unread: the start stays possible, but resolution and
    // duration remain unknown and no size is measured.
    if (ffprobe_path.isEmpty()) {
        _reading = false;
        return;
    }
    _reading = true;
    _btn_compress->setEnabled(false);
    row_resolution->set_value(QStringLiteral("Membaca\u2026"));
    // Copied into locals for the background task, because the members may change on the GUI thread
    // while it runs.
    const QString ffprobe = ffprobe_path;
    const QString path = _input_path;
    // Only the newest answer may fill the page: the user may have chosen another file meanwhile.
    run_in_background(
        this, [ffprobe, path] { return build_video_item(ffprobe, path); },
        [this, generation](const VideoItem &item) {
            if (generation != _probe_generation)
                return;
            _reading = false;
            // A readable file can still be unusable as a source; that is reported as a UserError
            // whose text is shown to the user.
            try {
                validate_conversion_source(item);
            } catch (const UserError &refused) {
                _refuse_input(refused.text());
                return;
            }
            const auto [width, height] = resolution_size(item.resolution);
            // Set before set_video_info and _measure_next, which compare its path with the input
            // path to decide whether a trial belongs to this video.
            _source = item;
            set_video_info(width, height, item.duration, item.has_audio);
            // The new video is now the one in use, so the previous one is given up as a fallback.
            _accepted.reset();
            _btn_compress->setEnabled(!_compress_running);
            _measure_next();
        },
        [this, generation](const QString &error) {
            if (generation != _probe_generation)
                return;
            _reading = false;
            _refuse_input(QStringLiteral("Gagal membaca file: ") + error);
        });
}

// Ends a failed pick in one of two ways: back to the last accepted video if its file still exists,
// otherwise back to the empty page.
void TabCompress::_refuse_input(const QString &reason)
{
    // A bad pick does not throw away the good video chosen before it.
    if (_accepted && QFileInfo(_accepted->path).isFile()) {
        // A copy, since the reset on the next line destroys the stored value.
        const AcceptedVideo kept = *_accepted;
        _accepted.reset();
        _input_path = kept.path;
        _output_dir = kept.output_dir;
        lbl_output_dir->setText(kept.output_dir.isEmpty() ? SAME_AS_INPUT : kept.output_dir);
        _source = kept.source;
        _update_info_card();
        set_video_info(kept.width, kept.height, kept.duration, kept.has_audio);
        // The pick emptied the map of measured sizes, so the restored video is measured again from
        // the start.
        _measure_next();
        drop_zone->lbl_text->setText(QStringLiteral("\u2705  ") + QFileInfo(kept.path).fileName());
        drop_zone->lbl_hint->setText(QStringLiteral("Klik 'Ganti Video' untuk pilih file lain"));
        _btn_compress->setEnabled(!_compress_running);
        _btn_change->show();
        _show_note(QStringLiteral("\u26A0\uFE0F ") + reason + QStringLiteral("\nVideo sebelumnya tetap dipakai."));
        return;
    }
    // No earlier video, or its file is gone by now: the fields and the drop zone return to their
    // first state.
    _accepted.reset();
    _input_path.clear();
    _input_size = 0;
    _video_w = 0;
    _video_h = 0;
    _duration = 0.0;
    info_card->hide();
    _btn_compress->setEnabled(false);
    _btn_change->hide();
    drop_zone->lbl_text->setText(DROP_TEXT);
    drop_zone->lbl_hint->setText(DROP_HINT);
    // Runs after the size and dimensions are zeroed, so the refused file's figures do not stay on
    // the cards.
    _update_estimate();
    _show_note(QStringLiteral("\u26A0\uFE0F ") + reason);
}

// Fills the parts known without a probe. It also sets _input_size, which the estimates, the growth
// check and the final comparison use; if the file is missing, the card and the size stay as they
// were.
void TabCompress::_update_info_card()
{
    const QFileInfo info(_input_path);
    if (_input_path.isEmpty() || !info.exists())
        return;
    _input_size = info.size();
    row_name->set_value(info.fileName());
    row_size->set_value(format_size(_input_size));
    info_card->show();
    _update_estimate();
}

// Single entry for the probed facts, used for a fresh read, a restored video and a source read by
// the window. 1920 and 1080 show as "1920×1080"; a zero in either shows the dash.
void TabCompress::set_video_info(int width, int height, double duration, bool has_audio)
{
    _duration = duration;
    _has_audio = has_audio;
    _video_w = width;
    _video_h = height;
    row_resolution->set_value(width != 0 && height != 0 ? QStringLiteral("%1\u00D7%2").arg(width).arg(height)
                                                        : NO_VALUE);
    row_duration->set_value(format_seconds(duration));
    _update_estimate();
}

// Names a measurement by what affects the command. With the resolution kept, "small" gives
// "small|". Otherwise the filter follows the bar, and it depends on the video's dimensions, so
// those must be set before a key is made.
QString TabCompress::_trial_key(const QString &profile_key) const
{
    // Keeping the resolution and lowering it to a size the video already has make the same
    // command: one measurement serves both.
    const QString filter = chk_keep_res->isChecked()
                               ? QString()
                               : compress_engine_detail::_scale_filter(_video_w, _video_h, profile_key);
    return profile_key + QLatin1Char('|') + filter;
}

// Empty in three cases: the source is not the current input, the profile has not been measured, or
// its trial failed. Callers that need to tell the last two apart ask _measured.contains().
std::optional<double> TabCompress::measured_estimate(const QString &profile_key) const
{
    if (_source.path.isEmpty() || _source.path != _input_path)
        return std::nullopt;
    return _measured.value(_trial_key(profile_key));
}

// Rewrites the estimate on each card and in the info row from the current state. It starts
// nothing, so it can be called after any change to size, dimensions, profile or measurements.
void TabCompress::_update_estimate()
{
    const bool keep = chk_keep_res->isChecked();
    // A trial will answer for this video: the file-based figure shows meanwhile, marked.
    const bool trial_possible = !ffmpeg_path.isEmpty() && !_source.path.isEmpty() && _source.path == _input_path
                                && _input_size > 0;
    // Moves from weak to strong: no text if there is no quick estimate, the plain estimate if no
    // trial can help, the marked estimate while one is due, then the measured size. The row flag
    // selects the longer wording that fits the info row.
    const auto text_for = [&](const QString &key, bool row) {
        const QString quick =
            compress_estimate_text(_input_size, key, keep, _video_w, _video_h, _duration, _has_audio);
        if (quick.isEmpty())
            return quick;
        const QString trial_key = _trial_key(key);
        // A key that is present with an empty value is a failed trial. The quick figure then
        // stands without the "measuring" mark, as no better one is coming.
        if (!trial_possible || (_measured.contains(trial_key) && !_measured.value(trial_key)))
            return quick;
        if (!_measured.contains(trial_key))
            return quick + (row ? QStringLiteral(" (mengukur\u2026)") : QStringLiteral(" \u2026"));
        const double bytes = *_measured.value(trial_key);
        QString text = estimate_bytes_text(bytes);
        if (row && compress_would_grow(bytes, _input_size))
            text += QStringLiteral(" \u26A0\uFE0F lebih besar dari file asli");
        return text;
    };
    for (ModeCard *card : mode_cards)
        card->lbl_estimate->setText(text_for(card->key(), false));
    const QString text = text_for(_selected_profile, true);
    row_estimate->set_value(text.isEmpty() ? NO_VALUE : text);
}

// Starts at most one trial and returns. The completion handler calls it again, so the profiles are
// worked through one after another until each has an entry; calling it at other times is harmless,
// since it does nothing while a trial or a compression runs.
void TabCompress::_measure_next()
{
    if (!_measuring_key.isEmpty() || _compress_running || ffmpeg_path.isEmpty() || _source.path.isEmpty()
        || _source.path != _input_path)
        return;
    // The selected profile first: its figure is the one the start is checked against.
    QStringList order{_selected_profile};
    for (const CompressProfile &profile : PROFILES)
        if (profile.key != _selected_profile)
            order << profile.key;
    for (const QString &profile : qAsConst(order)) {
        // Failed trials have an entry too, so they are skipped here and not repeated in an endless
        // loop.
        const QString key = _trial_key(profile);
        if (_measured.contains(key))
            continue;
        _measuring_key = key;
        const quint64 generation = ++_trial_generation;
        // Shared by the page and the background task, so the flag lives as long as either needs
        // it. _stop_trials can set it and let go of its pointer while the encode is still winding
        // down.
        auto stop = std::make_shared<std::atomic_bool>(false);
        _trial_stop = stop;
        const QString ffmpeg = ffmpeg_path;
        const VideoItem source = _source;
        const bool keep = chk_keep_res->isChecked();
        const EncoderStatus status = encoder_status ? encoder_status() : default_encoder_status();
        // Takes the answer of a success and of a failure alike. The key is captured, so the size
        // is filed under the settings it was measured with, even if the user has changed them
        // since.
        const auto done = [this, generation, key](std::optional<double> bytes) {
            if (generation != _trial_generation)
                return;
            // Cleared before _measure_next below, which would otherwise take the finished trial
            // for a running one and stop the chain.
            _measuring_key.clear();
            _measured.insert(key, bytes);
            _update_estimate();
            _measure_next();
            // Resumes a start that was held back for this figure. The entry is already in the map,
            // so _start goes on to the growth check instead of waiting again.
            if (_start_waiting && key == _trial_key(_selected_profile)) {
                _start_waiting = false;
                _show_note(QString());
                _start();
            }
        };
        run_in_background(
            this,
            [=] {
                // Works on captured copies only and touches no page member, because it runs
                // outside the GUI thread. It polls the flag to learn that it should give up.
                return measure_compress_size(ffmpeg, source, profile, keep, status, [stop] { return stop->load(); });
            },
            done, [done](const QString &) { done(std::nullopt); });
        _update_estimate();
        return;
    }
}

// Ends the running trial from the page's point of view at once. The flag asks the encode to stop,
// the raised generation discards its late answer, and the cleared key lets a new trial begin
// without waiting for it.
void TabCompress::_stop_trials()
{
    if (_trial_stop)
        _trial_stop->store(true);
    _trial_stop.reset();
    ++_trial_generation;
    _measuring_key.clear();
    // A start waiting for the stopped trial would have nothing left to wake it, so the wait and
    // its note are dropped as well.
    if (_start_waiting) {
        _start_waiting = false;
        _show_note(QString());
    }
}

// Decides whether _start may go on. Without a measured size there is nothing to warn about, so an
// unmeasured or failed trial lets it through. It can change the selected profile, so callers must
// read _selected_profile afterwards.
bool TabCompress::_growth_allows_start()
{
    const std::optional<double> estimate = measured_estimate(_selected_profile);
    if (!estimate || !compress_would_grow(*estimate, _input_size))
        return true;
    const bool small_selected = _selected_profile == QLatin1String("small");
    const std::optional<double> small = small_selected ? estimate : measured_estimate(QStringLiteral("small"));
    // The small mode is offered unless it is already selected or is itself known to grow. If it
    // has not been measured it is still offered, as nothing speaks against it.
    const bool offer_small = !small_selected && !(small && compress_would_grow(*small, _input_size));
    switch (ask_growth(compress_growth_warning_text(*estimate, _input_size, _selected_profile, small), offer_small)) {
    case GrowthChoice::UseSmall:
        // Switches the page as a click on the card would, so the request emitted later carries
        // "small".
        _select_profile(QStringLiteral("small"));
        return true;
    case GrowthChoice::CompressAnyway:
        return true;
    case GrowthChoice::KeepOriginal:
        break;
    }
    _show_note(QStringLiteral("\u2139\uFE0F File asli dipertahankan \u2014 tidak ada yang dikompres."));
    return false;
}

// Makes one profile current and refreshes what depends on it. A trial running for another profile
// is not interrupted; the new choice is put first when the next one starts.
void TabCompress::_select_profile(const QString &key)
{
    _selected_profile = key;
    for (ModeCard *card : mode_cards)
        card->set_active(card->key() == key);
    _update_estimate();
    _measure_next();
}

void TabCompress::_pick_output_dir()
{
    QString start = _output_dir;
    // The chooser opens at the folder chosen before, or else beside the input.
    if (start.isEmpty() && !_input_path.isEmpty())
        start = QFileInfo(_input_path).absolutePath();
    const QString folder = choose_folder(QStringLiteral("Pilih Folder Output"), start);
    // An empty answer means the chooser was closed; the folder in use is kept.
    if (folder.isEmpty())
        return;
    _output_dir = folder;
    lbl_output_dir->setText(folder);
}

// Runs the checks and the output dialog, then emits a signal. It does not mark the page as
// running: that happens in on_job_started, so a cancelled dialog leaves nothing to undo.
void TabCompress::_start()
{
    if (_input_path.isEmpty() || _compress_running)
        return;
    // Checked against the measured size: while the selected profile is still being measured,
    // the start waits for it (seconds, longer for a large picture at "High Quality") instead
    // of going on unwarned. A second press does not wait.
    if (_start_waiting) {
        _start_waiting = false;
        _show_note(QString());
    } else if (!ffmpeg_path.isEmpty() && !_source.path.isEmpty() && _source.path == _input_path && _input_size > 0
               && !_measured.contains(_trial_key(_selected_profile))) {
        _start_waiting = true;
        _show_note(QStringLiteral("\u23F3 Mengukur perkiraan ukuran hasil\u2026 kompres dimulai setelahnya "
                                  "(klik lagi untuk mulai sekarang)."));
        // May start nothing if another profile's trial is running. When that one ends, the
        // selected profile is first in the order, and its answer resumes the start.
        _measure_next();
        return;
    }
    // Comes before the output dialog, so nobody picks a name for a file they then decide not to
    // make.
    if (!_growth_allows_start())
        return;
    const QFileInfo source(_input_path);
    const QString shown_dir = _output_dir.isEmpty() ? source.absolutePath() : _output_dir;
    // completeBaseName drops only the last suffix: "trip.day1.mov" becomes
    // "trip.day1_compressed.mp4".
    const QString shown_name = source.completeBaseName() + QStringLiteral("_compressed.mp4");
    const ConversionOutputAsk ask{QStringLiteral("Kompres \u2014 Output"),
                                  QStringLiteral("Ubah folder dan nama file hasil kompres, lalu klik MULAI."),
                                  QStringLiteral("Kompres"), QStringLiteral("_compressed_v2"), shown_dir, shown_name};
    // The callback stores the folder it is given, so another start with the same video suggests it
    // again.
    const std::optional<ConversionOutput> output =
        ask_conversion_output(this, _input_path, ask, run_output_dialog, choose_existing_output,
                              [this](const QString &folder, const QString &) {
                                  _output_dir = folder;
                                  lbl_output_dir->setText(folder);
                              });
    if (!output)
        return;
    // Both signals carry the same settings; the queue also needs to know whether the user agreed
    // to replace an existing file.
    if (output->queued)
        emit queue_compress(_input_path, output->path, _selected_profile, chk_keep_res->isChecked(),
                            output->replace_existing);
    else
        emit request_compress(_input_path, output->path, _selected_profile, chk_keep_res->isChecked());
}

void TabCompress::set_reading_source(bool reading)
{
    // Focus is handed over while the button is still enabled, because disabling a focused widget
    // makes Qt move the focus to a neighbour of its own choosing.
    if (reading)
        pass_focus(_btn_compress, drop_zone);
    _btn_compress->setEnabled(!reading);
}

// Shows facts from a read made elsewhere. It leaves _source alone, so it does not by itself make
// trials possible.
void TabCompress::on_source_read(const VideoItem &source)
{
    const auto [width, height] = resolution_size(source.resolution);
    set_video_info(width, height, source.duration, source.has_audio);
}

void TabCompress::show_queued(const QString &note)
{
    _show_note(note);
}

// Puts the page into its running state. The trials are stopped first so that they do not compete
// with the real encode; the flag set next keeps new ones from starting until the job ends.
void TabCompress::on_job_started()
{
    _stop_trials();
    _compress_running = true;
    _start_time.start();
    _show_note(QString());
    confetti->hide();
    progress_card->show();
    result_card->hide();
    progress_bar->setValue(0);
    lbl_pct->setText(QStringLiteral("0%"));
    lbl_status->setText(QStringLiteral("Memulai kompres\u2026"));
    // A previous failure leaves its full message in the tooltip.
    lbl_status->setToolTip(QString());
    lbl_elapsed->setText(QStringLiteral("00:00"));
    // The button that opened the output dialog goes away; the page's own control takes the focus.
    pass_focus(_btn_compress, drop_zone);
    _btn_compress->setEnabled(false);
    _btn_compress->hide();
    _btn_cancel->show();
    _btn_change->setEnabled(false);
    elapsed_timer->start();
    // The short delay gives the layout time to take in the cards shown and hidden above. Passing
    // the page as context drops the call if the page is destroyed first.
    QTimer::singleShot(80, this, [this] { scroll_area->verticalScrollBar()->setValue(0); });
}

void TabCompress::on_progress(int percent, const QString &status)
{
    // Keeps the bar and the label in step whatever is reported: 130 shows as 100 and -5 as 0.
    const int pct = qBound(0, percent, 100);
    progress_bar->setValue(pct);
    lbl_pct->setText(QStringLiteral("%1%").arg(pct));
    lbl_status->setText(status);
}

void TabCompress::_tick_elapsed()
{
    if (!_compress_running)
        return;
    // Integer division cuts to whole seconds, so 65900 ms counts as 65.
    lbl_elapsed->setText(format_elapsed(_start_time.elapsed() / 1000));
}

// Leaves the running state and shows one of three outcomes. The controls are restored before the
// outcome is looked at, so the page is usable again after a success, a cancellation and a failure
// alike.
void TabCompress::on_job_finished(const JobResult &result)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    const bool success = status == JobStatus::Done;
    // Must come before _measure_next below, which refuses to start a trial while this is set.
    _compress_running = false;
    elapsed_timer->stop();
    _show_note(QString());
    _btn_compress->show();
    _btn_compress->setEnabled(true);
    // The start button is already visible and enabled, as a hidden or disabled widget cannot take
    // the focus; the cancel button is hidden only after giving it up.
    pass_focus(_btn_cancel, _btn_compress);
    _btn_cancel->hide();
    _btn_change->setEnabled(true);
    // Takes up the trials that were stopped at the start. Sizes measured before the run are still
    // in the map and are not measured again.
    _measure_next();

    const QFileInfo output(output_path);
    // A job reported as done counts as a success only if its output really is a file; otherwise it
    // is shown as a failure below.
    if (success && !output_path.isEmpty() && output.isFile()) {
        _output_path_done = output_path;
        progress_bar->setValue(100);
        lbl_pct->setText(QStringLiteral("100%"));
        lbl_status->setText(QStringLiteral("\u2705 Selesai!"));
        lbl_before->setText(format_size(_input_size));
        lbl_after->setText(format_size(output.size()));
        const QString grew = compress_growth_text(_input_size, output.size());
        // An empty growth text means the output did not grow, and the saving is shown instead.
        lbl_saving->setText(grew.isEmpty() ? compress_saving_text(_input_size, output.size()) : grew);
        result_location->set_path(output_path);
        _btn_folder->show();
        result_card->show();
        play_chime();
        confetti->show();
        // Showing it armed the strip; disarming lets the next success burst again.
        confetti->set_armed(false);
        // The whole card in view: scrolling to the very end left its top above the view when
        // the confetti strip under it is taller than the room left.
        QTimer::singleShot(120, this, [this] { scroll_area->ensureWidgetVisible(result_card, 0, 8); });
    } else if (status == JobStatus::Cancelled) {
        // A cancellation resets the bar to zero, while a failure leaves it where the run stopped.
        lbl_status->setText(QStringLiteral("\u274C Dibatalkan"));
        progress_bar->setValue(0);
        lbl_pct->setText(QStringLiteral("0%"));
    } else {
        // The window has no visible log: the reason itself is what the user can act on.
        const QString reason = explain_conversion_failure(result, QStringLiteral("Proses compress gagal.")).headline;
        // The short reason goes on the label and the full message into the tooltip, where it does
        // not stretch the card.
        lbl_status->setText(QStringLiteral("\u274C Gagal: ") + reason);
        lbl_status->setToolTip(result.message);
    }
}

// The path is set on success and cleared when another file is chosen; while it is empty, nothing
// is opened.
void TabCompress::_open_output_folder()
{
    if (!_output_path_done.isEmpty())
        reveal_in_file_manager(_output_path_done, this);
}

QWidget *TabCompress::main_control() const
{
    return drop_zone;
}
