/*
 * Prepares the QML engine, loads the station's layouts into it and hands back their root window.
 * The order counts: style, icon font, import path and image providers must be in place before the
 * load, because the layouts may use them while they are being made. Title, icon, minimum size and
 * the key filter follow once there is a window to put them on.
 */
#include "app/station_window.h"

#include "app/tolvar.h"
#include "app/window_keys.h"
#include "shell/layout_warnings.h"
#include "widgets/accessible_controls.h"
#include "widgets/qr_image_provider.h"
#include "widgets/setup_picture.h"

#include <QFontDatabase>
#include <QIcon>
#include <QQmlError>
#include <QQuickStyle>
#include <stdexcept>

namespace tolvar {

QQuickWindow* build(QQmlApplicationEngine& engine, Tolvar& app, const QUrl& layouts) {
    // The style is chosen once per process: a later call (a test that builds a second
    // window) could not change it any more and only warns.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    QFontDatabase::addApplicationFont(app.icon_font());
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of an image provider, so neither of these is deleted here.
    engine.addImageProvider(QStringLiteral("qr"), new QrImageProvider);
    engine.addImageProvider(QStringLiteral("setup"), new SetupPictureProvider);
    QStringList reasons;
    // Gathers the warnings of this load only, as the reasons for the exception below.
    const auto collecting = QObject::connect(&engine, &QQmlEngine::warnings,
                                             [&reasons](const QList<QQmlError>& warnings) {
                                                 for (const QQmlError& w : warnings)
                                                     reasons << w.toString();
                                             });
    keep_layout_warnings(engine);
    engine.load(layouts);
    // The lambda holds `reasons` by reference, and the engine outlives this call: a warning after
    // the return would write to a dead list.
    QObject::disconnect(collecting);
    // A null window covers both an engine without root objects and a first root object that is not
    // a QQuickWindow.
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        throw std::runtime_error(
            QStringLiteral("The screens' layouts could not be loaded from %1: %2")
                .arg(layouts.toString(), reasons.isEmpty() ? QStringLiteral("no window in them")
                                                           : reasons.join(QStringLiteral("; ")))
                .toStdString());
    window->setTitle(app.title());
    window->setIcon(QIcon(app.icon()));
    window->setMinimumSize(QSize(1024, 640));
    window->installEventFilter(new WindowKeys(&app, window));
    install_accessible_controls();
    return window;
}

} // namespace tolvar
