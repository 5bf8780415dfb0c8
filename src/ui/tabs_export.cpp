/*
 * Builds a form for the output name, output folder and encoder status, with a hint line below that
 * can be shown or hidden. The fields are public and are read or filled directly; only the hint has
 * a setter, because its text and visibility have to change together.
 */
#include "ui/tabs_export.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TabExport::TabExport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabExportPanel"));
    output_name = new QLineEdit(QStringLiteral("hasil_vandrel.mp4"), this);
    output_dir = new QLineEdit(this);
    btn_pick_output = new QPushButton(QStringLiteral("Folder\u2026"), this);
    btn_pick_output->setObjectName(QStringLiteral("exportSideButton"));
    encoder_info = new QLineEdit(QStringLiteral("Belum dideteksi"), this);
    encoder_info->setReadOnly(true);
    btn_detect_encoder = new QPushButton(QStringLiteral("Deteksi\u2026"), this);
    btn_detect_encoder->setObjectName(QStringLiteral("exportSideButton"));
    lbl_encoder_hint = new QLabel(this);
    lbl_encoder_hint->setTextFormat(Qt::RichText);
    lbl_encoder_hint->setWordWrap(true);
    // Stays hidden until set_encoder_hints gets a non-empty list.
    lbl_encoder_hint->hide();

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Nama File Output"), output_name);
    auto *dir_row = new QHBoxLayout;
    dir_row->addWidget(output_dir, 1);
    dir_row->addWidget(btn_pick_output);
    form->addRow(QStringLiteral("Folder Output"), dir_row);
    auto *encoder_row = new QHBoxLayout;
    encoder_row->addWidget(encoder_info, 1);
    encoder_row->addWidget(btn_detect_encoder);
    form->addRow(QStringLiteral("Status Encoder"), encoder_row);
    form->addRow(lbl_encoder_hint);
}

void TabExport::set_encoder_hints(const QStringList &hints)
{
    if (hints.isEmpty()) {
        lbl_encoder_hint->clear();
        lbl_encoder_hint->hide();
        return;
    }
    // The label is rich text and the hints go in unescaped, so they must already be valid markup.
    // Two hints A and B become A, two line breaks, then B, all in one styled span.
    lbl_encoder_hint->setText(QStringLiteral("<span style='color:#64748b;font-size:11px'>") +
                              hints.join(QStringLiteral("<br/><br/>")) + QStringLiteral("</span>"));
    lbl_encoder_hint->show();
}
