#pragma once
// The operator screen is made and laid out soon after the window is shown, the other two
// when first shown: a test that looks for the operator screen's items waits until the
// screen manager has made it.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

inline bool screens_loaded(QQuickWindow* window) {
    auto* manager = window->findChild<QQuickItem*>(QStringLiteral("sm"));
    if (!manager ||
        !QTest::qWaitFor([manager] { return manager->property("complete").toBool(); }, 20000))
        return false;
    // The screen takes the lookups held for its layout in a call deferred from then.
    QCoreApplication::processEvents();
    return true;
}
