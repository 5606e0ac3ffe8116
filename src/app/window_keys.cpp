/*
 * Translates a window's key presses into the station's terms and offers them to the application
 * object. The event filter gets a code first, and only a key that has one goes on with its
 * modifier names and focus kind. The translating functions keep no state.
 */
#include "app/window_keys.h"

#include "app/tolvar.h"
#include "shell/station_constants.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tolvar {

int station_key_code(int qt_key, const QString& text) {
    switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return key_enter;
    case Qt::Key_Escape:
        return key_escape;
    case Qt::Key_Up:
        return key_up;
    case Qt::Key_Down:
        return key_down;
    default:
        break;
    }
    // Letter case is dropped: "P" and "p" both give 112. Text that is empty or starts with a
    // control character, such as a tab, gives 0.
    if (!text.isEmpty() && text.front().isPrint())
        return int(text.toLower().front().unicode());
    return 0;
}

QStringList station_modifiers(Qt::KeyboardModifiers modifiers) {
    QStringList names;
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("ctrl");
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("shift");
    if (modifiers & Qt::AltModifier)
        names << QStringLiteral("alt");
    if (modifiers & Qt::MetaModifier)
        names << QStringLiteral("meta");
    return names;
}

KeyFocus key_focus(const QQuickItem* focused) {
    // A field of a screen no longer shown may keep the focus: a key typed there would land
    // in what the operator cannot see.
    if (!focused || !focused->isVisible())
        return KeyFocus::none;
    // Tested before the type: an item of this name that is itself a text input would otherwise
    // count as text_field.
    if (focused->objectName() == QLatin1String("image_name"))
        return KeyFocus::entry;
    // TextField and TextArea are made of these.
    if (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"))
        return KeyFocus::text_field;
    return KeyFocus::none;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = station_key_code(key->key(), key->text());
    // No code, no handler: false lets the event go on to the window.
    if (code == 0)
        return false;
    // The cast gives null when the watched object is not a window; the focus then counts as none.
    const auto* window = qobject_cast<QQuickWindow*>(watched);
    return app_->dispatch_key(code, key->text(), station_modifiers(key->modifiers()),
                              key_focus(window ? window->activeFocusItem() : nullptr));
}

} // namespace tolvar
