#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A ring drawn around the widget that got the focus from the keyboard (Tab, Shift+Tab, a
// mnemonic). The application's style sheet gives most buttons their own borders, which hide
// Qt's focus frame; the ring is drawn on top instead, and only for keyboard focus, so a mouse
// click leaves no ring behind.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Installs one ring for the whole application (idempotent).
    static void install();
    // The widget the ring surrounds while it is shown, else null.
    static QWidget *target();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void _follow(QWidget *widget);
    void _place();

    QPointer<QWidget> _target;
    // A child of the target's parent, so it scrolls and clips with the target; it dies with
    // that parent and is made again for the next target.
    QPointer<QWidget> _ring;
};
