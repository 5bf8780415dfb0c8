/*
 * Takes one video through selection, probing, preset choice, output choice and the display of its
 * conversion to constant bit rate. on_file_selected() probes in the background and _apply_probe()
 * fills the page from the answer; start_conversion() asks for the output and emits request_cbr or
 * queue_cbr, leaving the work to the receiver. The job is then shown through on_job_started(),
 * on_progress() and on_job_finished(), in that order. _input_path, _reading and _running together
 * decide whether the start button works, so code that changes one of them must call
 * _update_start_button() afterwards. A generation counter discards the answers of outdated probes.
 */
#include "ui/pages/cbr_page.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/plans/cbr_engine.h"
#include "core/plans/compress_engine.h"
#include "core/plans/conversion_jobs.h"
#include "core/jobs/export_output.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/filename_safe.h"
#include "core/base/user_error.h"
#include "ui/widgets/bg_work.h"
#include "ui/dialogs/conversion_output.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/widgets/page_parts.h"
#include "ui/widgets/reveal_file.h"

namespace {

const QString DROP_TEXT = QStringLiteral("Drag & drop video, atau klik untuk pilih file");
const QString FAILED_STATUS = QStringLiteral("Gagal / dibatalkan");

QLabel *_label(const QString &text, const QString &object_name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(object_name);
    return label;
}

QPushButton *_button(const QString &text, const QString &object_name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    return button;
}

} // namespace

QString cbr_elapsed_text(qint64 seconds)
{
    // A clock set back during a run gives a negative span, shown as 00:00. Minutes are not split
    // into hours: 75 seconds give 01:15 and 3725 give 62:05, since the field width of 2 is a
    // minimum.
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

TabCbr::TabCbr(QWidget *parent)
    : ConversionPage(parent), _selected_preset(DEFAULT_PRESET_KEY), _keyframe_sec(DEFAULT_KEYFRAME_SEC)
{
    // Defaults for three replaceable hooks. clock has to be set before select_preset() at the end
    // of the constructor, which calls it through _recompute_suggested_name().
    clock = [] { return QDateTime::currentDateTime(); };
    run_output_dialog = [](OutputPathDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    choose_existing_output = [this](const QString &path, const QString &free_path) {
        return ask_existing_output(window(), path, free_path);
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(8);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(10);

    layout->addWidget(_label(QStringLiteral("CONVERT TO CBR"), QStringLiteral("cbrSectionTitle"), content));
    layout->addWidget(_label(QStringLiteral("VBR → CBR untuk YouTube Live (sama seperti Pelloquin)"),
                             QStringLiteral("cbrDropHint"), content));

    MediaDropZoneLook look;
    look.object_name = QStringLiteral("cbrDropZone");
    look.symbol = QStringLiteral("🎞️");
    look.text = DROP_TEXT;
    look.text_object_name = QStringLiteral("cbrDropText");
    look.hint = QStringLiteral("VBR → CBR · MP4 / MKV / MOV / AVI / WEBM");
    look.hint_object_name = QStringLiteral("cbrDropHint");
    look.highlight_style = QStringLiteral(
        "QFrame#cbrDropZone { background-color: #fef9c3; border: 2px dashed #ca8a04; border-radius: 10px; }");
    look.chooser_title = QStringLiteral("Pilih Video");
    look.chooser_filter = QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.ts *.flv)");
    drop_zone = new MediaDropZone(look, content);
    connect(drop_zone, &MediaDropZone::file_dropped, this, &TabCbr::on_file_selected);
    layout->addWidget(drop_zone);

    info_label = _label(QString(), QStringLiteral("cbrInfoValue"), content);
    info_label->setWordWrap(true);
    // Rich text is needed for the bold name and the line break, so text coming from files or
    // errors is escaped before it goes in here.
    info_label->setTextFormat(Qt::RichText);
    info_label->hide();
    layout->addWidget(info_label);

    layout->addWidget(_label(QStringLiteral("Preset"), QStringLiteral("cbrSectionTitle"), content));
    auto *preset_row = new QHBoxLayout;
    preset_row->setSpacing(8);
    for (const CbrPreset &preset : PRESETS) {
        QPushButton *button = _button(preset.label, QStringLiteral("cbrPresetBtn"), content);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        const QString key = preset.key;
        connect(button, &QPushButton::clicked, this, [this, key] { select_preset(key); });
        preset_buttons.insert(key, button);
        preset_row->addWidget(button, 1);
    }
    layout->addLayout(preset_row);
    lbl_preset_desc = _label(QString(), QStringLiteral("cbrDropHint"), content);
    layout->addWidget(lbl_preset_desc);

    layout->addWidget(_label(QStringLiteral("Keyframe interval"), QStringLiteral("cbrSectionTitle"), content));
    auto *kf_row = new QHBoxLayout;
    kf_row->setSpacing(6);
    for (const int seconds : KEYFRAME_OPTIONS) {
        const QString text = QStringLiteral("%1s").arg(seconds)
                             + (seconds == DEFAULT_KEYFRAME_SEC ? QStringLiteral("★") : QString());
        QPushButton *button = _button(text, QStringLiteral("cbrKfBtn"), content);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(34);
        connect(button, &QPushButton::clicked, this, [this, seconds] { select_keyframe(seconds); });
        keyframe_buttons.insert(seconds, button);
        kf_row->addWidget(button);
    }
    kf_row->addStretch(1);
    layout->addLayout(kf_row);

    chk_audio = new QCheckBox(QStringLiteral("Sertakan audio (AAC 160k · stereo)"), content);
    chk_audio->setObjectName(QStringLiteral("cbrCheckbox"));
    chk_audio->setChecked(true);
    layout->addWidget(chk_audio);

    // Stays hidden until the first on_job_started(); on_job_finished() leaves it up, so the final
    // status and percentage remain readable.
    progress_card = new QFrame(content);
    progress_card->setObjectName(QStringLiteral("cbrProgressCard"));
    auto *card = new QVBoxLayout(progress_card);
    card->setContentsMargins(12, 10, 12, 10);
    card->setSpacing(6);
    auto *top_row = new QHBoxLayout;
    lbl_status = new QLabel(QStringLiteral("Menyiapkan…"), progress_card);
    lbl_elapsed = new QLabel(QStringLiteral("00:00"), progress_card);
    top_row->addWidget(lbl_status, 1);
    top_row->addWidget(lbl_elapsed);
    card->addLayout(top_row);
    progress_bar = new QProgressBar(progress_card);
    progress_bar->setObjectName(QStringLiteral("cbrProgressBar"));
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_bar->setFixedHeight(18);
    card->addWidget(progress_bar);
    lbl_percent = new QLabel(QStringLiteral("0%"), progress_card);
    lbl_percent->setAlignment(Qt::AlignCenter);
    card->addWidget(lbl_percent);
    progress_card->hide();
    layout->addWidget(progress_card);

    result_label = _label(QString(), QStringLiteral("cbrResult"), content);
    result_label->setWordWrap(true);
    // A path may hold "<" or "&"; it must show as typed.
    result_label->setTextFormat(Qt::PlainText);
    // The name and folder are there to be copied.
    result_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    result_label->hide();
    layout->addWidget(result_label);
    layout->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Added to the outer layout rather than the scrolled content, so the buttons stay in view
    // however far the page is scrolled.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _btn_change = _button(QStringLiteral("📁  Ganti Video"), QStringLiteral("cbrBtnSecondary"), this);
    _btn_change->hide();
    connect(_btn_change, &QPushButton::clicked, this, &TabCbr::reset_file);
    _btn_start = _button(QStringLiteral("🎞️  CONVERT TO CBR"), QStringLiteral("cbrBtnPrimary"), this);
    _btn_start->setEnabled(false);
    connect(_btn_start, &QPushButton::clicked, this, &TabCbr::start_conversion);
    _btn_cancel = _button(QStringLiteral("❌  Batalkan"), QStringLiteral("cbrBtnCancel"), this);
    _btn_cancel->hide();
    connect(_btn_cancel, &QPushButton::clicked, this, &TabCbr::request_cancel);
    _btn_folder = _button(QStringLiteral("📂  Cek Folder"), QStringLiteral("cbrBtnSecondary"), this);
    _btn_folder->hide();
    connect(_btn_folder, &QPushButton::clicked, this, &TabCbr::open_output_folder);
    for (QPushButton *button : {_btn_change, _btn_start, _btn_cancel, _btn_folder})
        buttons->addWidget(button);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Only on_job_started() starts it. Ticking twice a second keeps the shown whole seconds at
    // most about half a second behind.
    _timer = new QTimer(this);
    _timer->setInterval(500);
    connect(_timer, &QTimer::timeout, this, &TabCbr::_tick_elapsed);

    select_preset(DEFAULT_PRESET_KEY);
    select_keyframe(DEFAULT_KEYFRAME_SEC);
}

void TabCbr::on_file_selected(const QString &path)
{
    // An empty path, a folder or a vanished file leaves the current selection as it was.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    _input_path = path;
    info_label->setText(QStringLiteral("Membaca info video…"));
    info_label->show();
    drop_zone->lbl_text->setText(QFileInfo(path).fileName());
    _btn_change->show();
    result_label->hide();
    _btn_folder->hide();
    // Holds the start button back until the probe answers; a handler that belongs to the newest
    // probe, or reset_file(), clears it.
    _reading = true;
    _update_start_button();

    // Only the newest probe may fill the page: an older file's answer can arrive after the user
    // picked another one, or after "Ganti Video".
    const quint64 generation = ++_probe_generation;
    // The work function captures copies and not the page, so it reads no member that the user
    // interface may change meanwhile.
    const QString ffprobe = ffprobe_path;
    run_in_background(
        this, [ffprobe, path] { return build_video_item(ffprobe, path); },
        [this, generation](const VideoItem &item) {
            // Example: file A gets generation 1 and file B gets 2. A's late answer compares 1 with
            // 2 and returns, leaving _reading set because B is still being read.
            if (generation != _probe_generation)
                return;
            _reading = false;
            _apply_probe(item);
        },
        [this, generation](const QString &error) {
            if (generation != _probe_generation)
                return;
            _reading = false;
            info_label->setText(QStringLiteral("Gagal membaca file: ") + error.toHtmlEscaped());
            _update_start_button();
        });
}

void TabCbr::_apply_probe(const VideoItem &item)
{
    // Said now rather than after the output dialog: a file without a picture cannot be converted.
    try {
        validate_conversion_source(item);
    } catch (const UserError &refused) {
        // The message is built first and shown last: reset_file() hides info_label, so showing it
        // earlier would lose it. The reset also clears _input_path, which keeps the start button
        // off.
        const QString text = QStringLiteral("\u26A0\uFE0F ") + refused.text().toHtmlEscaped();
        reset_file();
        info_label->setText(text);
        info_label->show();
        return;
    }
    const auto [width, height] = resolution_size(item.resolution);
    _video_w = width;
    _video_h = height;
    _duration = item.duration;
    // Remembered apart from the check box, because start_conversion() needs both: what the file
    // has and what the user wants.
    _has_audio = item.has_audio;
    // A silent source has nothing to keep; an unchecked, disabled box says so.
    chk_audio->setChecked(_has_audio);
    chk_audio->setEnabled(_has_audio);

    const QFileInfo file(_input_path);
    const QString size = file.exists() ? format_size(file.size()) : QStringLiteral("—");
    // A single arg() call with six texts replaces the markers in one pass, so a file name
    // containing "%2" stays as it is; chained calls would substitute into it.
    info_label->setText(QStringLiteral("<b>%1</b><br>%2 · %3 · %4 · codec %5%6")
                            .arg(item.name.toHtmlEscaped(), item.resolution.toHtmlEscaped(),
                                 format_seconds(item.duration), size, item.video_codec.toHtmlEscaped(),
                                 _has_audio ? QStringLiteral(" · ada audio") : QStringLiteral(" · tanpa audio")));

    // The presets are judged against the size just stored, so _video_w and _video_h must be set
    // before this point.
    const QString suggested = suggested_preset(_video_w, _video_h);
    _refresh_preset_availability();
    select_preset(preset_available(suggested, _video_w, _video_h) ? suggested : DEFAULT_PRESET_KEY);
    _update_start_button();
}

void TabCbr::_refresh_preset_availability()
{
    for (auto it = preset_buttons.cbegin(); it != preset_buttons.cend(); ++it) {
        const bool available = _input_path.isEmpty() || preset_available(it.key(), _video_w, _video_h);
        it.value()->setEnabled(available);
        it.value()->setToolTip(available ? QString() : CBR_PRESET_DISABLED_TEXT);
    }
}

void TabCbr::select_preset(const QString &key)
{
    // An unknown key falls back to the default instead of leaving no preset chosen.
    QString chosen = PRESET_MAP.contains(key) ? key : DEFAULT_PRESET_KEY;
    // Upscaling a smaller source to 1080p only spends bit rate on blur.
    if (!_input_path.isEmpty() && !preset_available(chosen, _video_w, _video_h))
        chosen = DEFAULT_PRESET_KEY;
    _selected_preset = chosen;
    // A click on a checkable button toggles it, so clicking the chosen preset again would uncheck
    // it; setting the state of all buttons here keeps the chosen one checked.
    for (auto it = preset_buttons.cbegin(); it != preset_buttons.cend(); ++it)
        it.value()->setChecked(it.key() == chosen);
    lbl_preset_desc->setText(PRESET_MAP.value(chosen).description);
    // The name depends on the preset, so it is built anew; a name typed in an earlier output
    // dialog is replaced.
    _recompute_suggested_name();
}

void TabCbr::select_keyframe(int seconds)
{
    // Unlike an unknown preset, an interval without a button is ignored and the previous one
    // stays.
    if (!keyframe_buttons.contains(seconds))
        return;
    _keyframe_sec = seconds;
    for (auto it = keyframe_buttons.cbegin(); it != keyframe_buttons.cend(); ++it)
        it.value()->setChecked(it.key() == seconds);
}

void TabCbr::_recompute_suggested_name()
{
    _suggested_name = cbr_suggested_output_name(_input_path, _selected_preset, clock());
}

void TabCbr::_update_start_button()
{
    // While the probe runs the preset choice still reflects the previous file.
    _btn_start->setEnabled(!_input_path.isEmpty() && !_running && !_reading);
}

void TabCbr::start_conversion()
{
    if (_input_path.isEmpty())
        return;
    // The folder remembered from an earlier output dialog comes first, even for another source;
    // until there is one, the source's own folder is offered.
    const QString shown_dir = _output_dir.isEmpty() ? QFileInfo(_input_path).absolutePath() : _output_dir;
    // A cleared name is rebuilt here; if that still yields nothing, the fixed name below keeps the
    // dialog from opening with an empty one.
    if (_suggested_name.isEmpty())
        _recompute_suggested_name();
    const QString shown_name = _suggested_name.isEmpty() ? QStringLiteral("output_cbr.mp4") : _suggested_name;

    const ConversionOutputAsk ask{QStringLiteral("CONVERT TO CBR — Output"),
                                  QStringLiteral("Ubah folder dan nama file hasil CBR, lalu klik MULAI."),
                                  QStringLiteral("CBR"), QStringLiteral("_out"), shown_dir, shown_name};
    // The callback stores folder and name on the page, so the next dialog can start from them. No
    // value means that no output was settled on, and no signal is emitted.
    const std::optional<ConversionOutput> output =
        ask_conversion_output(this, _input_path, ask, run_output_dialog, choose_existing_output,
                              [this](const QString &folder, const QString &name) {
                                  _output_dir = folder;
                                  _suggested_name = name;
                              });
    if (!output)
        return;
    const bool keep_audio = chk_audio->isChecked() && _has_audio;
    // The page does not switch to its running state here; that waits for on_job_started().
    // replace_existing travels with the queued request alone.
    if (output->queued)
        emit queue_cbr(_input_path, output->path, _selected_preset, _keyframe_sec, keep_audio, output->replace_existing);
    else
        emit request_cbr(_input_path, output->path, _selected_preset, _keyframe_sec, keep_audio);
}

void TabCbr::set_reading_source(bool reading)
{
    // Focus moves before the button is disabled, since Qt would otherwise hand it to whichever
    // widget comes next in the tab order.
    if (reading)
        pass_focus(_btn_start, drop_zone);
    // Once the read is over, the button follows the file choice and the running job as always.
    if (reading)
        _btn_start->setEnabled(false);
    else
        _update_start_button();
}

void TabCbr::show_queued(const QString &note)
{
    _btn_folder->hide();
    result_label->setText(note);
    result_label->show();
}

void TabCbr::on_job_started()
{
    // Set before the closing _update_start_button(), which reads it. The start time likewise has
    // to be in place before the timer's first tick.
    _running = true;
    _start_time = clock();
    progress_card->show();
    progress_bar->setValue(0);
    lbl_percent->setText(QStringLiteral("0%"));
    lbl_status->setText(QStringLiteral("Mengonversi ke CBR…"));
    // The label would otherwise show the previous run's time until the first tick.
    lbl_elapsed->setText(cbr_elapsed_text(0));
    // The button that opened the output dialog goes away; the page's own control takes the focus.
    pass_focus(_btn_start, drop_zone);
    _btn_start->hide();
    _btn_cancel->show();
    _btn_change->setEnabled(false);
    result_label->hide();
    _btn_folder->hide();
    _timer->start();
    _update_start_button();
}

void TabCbr::on_progress(int percent, const QString &status)
{
    // QProgressBar ignores a value outside its range, so without the limits an overshooting
    // percentage would leave the bar where it was.
    progress_bar->setValue(qBound(0, percent, 100));
    lbl_percent->setText(QStringLiteral("%1%").arg(percent));
    if (!status.isEmpty())
        lbl_status->setText(status);
}

void TabCbr::_tick_elapsed()
{
    // Counted from the start time and not by adding up ticks, so delayed or skipped ticks cause no
    // drift.
    lbl_elapsed->setText(cbr_elapsed_text(_start_time.secsTo(clock())));
}

void TabCbr::on_job_finished(const JobResult &result)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    const QString &message = result.message;
    const bool success = status == JobStatus::Done;
    _running = false;
    _timer->stop();
    _btn_start->show();
    _btn_change->setEnabled(true);
    _update_start_button();
    // The start button is already visible and updated here, so it can take the focus if enabled;
    // otherwise the drop zone does. This has to precede hiding the cancel button, which may hold
    // the focus.
    pass_focus(_btn_cancel, _btn_start->isEnabled() ? static_cast<QWidget *>(_btn_start) : drop_zone);
    _btn_cancel->hide();

    const QFileInfo output(output_path);
    // Done alone is not enough: the file must exist too. A job reported as done without its file
    // takes the failure path below.
    if (success && !output_path.isEmpty() && output.isFile()) {
        _output_path_done = output_path;
        progress_bar->setValue(100);
        lbl_percent->setText(QStringLiteral("100%"));
        lbl_status->setText(QStringLiteral("Selesai"));
        result_label->setText(QStringLiteral("✅ CBR siap\n%1\nUkuran: %2")
                                  .arg(output_location_text(output_path), format_size(output.size())));
        result_label->show();
        _btn_folder->show();
        return;
    }
    lbl_status->setText(FAILED_STATUS);
    // The user asked for the cancel; repeating it below the bar tells nothing new.
    if (status == JobStatus::Cancelled)
        return;
    result_label->setText(message.isEmpty() ? QStringLiteral("Gagal mengonversi.") : message);
    result_label->show();
}

void TabCbr::open_output_folder()
{
    // A finished file takes precedence over the folder last chosen; with neither there is nothing
    // to open.
    const QString path = _output_path_done.isEmpty() ? _output_dir : _output_path_done;
    if (path.isEmpty())
        return;
    reveal_in_file_manager(path, this);
}

void TabCbr::reset_file()
{
    // A probe still running now belongs to an old generation. Its handlers will return early
    // without clearing _reading, which is why that happens here.
    ++_probe_generation;
    _reading = false;
    _input_path.clear();
    // Emptied because the name derives from the file; _output_dir is kept, so the next file starts
    // with the same folder.
    _suggested_name.clear();
    info_label->hide();
    drop_zone->lbl_text->setText(DROP_TEXT);
    _btn_change->hide();
    result_label->hide();
    _btn_folder->hide();
    _update_start_button();
}

QWidget *TabCbr::main_control() const
{
    return drop_zone;
}
