/*
 * Lays a progress label over the bottom edge of a list's viewport. of() finds the banner by object
 * name among the viewport's direct children or creates it hidden; show_progress() then sets text,
 * place and visibility, and the event filter keeps it at the edge when the viewport is resized.
 */
#include "ui/widgets/reading_banner.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include "core/media/batch_probe.h"

namespace {
const char *const OBJECT_NAME = "vandrelReadingBanner";
}

ReadingBanner::ReadingBanner(QAbstractScrollArea *list) : QLabel(list->viewport()), _list(list)
{
    setObjectName(QLatin1String(OBJECT_NAME));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("background: #eef2ff; color: #3730a3; border-top: 1px solid #c7d2fe;"
                                 " padding: 4px; font-weight: 600;"));
    // Clicks and drops go to the list underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    list->viewport()->installEventFilter(this);
    hide();
}

ReadingBanner *ReadingBanner::find(QAbstractScrollArea *list)
{
    if (!list)
        return nullptr;
    return list->viewport()->findChild<ReadingBanner *>(QLatin1String(OBJECT_NAME), Qt::FindDirectChildrenOnly);
}

ReadingBanner *ReadingBanner::of(QAbstractScrollArea *list)
{
    ReadingBanner *banner = find(list);
    return banner ? banner : new ReadingBanner(list);
}

void ReadingBanner::show_progress(int done, int total)
{
    if (total <= 0) {
        hide();
        return;
    }
    setText(reading_progress_text(done, total));
    // Has to follow setText(), since the height comes from the size hint of the new text.
    _place();
    show();
    // Widgets added to the viewport later would otherwise lie over the banner.
    raise();
}

bool ReadingBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list->viewport() && event->type() == QEvent::Resize)
        _place();
    return QLabel::eventFilter(watched, event);
}

void ReadingBanner::_place()
{
    QWidget *viewport = _list->viewport();
    const int height = sizeHint().height();
    // In a 600 x 400 viewport a hint of 28 gives y = 372 and the full width.
    setGeometry(0, viewport->height() - height, viewport->width(), height);
}
