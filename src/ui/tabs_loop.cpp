/*
 * Builds the loop page and keeps the add button's caption in step with the chosen mode. The radio
 * buttons are the only store of that mode: current_loop_mode reads them and apply_mode_ui derives
 * the caption from the answer. A user's click gets there through the button group, set_loop_mode
 * makes the call itself, and the constructor does so once at its end.
 */
#include "ui/tabs_loop.h"

#include "ui/placeholder_pages.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

const QString TabLoop::MODE_VIDEO = QStringLiteral("video");
const QString TabLoop::MODE_AUDIO = QStringLiteral("audio");

TabLoop::TabLoop(QWidget *parent) : QWidget(parent)
{
    radio_loop_video = new QRadioButton(QStringLiteral("Loop Video"), this);
    radio_loop_video->setObjectName(QStringLiteral("loopModeRadio"));
    radio_loop_audio = new QRadioButton(QStringLiteral("Loop Audio"), this);
    radio_loop_audio->setObjectName(QStringLiteral("loopModeRadio"));
    radio_loop_video->setChecked(true);
    mode_group = new QButtonGroup(this);
    mode_group->setExclusive(true);
    mode_group->addButton(radio_loop_video);
    mode_group->addButton(radio_loop_audio);
    // buttonClicked fires for a user's click but not for setChecked, which is why set_loop_mode
    // has to refresh the caption itself.
    connect(mode_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton *) { apply_mode_ui(); });

    // Created without a caption; apply_mode_ui supplies it once both radios exist.
    btn_add_video = placeholder_button(QString(), QStringLiteral("vandrelToolButtonAdd"), this);
    btn_remove = placeholder_button(QStringLiteral("Hapus Terpilih"), QStringLiteral("vandrelToolButtonDanger"), this);
    btn_clear = placeholder_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), this);
    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("vandrelFileTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("Nama File"), QStringLiteral("Durasi"), QStringLiteral("Aksi")});

    auto *mode_row = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Mode:"), this);
    heading->setObjectName(QStringLiteral("loopModeHeading"));
    mode_row->addWidget(heading);
    mode_row->addWidget(radio_loop_video);
    mode_row->addWidget(radio_loop_audio);
    mode_row->addStretch(1);
    auto *button_row = new QHBoxLayout;
    button_row->addWidget(btn_add_video);
    button_row->addWidget(btn_remove);
    button_row->addWidget(btn_clear);
    button_row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(mode_row);
    layout->addLayout(button_row);
    layout->addWidget(table, 1);
    apply_mode_ui();
}

QString TabLoop::current_loop_mode() const
{
    return radio_loop_video->isChecked() ? MODE_VIDEO : MODE_AUDIO;
}

// A mode other than MODE_VIDEO selects audio, an unknown one included, so no value leaves the page
// without a mode.
void TabLoop::set_loop_mode(const QString &mode)
{
    {
        // Silences the group only while the radio changes; the radios' own signals still go out.
        // The inner scope lifts the block before the caption is refreshed.
        const QSignalBlocker blocker(mode_group);
        (mode == MODE_VIDEO ? radio_loop_video : radio_loop_audio)->setChecked(true);
    }
    apply_mode_ui();
}

void TabLoop::apply_mode_ui()
{
    btn_add_video->setText(current_loop_mode() == MODE_VIDEO ? QStringLiteral("Tambah File Video\u2026")
                                                             : QStringLiteral("Tambah File Audio\u2026"));
}
