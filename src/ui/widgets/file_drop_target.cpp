/*
 * Intercepts a page's drag and drop events and reports accepted drops through files_dropped. The
 * callback judges the URLs at each drag step and again at the drop. Handled events are consumed,
 * refused ones too, so the page's own handlers do not see them; the filter is the page's child and
 * dies with it.
 */
#include "ui/widgets/file_drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

FileDropTarget::FileDropTarget(QWidget *page, std::function<bool(const QList<QUrl> &)> accepts)
    : QObject(page), _accepts(std::move(accepts))
{
    page->setAcceptDrops(true);
    page->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *mime = drag->mimeData();
        if (mime && mime->hasUrls() && _accepts(mime->urls()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *mime = drop->mimeData();
        if (!mime || !mime->hasUrls() || !_accepts(mime->urls())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        emit files_dropped(mime->urls());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
