/*
 * Supplies FileListPage with this page's button texts and two numbers.
 */
#include "ui/pages/video_page.h"

TabVideo::TabVideo(QWidget *parent)
    : FileListPage({QStringLiteral("Hapus Video Terpilih"), 188, QStringLiteral("Shuffle Video"), 0}, parent)
{
}
