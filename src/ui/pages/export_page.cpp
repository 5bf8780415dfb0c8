#include "ui/pages/export_page.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

#include "core/plans/command_builder.h"
#include "core/media/encoder_detector.h"
#include "core/base/duration_presets.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/join_job.h"
#include "ui/widgets/combo_no_wheel.h"

namespace {

struct EncoderPrefItem {
    const char *text;
    const char *code;
    const char *encoder;  // the encoder a forced choice needs; none for "auto"
};

// The codes are what the encoder resolution understands; the first item must stay "auto",
// as a stream-copy export and a choice that detection rules out fall back to it.
const EncoderPrefItem ENCODER_PREF_ITEMS[] = {
    {"Otomatis (NVENC \u2192 QSV \u2192 AMF \u2192 CPU)", "auto", nullptr},
    {"Paksa NVIDIA NVENC (RTX \u2014 butuh driver 570+)", "nvidia", "h264_nvenc"},
    {"Paksa Intel QuickSync (QSV)", "intel", "h264_qsv"},
    {"Paksa AMD AMF", "amd", "h264_amf"},
    {"Paksa CPU saja (libx264)", "cpu", "libx264"},
};

// Text of a forced entry's tool tip when the detection gave no reason of its own.
const QString UNAVAILABLE_FALLBACK_REASON = QStringLiteral("tidak lolos deteksi terakhir");
// The muted grey of disabled text: the list's style sheet colours every entry alike, so a
// disabled entry needs its own colour to look disabled.
const QColor DISABLED_ENTRY_COLOUR(QStringLiteral("#a1a1aa"));

const QString SUMMARY_OPEN = QStringLiteral("<p style='margin:0;line-height:1.45;color:#334155;font-size:11px'>");
const QString SUMMARY_STRONG_OPEN = QStringLiteral("<span style='color:#0f172a;font-weight:700'>");

constexpr int DURATION_SCROLL_MIN_H = 96;
// Only a panel already on screen gets the taller duration area. The window prepares the panel
// before it shows the dialog, so on the export road the area keeps DURATION_SCROLL_MIN_H.
constexpr int DURATION_SCROLL_SHOWN_MIN_H = 112;

QSpinBox *make_time_spin(int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(0, maximum);
    spin->setMinimumHeight(26);
    spin->setMinimumWidth(48);
    spin->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    return spin;
}

} // namespace

TabExport::TabExport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabExportPanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(6);

    // Form card.
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("exportFormCard"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *form = new QFormLayout(card);
    form->setContentsMargins(8, 8, 8, 8);
    form->setVerticalSpacing(5);
    form->setHorizontalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignTop | Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    output_name = new QLineEdit(QStringLiteral("hasil_vandrel.mp4"), card);
    output_name->setMinimumHeight(CTRL_H);
    output_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(_form_label(QStringLiteral("Nama File Output")), output_name);

    output_dir = new QLineEdit(card);
    btn_pick_output = new QPushButton(QStringLiteral("Folder\u2026"), card);
    btn_pick_output->setToolTip(QStringLiteral("Pilih folder output"));
    form->addRow(_form_label(QStringLiteral("Folder Output")), _side_button_row(output_dir, btn_pick_output));

    mode_proses = new NoWheelComboBox(card);
    mode_proses->addItems({MODE_FAST, MODE_ENCODE});
    form->addRow(_form_label(QStringLiteral("Mode Proses")), _combo_row(mode_proses));

    lbl_reencode_note = new QLabel(REENCODE_NOTE, card);
    lbl_reencode_note->setObjectName(QStringLiteral("exportReencodeNote"));
    lbl_reencode_note->setWordWrap(true);
    lbl_reencode_note->setStyleSheet(QStringLiteral("color: #b45309;"));
    lbl_reencode_note->hide();
    form->addRow(QString(), lbl_reencode_note);

    encoder_info = new QLineEdit(QStringLiteral("Belum dideteksi"), card);
    encoder_info->setReadOnly(true);
    // A status longer than the field showed its end ("V tidak tersedia | …"): its start names
    // the first encoder, and the whole line is in the tool tip.
    connect(encoder_info, &QLineEdit::textChanged, encoder_info, [this](const QString &text) {
        encoder_info->setCursorPosition(0);
        encoder_info->setToolTip(text);
    });
    btn_detect_encoder = new QPushButton(QStringLiteral("Deteksi\u2026"), card);
    btn_detect_encoder->setToolTip(QStringLiteral("Deteksi encoder VGA yang tersedia"));
    form->addRow(_form_label(QStringLiteral("Status Encoder")), _side_button_row(encoder_info, btn_detect_encoder));
    connect(btn_pick_output, &QPushButton::clicked, this, &TabExport::pick_output_clicked);
    connect(btn_detect_encoder, &QPushButton::clicked, this, &TabExport::detect_encoder_clicked);


    cmb_encoder_pref = new NoWheelComboBox(card);
    for (const EncoderPrefItem &item : ENCODER_PREF_ITEMS)
        cmb_encoder_pref->addItem(QString::fromUtf8(item.text), QString::fromLatin1(item.code));
    // Beside the choice it concerns: the status line is longer than its field and names the CPU
    // last, so what a detection found would sit past the field's end. On the same row, so the
    // form grows no taller.
    lbl_encoder_found = new QLabel(card);
    lbl_encoder_found->setObjectName(QStringLiteral("exportEncoderFound"));
    lbl_encoder_found->setTextFormat(Qt::RichText);
    lbl_encoder_found->hide();
    QWidget *pref_row = _combo_row(cmb_encoder_pref);
    static_cast<QHBoxLayout *>(pref_row->layout())->setSpacing(COL2_H_GAP);
    pref_row->layout()->addWidget(lbl_encoder_found);
    form->addRow(_form_label(QStringLiteral("Prioritas encoder")), pref_row);

    lbl_encoder_hint = new QLabel(card);
    lbl_encoder_hint->setObjectName(QStringLiteral("exportEncoderHint"));
    lbl_encoder_hint->setTextFormat(Qt::RichText);
    lbl_encoder_hint->setWordWrap(true);
    // The row spans both columns; the margin lines its text up with the fields.
    lbl_encoder_hint->setContentsMargins(LABEL_W + form->horizontalSpacing(), 0, 0, 0);
    lbl_encoder_hint->hide();
    form->addRow(lbl_encoder_hint);

    quality = new NoWheelComboBox(card);
    quality->addItems({QUALITY_BALANCED, QUALITY_HIGH, QUALITY_SMALL});
    form->addRow(_form_label(QStringLiteral("Kualitas Export")), _combo_row(quality));

    root->addWidget(card, 0);

    _sep_before_duration = new QFrame(this);
    _sep_before_duration->setFrameShape(QFrame::HLine);
    _sep_before_duration->setFrameShadow(QFrame::Plain);
    _sep_before_duration->setFixedHeight(1);
    _sep_before_duration->setStyleSheet(QStringLiteral("background-color: #e4e4e7; border: none; max-height: 1px;"));
    root->addWidget(_sep_before_duration);
    root->addSpacing(4);

    // Duration section.
    _duration_panel = new QFrame;
    _duration_panel->setObjectName(QStringLiteral("exportDurationPanel"));
    _duration_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *dur_layout = new QVBoxLayout(_duration_panel);
    dur_layout->setSpacing(4);
    dur_layout->setContentsMargins(10, 6, 10, 6);

    // The section shares its rows where it can: on a 600-pixel screen the dialog has room for
    // every choice only when no row holds a single short text.
    auto *title = new QLabel(QStringLiteral("Durasi hasil output"), _duration_panel);
    title->setObjectName(QStringLiteral("exportSectionTitle"));
    lbl_duration_ref = new QLabel(_duration_panel);
    lbl_duration_ref->setObjectName(QStringLiteral("exportDurationSummary"));
    lbl_duration_ref->setTextFormat(Qt::RichText);
    lbl_duration_ref->setWordWrap(true);
    auto *title_row = new QHBoxLayout;
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(12);
    title_row->addWidget(title);
    title_row->addWidget(lbl_duration_ref, 1);
    dur_layout->addLayout(title_row);

    // Beside the manual choice, which it names the length of: a manual length chosen in an
    // earlier export is in force, and must not be out of sight.
    lbl_duration_choice = new QLabel(_duration_panel);
    lbl_duration_choice->setObjectName(QStringLiteral("exportDurationChoice"));
    lbl_duration_choice->setTextFormat(Qt::RichText);
    lbl_duration_choice->setWordWrap(true);
    lbl_duration_choice->hide();

    rb_dur_auto = new QRadioButton(
        QStringLiteral("Otomatis \u2014 ikuti total durasi audio (tanpa audio: ikuti gabungan video)"), _duration_panel);
    lbl_auto_hint = new QLabel(
        QStringLiteral("Dengan mode otomatis, panjang output sama dengan nilai <b>referensi</b> di atas."), _duration_panel);
    lbl_auto_hint->setObjectName(QStringLiteral("exportDurationHint"));
    lbl_auto_hint->setTextFormat(Qt::RichText);
    lbl_auto_hint->setWordWrap(true);
    rb_dur_manual = new QRadioButton(QStringLiteral("Atur durasi hasil (preset atau custom)"), _duration_panel);

    _manual_wrap = new QWidget(_duration_panel);
    auto *manual_layout = new QVBoxLayout(_manual_wrap);
    manual_layout->setContentsMargins(SUB_INDENT, 2, 8, 2);
    manual_layout->setSpacing(4);

    rb_manual_preset = new QRadioButton(
        QStringLiteral("Preset \u2014 pilih durasi (30 menit \u2026 10 jam, tiap 30 menit)"), _manual_wrap);
    rb_manual_custom = new QRadioButton(QStringLiteral("Custom \u2014 atur sendiri Jam, Menit, dan Detik"), _manual_wrap);

    _preset_row = new QWidget(_manual_wrap);
    auto *preset_layout = new QHBoxLayout(_preset_row);
    preset_layout->setContentsMargins(0, 0, 0, 0);
    preset_layout->setSpacing(6);
    // No "Preset:" before the list: the radio beside it says so already.
    cmb_preset = new NoWheelComboBox(_preset_row);
    for (const DurationPreset &preset : duration_presets())
        cmb_preset->addItem(_preset_label_from_minutes(preset.seconds / 60), preset.seconds);
    cmb_preset->setMinimumHeight(24);
    cmb_preset->setMinimumWidth(180);
    preset_layout->addWidget(cmb_preset, 1);

    _custom_time_row = new QWidget(_manual_wrap);
    auto *custom_layout = new QHBoxLayout(_custom_time_row);
    custom_layout->setContentsMargins(0, 0, 0, 0);
    custom_layout->setSpacing(8);
    sp_dur_h = make_time_spin(99, _custom_time_row);
    sp_dur_m = make_time_spin(59, _custom_time_row);
    sp_dur_s = make_time_spin(59, _custom_time_row);
    custom_layout->addWidget(new QLabel(QStringLiteral("Jam"), _custom_time_row));
    custom_layout->addWidget(sp_dur_h);
    custom_layout->addWidget(new QLabel(QStringLiteral("Menit"), _custom_time_row));
    custom_layout->addWidget(sp_dur_m);
    custom_layout->addWidget(new QLabel(QStringLiteral("Detik"), _custom_time_row));
    custom_layout->addWidget(sp_dur_s);
    custom_layout->addStretch(1);

    // Each kind and its input on one row.
    for (const auto &[radio, input] : {std::pair<QRadioButton *, QWidget *>{rb_manual_preset, _preset_row},
                                       std::pair<QRadioButton *, QWidget *>{rb_manual_custom, _custom_time_row}}) {
        auto *kind_row = new QHBoxLayout;
        kind_row->setContentsMargins(0, 0, 0, 0);
        kind_row->setSpacing(10);
        kind_row->addWidget(radio);
        kind_row->addWidget(input, 1);
        manual_layout->addLayout(kind_row);
    }

    auto *manual_row = new QHBoxLayout;
    manual_row->setContentsMargins(0, 0, 0, 0);
    manual_row->setSpacing(12);
    manual_row->addWidget(rb_dur_manual);
    manual_row->addWidget(lbl_duration_choice, 1);
    dur_layout->addWidget(rb_dur_auto);
    dur_layout->addWidget(lbl_auto_hint);
    dur_layout->addLayout(manual_row);
    dur_layout->addWidget(_manual_wrap);

    for (QRadioButton *radio : {rb_dur_auto, rb_dur_manual, rb_manual_preset, rb_manual_custom}) {
        radio->setObjectName(QStringLiteral("exportDurationRadio"));
        radio->setMinimumHeight(22);
    }
    _group_dur = new QButtonGroup(this);
    _group_dur->setExclusive(true);
    _group_dur->addButton(rb_dur_auto);
    _group_dur->addButton(rb_dur_manual);
    rb_dur_auto->setChecked(true);
    _group_manual_kind = new QButtonGroup(this);
    _group_manual_kind->setExclusive(true);
    _group_manual_kind->addButton(rb_manual_preset);
    _group_manual_kind->addButton(rb_manual_custom);
    rb_manual_preset->setChecked(true);

    // The form keeps its natural height; the scroll area takes what is left of the dialog.
    _duration_scroll = new QScrollArea(this);
    _duration_scroll->setObjectName(QStringLiteral("exportDurationScroll"));
    _duration_scroll->setWidgetResizable(true);
    _duration_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _duration_scroll->setFrameShape(QFrame::NoFrame);
    _duration_scroll->setStyleSheet(
        QStringLiteral("#exportDurationScroll { border: 1px solid #cbd5e1; border-radius: 8px; background: #f8fafc; }"));
    _duration_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _duration_scroll->setMinimumHeight(DURATION_SCROLL_MIN_H);
    _duration_scroll->setWidget(_duration_panel);
    root->addWidget(_duration_scroll, 1);

    connect(rb_dur_auto, &QRadioButton::toggled, this, [this] { _update_duration_mode(); });
    connect(rb_manual_preset, &QRadioButton::toggled, this, [this] { _update_manual_kind(); });
    connect(rb_manual_custom, &QRadioButton::toggled, this, [this] { _update_manual_kind(); });
    connect(mode_proses, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { _update_mode(); });
    for (QSpinBox *spin : {sp_dur_h, sp_dur_m, sp_dur_s})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { _update_duration_choice(); });
    connect(cmb_preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { _update_duration_choice(); });
    for (QRadioButton *radio : {rb_dur_manual, rb_manual_custom, rb_manual_preset})
        connect(radio, &QRadioButton::toggled, this, &TabExport::duration_rows_changed);
    _update_duration_mode();
    _update_manual_kind();
    _update_mode();
}

QString TabExport::_preset_label_from_minutes(int minutes)
{
    return duration_preset_label(minutes);
}

QLabel *TabExport::_form_label(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("exportFormLabel"));
    label->setFixedWidth(LABEL_W);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget *TabExport::_side_button_row(QLineEdit *field, QPushButton *button)
{
    auto *row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(COL2_H_GAP);
    field->setMinimumHeight(CTRL_H);
    button->setObjectName(QStringLiteral("exportSideButton"));
    button->setMinimumHeight(CTRL_H);
    button->setFixedWidth(SIDE_BTN_W);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

QWidget *TabExport::_combo_row(NoWheelComboBox *combo)
{
    // Its own container, so the combo box ends where the line-edit-and-button rows end
    // instead of stopping at its contents' width.
    auto *row = new QWidget;
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    combo->setMinimumHeight(CTRL_H);
    combo->setMinimumWidth(0);
    combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
    layout->addWidget(combo);
    return row;
}

ProcessMode TabExport::process_mode() const
{
    return mode_proses->currentIndex() == 1 ? ProcessMode::Encode : ProcessMode::Fast;
}

JoinQuality TabExport::join_quality() const
{
    return join_quality_for_text(quality->currentText());
}

QString TabExport::encoder_preference() const
{
    const QString code = cmb_encoder_pref->currentData().toString();
    return code.isEmpty() ? ENCODER_PREF_AUTO : code;
}

void TabExport::set_encoder_status(const EncoderStatus &status, const QMap<QString, QString> &reasons)
{
    auto *model = qobject_cast<QStandardItemModel *>(cmb_encoder_pref->model());
    if (!model)
        return;
    for (int row = 0; row < model->rowCount() && row < int(std::size(ENCODER_PREF_ITEMS)); ++row) {
        const char *encoder = ENCODER_PREF_ITEMS[row].encoder;
        QStandardItem *item = model->item(row);
        if (!item || !encoder)
            continue;
        const QString key = QString::fromLatin1(encoder);
        // Without a detection nothing is known, so nothing is ruled out.
        const bool usable = status.isEmpty() || status.value(key, false);
        item->setEnabled(usable);
        if (usable) {
            item->setData(QVariant(), Qt::ToolTipRole);
            item->setData(QVariant(), Qt::ForegroundRole);
            continue;
        }
        const QString reason = reasons.value(key, UNAVAILABLE_FALLBACK_REASON);
        item->setData(encoder_label(key) + QStringLiteral(" tidak tersedia: ") + reason +
                          QStringLiteral(". Tekan \u201cDeteksi\u2026\u201d untuk memeriksa lagi."),
                      Qt::ToolTipRole);
        item->setData(QBrush(DISABLED_ENTRY_COLOUR), Qt::ForegroundRole);
    }
    if (status.isEmpty()) {
        lbl_encoder_found->clear();
        lbl_encoder_found->hide();
    } else {
        QStringList usable;
        for (const QString &encoder : encoder_priority()) {
            if (status.value(encoder, false))
                usable << short_encoder_name(encoder);
        }
        lbl_encoder_found->setText(
            usable.isEmpty()
                ? QStringLiteral("<span style='color:#b91c1c;font-size:11px'>Tidak ada encoder</span>")
                : QStringLiteral("<span style='color:#166534;font-size:11px'>Tersedia: <b>%1</b></span>")
                      .arg(usable.join(QStringLiteral(", "))));
        lbl_encoder_found->setToolTip(format_encoder_status_line(status));
        lbl_encoder_found->show();
    }
    // A forced encoder that is not there would only fail when the export starts.
    QStandardItem *current = model->item(cmb_encoder_pref->currentIndex());
    if (current && !current->isEnabled())
        cmb_encoder_pref->setCurrentIndex(0);
}

void TabExport::show_encoder_status_line(const EncoderStatus &status)
{
    encoder_info->setText(format_encoder_status_short(status));
    // The whole line, as the log has it, for whoever wants each encoder named.
    encoder_info->setToolTip(format_encoder_status_line(status));
}

void TabExport::set_encoder_hints(const QStringList &hints)
{
    if (hints.isEmpty()) {
        lbl_encoder_hint->clear();
        lbl_encoder_hint->hide();
        return;
    }
    lbl_encoder_hint->setText(QStringLiteral("<span style='color:#64748b;font-size:11px'>") +
                              hints.join(QStringLiteral("<br/><br/>")) + QStringLiteral("</span>"));
    lbl_encoder_hint->show();
}

bool TabExport::is_auto_duration() const
{
    return rb_dur_auto->isChecked();
}

bool TabExport::is_manual_duration() const
{
    return rb_dur_manual->isChecked();
}

int TabExport::get_manual_duration_seconds() const
{
    if (rb_manual_custom->isChecked())
        return sp_dur_h->value() * 3600 + sp_dur_m->value() * 60 + sp_dur_s->value();
    if (cmb_preset->currentIndex() < 0)
        return 0;
    bool ok = false;
    const int seconds = cmb_preset->currentData().toInt(&ok);
    return ok ? seconds : 0;
}

void TabExport::refresh_duration_summary(double dur_audio, double dur_video, int n_audio)
{
    QString text;
    if (n_audio > 0) {
        text = SUMMARY_OPEN + SUMMARY_STRONG_OPEN + QStringLiteral("Total audio gabungan:</span> ") +
               format_seconds(dur_audio) + QStringLiteral(" <span style='color:#64748b'>(") +
               QString::number(n_audio) + QStringLiteral(" file)</span>") +
               QStringLiteral(" <span style='color:#94a3b8'>\u2014</span> ") + SUMMARY_STRONG_OPEN +
               QStringLiteral("Total video (urutan):</span> ") + format_seconds(dur_video) + QStringLiteral("</p>");
    } else {
        // With no track listed an audio total can only be left over, and the automatic mode
        // follows the clips, so only their total is shown.
        text = SUMMARY_OPEN + QStringLiteral("<span style='color:#64748b'>Tidak ada audio.</span> ") +
               SUMMARY_STRONG_OPEN + QStringLiteral("Total video gabungan:</span> ") + format_seconds(dur_video) +
               QStringLiteral("</p>");
    }
    lbl_duration_ref->setText(text);
}

void TabExport::set_duration_section_visible(bool visible)
{
    _duration_scroll->setVisible(visible);
    _sep_before_duration->setVisible(visible);
    // A hidden section must not keep reserving its height in the loop dialog.
    _duration_scroll->setMinimumHeight(visible ? DURATION_SCROLL_MIN_H : 0);
    if (!visible) {
        rb_dur_auto->setChecked(true);
        _update_duration_mode();
    }
}

int TabExport::duration_height_missing() const
{
    if (_duration_scroll->isHidden())
        return 0;
    const QWidget *viewport = _duration_scroll->viewport();
    const int needed = _duration_panel->hasHeightForWidth() ? _duration_panel->heightForWidth(viewport->width())
                                                            : _duration_panel->sizeHint().height();
    return std::max(0, needed - viewport->height());
}

void TabExport::prepare_for_export_modal(bool is_loop)
{
    // Limits left from the previous dialog would otherwise fix the new dialog's size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    if (is_loop) {
        setMinimumSize(440, 220);
    } else {
        setMinimumSize(520, 300);
        if (_duration_scroll->isVisible())
            _duration_scroll->setMinimumHeight(DURATION_SCROLL_SHOWN_MIN_H);
    }
    _duration_scroll->verticalScrollBar()->setValue(0);
    _duration_panel->updateGeometry();
    _duration_scroll->updateGeometry();
    updateGeometry();
}

void TabExport::reset_after_export_modal()
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    _duration_scroll->setMinimumHeight(_duration_scroll->isVisible() ? DURATION_SCROLL_MIN_H : 0);
    if (layout())
        layout()->invalidate();
}

void TabExport::set_fast_mode_reencodes(bool reencodes)
{
    _fast_mode_reencodes = reencodes;
    _update_mode();
}

void TabExport::_update_mode()
{
    const bool fast = process_mode() == ProcessMode::Fast;
    const bool encode = !fast || _fast_mode_reencodes;
    lbl_reencode_note->setVisible(fast && _fast_mode_reencodes);
    cmb_encoder_pref->setEnabled(encode);
    // Stream copy encodes nothing, so a forced encoder left from an earlier choice must not
    // reach the job.
    if (!encode)
        cmb_encoder_pref->setCurrentIndex(0);
}

void TabExport::_update_duration_mode()
{
    lbl_auto_hint->setVisible(is_auto_duration());
    _manual_wrap->setVisible(is_manual_duration());
    if (is_manual_duration())
        _update_manual_kind();
    _update_duration_choice();
}

void TabExport::_update_manual_kind()
{
    const bool preset = rb_manual_preset->isChecked();
    _preset_row->setVisible(preset);
    _custom_time_row->setVisible(!preset);
    _update_duration_choice();
}

void TabExport::_update_duration_choice()
{
    if (!is_manual_duration()) {
        lbl_duration_choice->clear();
        lbl_duration_choice->hide();
        return;
    }
    const bool custom = rb_manual_custom->isChecked();
    const QString value = custom ? format_seconds(get_manual_duration_seconds()) : cmb_preset->currentText();
    lbl_duration_choice->setText(QStringLiteral("<span style='color:#334155;font-size:11px'>Durasi dipilih: "
                                                "<b>%1</b> (%2)</span>")
                                     .arg(value.toHtmlEscaped(), custom ? QStringLiteral("kustom")
                                                                        : QStringLiteral("preset")));
    lbl_duration_choice->show();
}

void TabExport::_show_chosen_duration_row()
{
    if (!is_manual_duration() || !_duration_scroll->isVisible())
        return;
    QWidget *row = rb_manual_custom->isChecked() ? _custom_time_row : _preset_row;
    _duration_scroll->ensureWidgetVisible(row, 0, 8);
}

void TabExport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the dialog has its size: only then does the box know what it can show.
    QTimer::singleShot(0, this, [this] { _show_chosen_duration_row(); });
}

void TabExport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A window manager may size the dialog after it is shown; a smaller box would hide the row
    // again. Scrolls only when the row is not already in view.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { _show_chosen_duration_row(); });
}

QString TabExport::output_name_text() const
{
    return output_name->text();
}

void TabExport::set_output_name(const QString &name)
{
    output_name->setText(name);
}

QString TabExport::output_folder_text() const
{
    return output_dir->text();
}

void TabExport::set_output_folder(const QString &folder)
{
    output_dir->setText(folder);
}

void TabExport::show_detecting(bool detecting)
{
    // The button itself says that it works: the tests take seconds on a machine under load.
    btn_detect_encoder->setEnabled(!detecting);
    btn_detect_encoder->setText(detecting ? QStringLiteral("Mendeteksi\u2026") : QStringLiteral("Deteksi\u2026"));
    if (detecting)
        encoder_info->setText(QStringLiteral("Mendeteksi encoder\u2026"));
}

void TabExport::show_detection_failed()
{
    encoder_info->setText(QStringLiteral("Deteksi gagal"));
}
