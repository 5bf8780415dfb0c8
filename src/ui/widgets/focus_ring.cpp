/*
 * Draws a ring round the widget that got focus from the keyboard. One application-wide event
 * filter passes focus changes to _follow, which stores the target, and geometry changes to _place,
 * which moves, shows or hides a single ring widget. The ring is a sibling of its target, because a
 * child would be clipped at the target's edges. install() does nothing until the application
 * object exists, and repeated calls add no second filter.
 */
#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int RING_GAP = 2;
constexpr int RING_WIDTH = 2;
const QColor RING_COLOUR(0x25, 0x63, 0xeb);  // 5.2:1 against white

class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The ring lies on top of its target, so mouse events have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(RING_COLOUR, RING_WIDTH));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path; insetting by half its width, 1 px here, keeps the whole
        // stroke inside the widget.
        const qreal half = RING_WIDTH / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 5, 5);
    }
};

QPointer<FocusRing> &the_ring()
{
    // The application owns the ring object; QPointer turns null when it is deleted.
    static QPointer<FocusRing> ring;
    return ring;
}

} // namespace

void FocusRing::install()
{
    if (the_ring() || !qApp)
        return;
    auto *ring = new FocusRing(qApp);
    the_ring() = ring;
    qApp->installEventFilter(ring);
}

QWidget *FocusRing::target()
{
    FocusRing *ring = the_ring();
    return ring && ring->_ring && ring->_ring->isVisible() ? ring->_target.data() : nullptr;
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto *widget = qobject_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                              || reason == Qt::ShortcutFocusReason;
        // Focus on a window itself, or on an object that is no widget, leaves the ring as it was.
        // Focus by mouse or other non-keyboard reasons clears it.
        if (widget && !widget->isWindow())
            _follow(keyboard ? widget : nullptr);
        break;
    }
    case QEvent::FocusOut:
        if (watched == _target)
            _follow(nullptr);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        if (_target && watched == _target)
            _place();
        break;
    default:
        break;
    }
    // Returning false lets the event go on to its receiver; the filter only watches.
    return false;
}

void FocusRing::_follow(QWidget *widget)
{
    _target = widget;
    _place();
}

void FocusRing::_place()
{
    QWidget *widget = _target;
    if (!widget || !widget->isVisible() || !widget->parentWidget()) {
        if (_ring)
            _ring->hide();
        return;
    }
    // Geometry is relative to the parent, so a target under another parent needs a new ring there.
    if (!_ring || _ring->parentWidget() != widget->parentWidget()) {
        delete _ring.data();
        _ring = new RingWidget(widget->parentWidget());
    }
    const int grow = RING_GAP + RING_WIDTH;
    // With grow at 4, a target at (10, 10) of 100 x 30 gets a ring at (6, 6) of 108 x 38: a 2 px
    // stroke outside a 2 px gap.
    _ring->setGeometry(widget->geometry().adjusted(-grow, -grow, grow, grow));
    _ring->show();
    _ring->raise();
}
