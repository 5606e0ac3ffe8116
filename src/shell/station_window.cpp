/*
 * Prepares the engine, loads the main layout and dresses its window with title, icon, minimum size
 * and key filter. Style, import path and image provider come before the load, since the layout
 * resolves them while loading.
 */
#include "shell/station_window.h"

#include "shell/tolvar.h"
#include "shell/window_keys.h"
#include "widgets/qr_image_provider.h"

#include <QFontDatabase>
#include <QIcon>
#include <QQuickStyle>

namespace tolvar {

QQuickWindow* build(QQmlApplicationEngine& engine, Tolvar& app) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFontDatabase::addApplicationFont(app.icon_font());
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("qr"), new QrImageProvider);
    engine.load(QUrl(QStringLiteral("qrc:/Tolvar/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    // A root object that is not a window also ends in nullptr.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    window->setTitle(app.title());
    window->setIcon(QIcon(app.icon()));
    window->setMinimumSize(QSize(1024, 640));
    window->installEventFilter(new WindowKeys(&app, window));
    return window;
}

} // namespace tolvar
