#include "app/window_keys.h"

#include "app/tolvar.h"
#include "shell/station_constants.h"

#include <QKeyEvent>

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

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = station_key_code(key->key(), key->text());
    if (code == 0)
        return false;
    return app_->dispatch_key(code, key->text(), station_modifiers(key->modifiers()));
}

} // namespace tolvar
