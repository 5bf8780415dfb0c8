/*
 * Lays out a tool panel above a four-column file table and turns the rows it is given into table
 * items. The check box is the one source of the on/off state: is_enabled(), is_active() and
 * adding_allowed() read it, and its toggled signal greys the other controls through
 * _on_enabled_toggled(). Buttons and table are handed to the base page through
 * connect_list_controls(), and a changed list comes back as a complete set_rows() call.
 */
#include "ui/pages/backsound_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/widgets/page_parts.h"
#include "ui/widgets/table_preview_cell.h"
#include "ui/widgets/window_metrics.h"


TabBacksound::TabBacksound(QWidget *parent)
    : ListPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("vandrelToolBarPanel"));
    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(6, 6, 6, 6);
    panel_layout->setSpacing(6);

    btn_add = make_toolbar_button(QStringLiteral("Tambah Backsound\u2026"), QStringLiteral("vandrelToolButtonAdd"), 148, panel);
    btn_remove = make_toolbar_button(QStringLiteral("Hapus Terpilih"), QStringLiteral("vandrelToolButtonDanger"), 128, panel);
    btn_clear = make_toolbar_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), 118, panel);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    for (QPushButton *button : {btn_add, btn_remove, btn_clear})
        buttons->addWidget(button, 1);
    panel_layout->addLayout(buttons);

    chk_enabled = new QCheckBox(QStringLiteral("Aktifkan Backsound"), panel);
    chk_enabled->setChecked(true);
    chk_enabled->setToolTip(QStringLiteral("Centang untuk menyertakan backsound saat export.\n"
                                           "Nonaktifkan jika ingin export tanpa backsound sementara."));
    auto *volume_label = new QLabel(QStringLiteral("Volume Backsound"), panel);
    volume_label->setToolTip(QStringLiteral("Atur volume backsound relatif terhadap audio utama.\n"
                                            "Default 25% agar tidak bersaing dengan suara asli video."));
    volume = new QSlider(Qt::Horizontal, panel);
    volume->setRange(0, 150);
    volume->setValue(25);
    volume->setMaximumHeight(22);
    volume->setToolTip(QStringLiteral("0% = senyap, 100% = volume penuh, 150% = diperkuat"));
    lbl_volume = new QLabel(QStringLiteral("25%"), panel);
    lbl_volume->setMinimumWidth(44);
    lbl_volume->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // setValue() above runs before this connection, so the label's first text, 25%, is a literal
    // that has to match the slider's start value.
    connect(volume, &QSlider::valueChanged, lbl_volume,
            [this](int value) { lbl_volume->setText(QString::number(value) + QLatin1Char('%')); });
    auto *options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(10);
    options->addWidget(chk_enabled);
    options->addSpacing(12);
    options->addWidget(volume_label);
    options->addWidget(volume, 1);
    options->addWidget(lbl_volume);
    panel_layout->addLayout(options);

    auto *hint = new QLabel(QStringLiteral("Backsound akan di-<b>mix</b> bersama audio utama — atur volume agar tidak "
                                           "bersaing dengan suara asli video/audio."),
                            panel);
    hint->setObjectName(QStringLiteral("loopHintLabel"));
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    panel_layout->addWidget(hint);
    layout->addWidget(panel);

    table = new QTableWidget(0, 4, this);
    setup_plain_file_table(table, vandrel_table_min_height(), vandrel_table_row_height(), 88);
    table->setShowGrid(false);
    layout->addWidget(table, 1);
    connect_list_controls(btn_add, btn_remove, btn_clear, nullptr, nullptr, table);

    connect(chk_enabled, &QCheckBox::toggled, this, &TabBacksound::_on_enabled_toggled);
    // setChecked(true) ran before the connection, so no signal has announced the state yet; this
    // call applies it once by hand.
    _on_enabled_toggled(chk_enabled->isChecked());
}

// The check box must stay out of this loop: disabled along with the rest, it could not be ticked
// again.
void TabBacksound::_on_enabled_toggled(bool checked)
{
    // The list stays; a disabled table reports no clicks, so no preview starts either.
    for (QWidget *w : {static_cast<QWidget *>(volume), static_cast<QWidget *>(lbl_volume),
                       static_cast<QWidget *>(btn_add), static_cast<QWidget *>(btn_remove),
                       static_cast<QWidget *>(btn_clear), static_cast<QWidget *>(table)})
        w->setEnabled(checked);
    update_add_button();
}

bool TabBacksound::adding_allowed() const
{
    return chk_enabled->isChecked();
}

bool TabBacksound::is_enabled() const
{
    return chk_enabled->isChecked();
}

// Goes through the check box, whose toggled signal updates the other controls; setting the value
// it already has emits nothing and changes nothing.
void TabBacksound::set_music_enabled(bool enabled)
{
    chk_enabled->setChecked(enabled);
}

void TabBacksound::set_rows(const QList<QVariantList> &rows)
{
    // Dropping the rows first deletes their items too, since the table owns them, so a call
    // replaces the whole content and an empty list leaves an empty table.
    table->setRowCount(0);
    const int rh = vandrel_table_row_height();
    // Exactly the adaptive height: the header's font-based minimum would otherwise round it up.
    table->verticalHeader()->setMinimumSectionSize(rh);
    table->verticalHeader()->setDefaultSectionSize(rh);
    for (const QVariantList &values : rows) {
        const int r = table->rowCount();
        table->insertRow(r);
        table->setRowHeight(r, rh);
        // Values past the third are not read. A row with fewer yields empty text, because
        // QList::value() returns a default QVariant for a missing index.
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(values.value(c).toString());
            // Without the editable flag a double click cannot start changing the text in place.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The name is left-aligned, and its tooltip gives the full text when the column is too
            // narrow for it.
            if (c == 1) {
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                item->setToolTip(item->text());
            } else {
                item->setTextAlignment(Qt::AlignCenter);
            }
            table->setItem(r, c, item);
        }
        table->setItem(r, 3, make_preview_item());
    }
}

// Switched on with an empty list counts as inactive, which is_enabled() alone would not tell.
bool TabBacksound::is_active() const
{
    return chk_enabled->isChecked() && table->rowCount() > 0;
}

int TabBacksound::volume_value() const
{
    return volume->value();
}
