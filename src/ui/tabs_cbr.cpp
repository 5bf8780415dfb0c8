/*
 * Lays out a single title label at the top of the page, with a stretch taking the space below.
 */
#include "ui/tabs_cbr.h"

#include <QLabel>
#include <QVBoxLayout>

TabCbr::TabCbr(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("CONVERT TO CBR"), this);
    title->setObjectName(QStringLiteral("cbrSectionTitle"));
    layout->addWidget(title);
    layout->addStretch(1);
}
