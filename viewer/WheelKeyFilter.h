#pragma once
#include <QObject>

// Application-wide: every mouse-wheel turn becomes a key press (and release) on the widget that
// received it: Up away from the user, Down towards; Page Up and Page Down with Ctrl.
class TWheelKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static int KeyForWheel(int Delta, bool Ctrl);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
