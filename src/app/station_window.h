#pragma once
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace tolvar {

class Tolvar;

// The station's layouts, compiled into the program.
inline const char* const station_layouts = "qrc:/Tolvar/qml/Main.qml";

// Sets up the window and its theme (Material, dark, Indigo) and loads the screens' layouts;
// returns the window, not yet shown. Layouts that cannot be loaded throw std::runtime_error
// with the toolkit's reasons, for the crash path.
QQuickWindow* build(QQmlApplicationEngine& engine, Tolvar& app,
                    const QUrl& layouts = QUrl(QString::fromLatin1(station_layouts)));

} // namespace tolvar
