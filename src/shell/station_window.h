#pragma once
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace tolvar {

class Tolvar;

// Sets up the window and its theme (Material, dark, Indigo) and loads the screens' layouts;
// returns the window, not yet shown, or nullptr when the layouts could not be loaded.
QQuickWindow* build(QQmlApplicationEngine& engine, Tolvar& app);

} // namespace tolvar
