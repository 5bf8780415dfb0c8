/*
 * Turns a drag or a click into one local file path. A drop takes the path straight from the event,
 * while clicks and keys go through choose(), which asks the replaceable choose_file callback; both
 * routes end in file_dropped, and neither emits it for an empty path. The drag handlers use the
 * widget's own style sheet as highlight state: entering sets it, leaving or dropping clears it.
 */
#include "ui/widgets/media_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

MediaDropZone::MediaDropZone(const MediaDropZoneLook &look, QWidget *parent) : QFrame(parent), _look(look)
{
    setObjectName(look.object_name);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // The zone is the page's only way to a file besides dragging one: Tab must reach it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(look.text);
    setAccessibleDescription(look.hint);
    setMinimumHeight(90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Callers can replace this after construction, but not with an empty std::function: choose()
    // calls it unchecked and that would throw.
    choose_file = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(4);
    lbl_symbol = new QLabel(look.symbol, this);
    lbl_symbol->setStyleSheet(QStringLiteral("font-size: 28px; background: transparent;"));
    lbl_text = new QLabel(look.text, this);
    lbl_text->setObjectName(look.text_object_name);
    lbl_hint = new QLabel(look.hint, this);
    lbl_hint->setObjectName(look.hint_object_name);
    for (QLabel *label : {lbl_symbol, lbl_text, lbl_hint}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

void MediaDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setStyleSheet(_look.highlight_style);
    } else {
        event->ignore();
    }
}

void MediaDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setStyleSheet(QString());
    QFrame::dragLeaveEvent(event);
}

void MediaDropZone::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here too.
    setStyleSheet(QString());
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    // Further files of a multiple drop are left out. A web link passes hasUrls() but gives an
    // empty toLocalFile(), so nothing is emitted for it.
    const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    event->acceptProposedAction();
    if (!path.isEmpty())
        emit file_dropped(path);
}

void MediaDropZone::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    choose();
}

void MediaDropZone::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that bit is masked out; Ctrl+Enter still
    // fails the test and goes to QFrame.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        choose();
        return;
    }
    QFrame::keyPressEvent(event);
}

void MediaDropZone::choose()
{
    const QString path = choose_file(_look.chooser_title, _look.chooser_filter);
    if (!path.isEmpty())
        emit file_dropped(path);
}
