#pragma once
// The screens are made a piece at a time between the window's frames: a test that looks
// for their items waits until the screen manager has made all three.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

inline bool screens_loaded(QQuickWindow* window) {
    auto* manager = window->findChild<QQuickItem*>(QStringLiteral("sm"));
    return manager &&
           QTest::qWaitFor([manager] { return manager->property("complete").toBool(); }, 20000);
}
