#pragma once
// Hands every key pressed anywhere in the window to the station's key handlers, with the
// station's key codes: 13 Enter, 27 Escape, 273 Up, 274 Down, other keys by their
// character, and where the focus is. A key that a handler took goes no further.
#include "app/key_dispatch.h"

#include <QObject>
#include <QStringList>

class QQuickItem;

namespace tolvar {

class Tolvar;

int station_key_code(int qt_key, const QString& text);
QStringList station_modifiers(Qt::KeyboardModifiers modifiers);
// The program entry, another text field, or neither, for the item that has the focus.
KeyFocus key_focus(const QQuickItem* focused);

class WindowKeys : public QObject {
public:
    WindowKeys(Tolvar* app, QObject* parent)
        : QObject(parent)
        , app_(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tolvar* app_;
};

} // namespace tolvar
