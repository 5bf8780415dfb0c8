/*
 * Adds one row to the panel of the inherited list page: a combo box for the playing order and a
 * slider for the volume. The page keeps no copy of either choice; audio_order() and
 * volume_percent() read the widgets at the moment of the call.
 */
#include "ui/pages/audio_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "core/plans/join_job.h"
#include "ui/widgets/combo_no_wheel.h"

TabAudio::TabAudio(QWidget *parent)
    : FileListPage({QStringLiteral("Hapus Terpilih"), 138, QStringLiteral("Shuffle Audio"), 4}, parent)
{
    cmb_order = new NoWheelComboBox(this);
    cmb_order->addItems({AUDIO_ORDER_LIST, AUDIO_ORDER_SHUFFLE, AUDIO_ORDER_MANUAL});
    cmb_order->setCurrentIndex(0);
    cmb_order->setMaximumHeight(28);

    volume = new QSlider(Qt::Horizontal, this);
    volume->setRange(0, 200);
    volume->setValue(100);
    volume->setMaximumHeight(22);

    lbl_volume = new QLabel(QStringLiteral("100%"), this);
    lbl_volume->setMinimumWidth(44);
    // Connected after the start value is set, so the label's first text is the literal above; a
    // changed default has to be written in both places.
    connect(volume, &QSlider::valueChanged, lbl_volume,
            [this](int value) { lbl_volume->setText(QString::number(value) + QLatin1Char('%')); });

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Mode Urutan Audio"), this));
    row->addWidget(cmb_order);
    row->addWidget(new QLabel(QStringLiteral("Volume Audio Baru"), this));
    row->addWidget(volume, 1);
    row->addWidget(lbl_volume);
    panel_layout()->addLayout(row);
}

AudioOrder TabAudio::audio_order() const
{
    return audio_order_for_text(cmb_order->currentText());
}

int TabAudio::volume_percent() const
{
    return volume->value();
}
