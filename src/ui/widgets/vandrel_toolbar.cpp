#include "ui/widgets/vandrel_toolbar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A round badge with an arrow, drawn here: Qt's standard arrow icons are read from four PNG
// files each, which took a tenth of the window's start-up.
QIcon _arrow_icon(bool up)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 70));
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        // Arrow pointing up; turned over for down.
        if (!up) {
            painter.translate(8, 8);
            painter.rotate(180);
            painter.translate(-8, -8);
        }
        painter.setBrush(Qt::white);
        const QPointF head[] = {{8, 2.5}, {12.5, 7.5}, {9.6, 7.5}, {9.6, 13}, {6.4, 13}, {6.4, 7.5}, {3.5, 7.5}};
        painter.drawPolygon(head, 7);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A split button's menu is reached with the mouse on its arrow only; keyboard users open it
// with Alt+Down (or Alt+Up, or F4), as they open a combo box's list.
class _MenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QToolButton *>(watched);
        if (!button || event->type() != QEvent::KeyPress || !button->menu())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool alt_arrow = mods == Qt::AltModifier && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up);
        const bool f4 = mods == Qt::NoModifier && key->key() == Qt::Key_F4;
        if (!alt_arrow && !f4)
            return false;
        button->showMenu();
        return true;
    }
};

QToolButton *_split_button(QWidget *parent, const QString &text, bool up, int min_h, int max_h,
                           const QSizePolicy &size_policy)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("vandrelToolReorder"));
    button->setText(text);
    button->setIcon(_arrow_icon(up));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setAutoRaise(false);
    button->setMinimumHeight(min_h);
    button->setMaximumHeight(max_h);
    button->setMinimumWidth(96);
    button->setSizePolicy(size_policy);
    button->setMenu(new QMenu(button));
    button->installEventFilter(new _MenuKeys(button));
    return button;
}

} // namespace

ReorderToolButtons build_reorder_tool_buttons(QWidget *parent, int min_h, int max_h, const QSizePolicy &size_policy)
{
    ReorderToolButtons b;
    b.up = _split_button(parent, QStringLiteral("Naik"), true, min_h, max_h, size_policy);
    b.down = _split_button(parent, QStringLiteral("Turun"), false, min_h, max_h, size_policy);
    b.up_one = b.up->menu()->addAction(QStringLiteral("Pindah ke atas"));
    b.to_top = b.up->menu()->addAction(QStringLiteral("Pindah paling atas"));
    b.down_one = b.down->menu()->addAction(QStringLiteral("Pindah ke bawah"));
    b.to_bottom = b.down->menu()->addAction(QStringLiteral("Pindah paling bawah"));
    return b;
}
