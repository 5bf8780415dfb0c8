/*
 * Builds an audio list page from placeholder parts: a row of six buttons above a four-column
 * table. The constructor does all the work and leaves the controls in members, with no signal
 * connected here. The page is the parent of the buttons and the table, so they are deleted with
 * it.
 */
#include "ui/tabs_audio.h"

#include "ui/placeholder_pages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TabAudio::TabAudio(QWidget *parent) : QWidget(parent)
{
    btn_add_audio = placeholder_button(QStringLiteral("Tambah File\u2026"), QStringLiteral("vandrelToolButtonAdd"), this);
    btn_remove = placeholder_button(QStringLiteral("Hapus Terpilih"), QStringLiteral("vandrelToolButtonDanger"), this);
    btn_clear = placeholder_button(QStringLiteral("Bersihkan List"), QStringLiteral("vandrelToolButtonNeutral"), this);
    // The call also fills the two action members, which have no valid menu action before it.
    btn_up = placeholder_reorder_button(QStringLiteral("Naik"), &act_up_one, &act_up_top, QStringLiteral("Naik 1"),
                                        QStringLiteral("Ke Atas"), this);
    btn_down = placeholder_reorder_button(QStringLiteral("Turun"), &act_down_one, &act_down_bottom,
                                          QStringLiteral("Turun 1"), QStringLiteral("Ke Bawah"), this);
    btn_shuffle = placeholder_button(QStringLiteral("Shuffle Audio"), QStringLiteral("vandrelToolButtonShuffle"), this);
    table = new PlaceholderFileTable(this);

    auto *row = new QHBoxLayout;
    // The casts give the list a single pointer type for both button classes.
    for (QWidget *w : {static_cast<QWidget *>(btn_add_audio), static_cast<QWidget *>(btn_remove),
                       static_cast<QWidget *>(btn_clear), static_cast<QWidget *>(btn_up),
                       static_cast<QWidget *>(btn_down), static_cast<QWidget *>(btn_shuffle)})
        row->addWidget(w);
    // The stretch takes the spare width, keeping the buttons together at the start of the row.
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(table, 1);
}
