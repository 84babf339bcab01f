/*
 * Turns each vertical wheel event on a widget into a synthetic key press and release sent straight
 * to that widget, then swallows the wheel event.
 */
#include "WheelKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

int TWheelKeyFilter::KeyForWheel(int Delta, bool Ctrl)
{
    if (Ctrl)
        return Delta > 0 ? Qt::Key_PageUp : Qt::Key_PageDown;
    return Delta > 0 ? Qt::Key_Up : Qt::Key_Down;
}

bool TWheelKeyFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::Wheel || !Watched->isWidgetType())
        return QObject::eventFilter(Watched, Event);
    auto* wheel = static_cast<QWheelEvent*>(Event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0)
        return QObject::eventFilter(Watched, Event);
    const int key = KeyForWheel(delta, wheel->modifiers() & Qt::ControlModifier);
    // Keys go without modifiers, so Ctrl only picks Page Up or Down. One wheel event gives one key
    // whatever its delta, so 240 still moves once.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(Watched, &press);
    QApplication::sendEvent(Watched, &release);
    return true;
}
