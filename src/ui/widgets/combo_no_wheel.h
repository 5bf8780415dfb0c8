#pragma once

#include <QComboBox>
#include <QWheelEvent>

// A combo box the mouse wheel cannot change: turning the wheel over a page scrolls the page
// (the ignored event goes on to the parent) instead of changing a setting by accident.
class NoWheelComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};
