/*
 * Builds the loop page and answers questions about it straight from its widgets, so no separate
 * copy of the mode or length choice can drift from what is shown. The constructor lays out the
 * mode row, the file buttons, the length choices and the table, then connects the signals and runs
 * both refresh methods once. After that, apply_mode_ui() follows the mode radios and
 * _update_target_inputs() the length radios. Rows come in through set_items(), and user requests
 * leave as the signals of ListPage plus mode_clicked().
 */
#include "ui/pages/loop_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/base/duration_presets.h"
#include "core/media/ffprobe_utils.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/widgets/page_parts.h"
#include "ui/widgets/table_preview_cell.h"
#include "ui/widgets/vandrel_toolbar.h"
#include "ui/widgets/window_metrics.h"


namespace {

// The row has no parent yet; the caller must pass it to addLayout(), which takes ownership.
QHBoxLayout *_option_row(int spacing, bool no_margins)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    if (no_margins)
        row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

TabLoop::TabLoop(QWidget *parent) : ListPage(parent)
{
    const int h_main = loop_primary_control_height();
    const int h_sub = loop_secondary_control_height();
    // One pixel taller than the primary controls, at most 30, but never below the secondary
    // height: 26 and 24 give max(24, min(30, 27)) = 27.
    const int h_combo = std::max(h_sub, std::min(30, h_main + 1));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 4, 3, 4);
    layout->setSpacing(loop_layout_spacing());

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("vandrelToolBarPanel"));
    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(6, 6, 6, 6);
    panel_layout->setSpacing(6);

    // Mode.
    radio_loop_video = new QRadioButton(QStringLiteral("Loop Video"), panel);
    radio_loop_audio = new QRadioButton(QStringLiteral("Loop Audio"), panel);
    // All five radios of the page share the panel as parent, and Qt makes such siblings exclusive
    // together by default. The separate mode and length groups let one of each stay checked.
    mode_group = new QButtonGroup(this);
    mode_group->setExclusive(true);
    auto *mode_row = _option_row(10, false);
    auto *mode_heading = new QLabel(QStringLiteral("Mode:"), panel);
    mode_heading->setObjectName(QStringLiteral("loopModeHeading"));
    mode_row->addWidget(mode_heading);
    for (QRadioButton *radio : {radio_loop_video, radio_loop_audio}) {
        radio->setObjectName(QStringLiteral("loopModeRadio"));
        radio->setMinimumHeight(h_main);
        mode_group->addButton(radio);
        mode_row->addWidget(radio);
    }
    radio_loop_video->setChecked(true);

    chk_mute_audio = new QCheckBox(QStringLiteral("Mute Audio (hilangkan suara dari video)"), panel);
    chk_mute_audio->setToolTip(QStringLiteral("Centang untuk menghasilkan video tanpa suara.\n"
                                              "Berguna jika ingin menambah audio/backsound sendiri setelah export."));
    // On the mode's row, as the choices the list, its length and the list share a 600-pixel
    // screen: every row saved here is a row of the list shown.
    mode_row->addSpacing(16);
    mode_row->addWidget(chk_mute_audio);
    mode_row->addStretch(1);
    panel_layout->addLayout(mode_row);

    // Files.
    btn_add_video = make_toolbar_button(QString(), QStringLiteral("vandrelToolButtonAdd"), 88, panel);
    btn_remove = make_toolbar_button(QStringLiteral("Hapus Terpilih"), QStringLiteral("vandrelToolButtonDanger"), 88, panel);
    btn_clear = make_toolbar_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), 88, panel);
    // The order of the cycle is the order of the list; without these only a mouse could change it.
    const int h_btn = vandrel_toolbar_button_height();
    const ReorderToolButtons reorder = build_reorder_tool_buttons(
        panel, h_btn, std::min(30, h_btn + 2), QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    auto *button_row = _option_row(6, false);
    for (QWidget *button : std::initializer_list<QWidget *>{btn_add_video, btn_remove, btn_clear, reorder.up, reorder.down})
        button_row->addWidget(button, 1);
    panel_layout->addLayout(button_row);

    // Length of the result.
    // Heading and hint share the rows of the choices: at 1024 x 600 each row of their own cost
    // the list below a row.
    auto *target_heading =
        new QLabel(QStringLiteral("<b>Panjang hasil</b> <span style=\"color:#71717a\">(satu opsi)</span>"), panel);
    target_heading->setTextFormat(Qt::RichText);

    radio_target_count = new QRadioButton(QStringLiteral("Jumlah ulang siklus"), panel);
    radio_target_preset = new QRadioButton(QStringLiteral("Preset durasi"), panel);
    radio_target_custom = new QRadioButton(QStringLiteral("Durasi kustom (HH:MM:SS)"), panel);
    // Parented to the page; the group only coordinates the radios, which belong to the panel.
    target_kind_group = new QButtonGroup(this);
    target_kind_group->setExclusive(true);
    for (QRadioButton *radio : {radio_target_preset, radio_target_count, radio_target_custom}) {
        radio->setObjectName(QStringLiteral("loopTargetRadio"));
        target_kind_group->addButton(radio);
    }
    radio_target_count->setChecked(true);

    spin_cycle_repeat = new QSpinBox(panel);
    spin_cycle_repeat->setRange(1, 999999);
    spin_cycle_repeat->setValue(10);
    spin_cycle_repeat->setMinimumHeight(h_sub);
    spin_cycle_repeat->setMaximumHeight(28);
    spin_cycle_repeat->setMaximumWidth(120);
    auto *count_row = _option_row(8, true);
    count_row->addWidget(target_heading);
    count_row->addSpacing(8);
    count_row->addWidget(radio_target_count);
    count_row->addWidget(new QLabel(QStringLiteral("Kali:"), panel));
    count_row->addWidget(spin_cycle_repeat);
    count_row->addSpacing(16);

    cmb_target = new NoWheelComboBox(panel);
    // The seconds travel as item data, so preset_duration_seconds() never has to parse the label.
    for (const DurationPreset &preset : duration_presets())
        cmb_target->addItem(preset.label, preset.seconds);
    cmb_target->setMinimumHeight(h_combo);
    cmb_target->setMaximumHeight(28);
    // The count and the preset share a row (see the mode's row).
    count_row->addWidget(radio_target_preset);
    count_row->addWidget(new QLabel(QStringLiteral("Preset:"), panel));
    count_row->addWidget(cmb_target, 1);
    panel_layout->addLayout(count_row);

    edit_custom_duration = new QLineEdit(panel);
    edit_custom_duration->setPlaceholderText(QStringLiteral("00:45:00"));
    edit_custom_duration->setMinimumHeight(h_sub);
    edit_custom_duration->setMaximumHeight(28);
    edit_custom_duration->setMaximumWidth(160);
    auto *hint = new QLabel(
        QStringLiteral("Ulang: total = kali \u00d7 durasi satu siklus daftar. Kustom: potong pada waktu yang diisi."), panel);
    hint->setObjectName(QStringLiteral("loopHintLabel"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    auto *custom_row = _option_row(8, true);
    custom_row->addWidget(radio_target_custom);
    custom_row->addWidget(edit_custom_duration);
    custom_row->addSpacing(8);
    custom_row->addWidget(hint, 1);
    panel_layout->addLayout(custom_row);
    layout->addWidget(panel);

    // The page's own updates are connected first, so a mode click has updated the page before
    // the window's confirmation (connected later to the same signal) looks at it.
    connect(target_kind_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton *) { _update_target_inputs(); });
    // buttonClicked also fires for a click on the radio that is already checked, so mode_clicked()
    // does not prove that the mode changed.
    connect(mode_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton *) {
                apply_mode_ui();
                emit mode_clicked();
            });

    // The four columns are filled by set_items(): number, name, duration and preview. ListPage
    // relies on the preview being column 3.
    table = new QTableWidget(0, 4, this);
    setup_plain_file_table(table, loop_table_min_height(), loop_table_row_height(), 100);
    // The list takes the height that is left, never more: the hint's wrapping makes the scroll
    // area size the page by its preferred heights, and the list's preferred height pushed the
    // page a few pixels past the view, which then scrolled.
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    layout->addWidget(table, 1);
    // Needs the buttons and the table to exist already. The null stands for the shuffle button,
    // which this page does not have.
    connect_list_controls(btn_add_video, btn_remove, btn_clear, nullptr, &reorder, table);
    connect(table, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem *) { emit preview_clicked(current_row()); });

    // Checking a radio from code emits no buttonClicked, so the initial state is applied by hand.
    // The add button gets its text here, having been created with an empty one.
    apply_mode_ui();
    _update_target_inputs();
}

// The group is exclusive and starts with video checked, so testing one radio decides between both
// modes.
LoopMode TabLoop::current_loop_mode() const
{
    return radio_loop_video->isChecked() ? MODE_VIDEO : MODE_AUDIO;
}

// With no click there is no buttonClicked to refresh the page, hence the direct call to
// apply_mode_ui(), made after the radio has changed because it reads the mode from there.
void TabLoop::set_loop_mode(LoopMode mode)
{
    {
        const QSignalBlocker blocker(mode_group);
        (mode == MODE_VIDEO ? radio_loop_video : radio_loop_audio)->setChecked(true);
    }
    apply_mode_ui();
}

// Hiding the mute box does not uncheck it. A tick set in video mode is ignored by is_mute_audio()
// during audio mode and counts again once the user returns to video.
void TabLoop::apply_mode_ui()
{
    const bool video = current_loop_mode() == MODE_VIDEO;
    btn_add_video->setText(video ? QStringLiteral("Tambah File Video\u2026") : QStringLiteral("Tambah File Audio\u2026"));
    chk_mute_audio->setVisible(video);
}

bool TabLoop::is_mute_audio() const
{
    return current_loop_mode() == MODE_VIDEO && chk_mute_audio->isChecked();
}

// One of the three radios is checked at all times, so when neither count nor custom is, preset is
// what remains.
LoopTarget TabLoop::target_kind() const
{
    if (radio_target_count->isChecked())
        return LoopTarget::Count;
    if (radio_target_custom->isChecked())
        return LoopTarget::Custom;
    return LoopTarget::Preset;
}

// Falls back to 1800 seconds, that is 30 minutes, when the combo has no current item or its data
// is not a number.
int TabLoop::preset_duration_seconds() const
{
    bool ok = false;
    const int seconds = cmb_target->currentData().toInt(&ok);
    return ok ? seconds : 1800;
}

int TabLoop::loop_cycle_repeat_count() const
{
    return spin_cycle_repeat->value();
}

// Only the outer blanks are removed, so " 00:45:00 " becomes "00:45:00". The text is not checked
// here: it may be empty or no valid time, and the caller has to deal with that.
QString TabLoop::custom_duration_text() const
{
    return edit_custom_duration->text().trimmed();
}

// Leaves only the input of the checked radio usable. The disabled ones keep their values, so
// switching back restores what was entered.
void TabLoop::_update_target_inputs()
{
    cmb_target->setEnabled(radio_target_preset->isChecked());
    spin_cycle_repeat->setEnabled(radio_target_count->isChecked());
    edit_custom_duration->setEnabled(radio_target_custom->isChecked());
}

// Rebuilds the whole table. Dropping all rows also loses the current row, so a caller that wants
// to keep it must restore it with set_current_row() afterwards.
void TabLoop::set_items(const QList<LoopMediaItem> &items)
{
    table->setRowCount(0);
    const int rh = loop_table_row_height();
    table->verticalHeader()->setDefaultSectionSize(rh);
    const auto cell = [](const QString &text, Qt::Alignment alignment) {
        auto *item = new QTableWidgetItem(text);
        // Without the editable flag a double click cannot open a cell editor, which leaves it free
        // to request the preview.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setTextAlignment(alignment);
        return item;
    };
    for (int i = 0; i < items.size(); ++i) {
        const LoopMediaItem &media = items.at(i);
        table->insertRow(i);
        table->setRowHeight(i, rh);
        // Numbers are shown from 1, while the signals carry rows counted from 0.
        table->setItem(i, 0, cell(QString::number(i + 1), Qt::AlignCenter));
        const QString kind = media.is_audio_only ? QStringLiteral("Audio") : QStringLiteral("Video");
        // Both values go into one arg() call, which replaces them in a single pass. With chained
        // calls a file name containing "%2" would itself be taken for a placeholder.
        table->setItem(i, 1, cell(QStringLiteral("[%1] %2").arg(kind, media.name), Qt::AlignLeft | Qt::AlignVCenter));
        table->setItem(i, 2, cell(format_seconds(media.duration), Qt::AlignCenter));
        table->setItem(i, 3, make_preview_item());
    }
}
