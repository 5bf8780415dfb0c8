/*
 * Puts one title label at the top of the page and lets a stretch fill the remaining height.
 */
#include "ui/tabs_compress.h"

#include <QLabel>
#include <QVBoxLayout>

TabCompress::TabCompress(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Kompres Video"), this);
    title->setObjectName(QStringLiteral("compressSectionTitle"));
    layout->addWidget(title);
    layout->addStretch(1);
}
