// The renderer's floor: a maximised Qt Quick Controls window in the Material dark style with
// one text field, one button and one picture, and nothing else: no catalogue, no PLC, no
// fonts of its own. Started as the station is (same environment, same screen), it shows
// what any Qt Quick program of this kind costs on the machine: resident memory, the first
// frame's stall, the UI thread's gaps while digits are typed, idle CPU.
//   floor_window PICTURE [--still]
// The text field has the focus and its blinking cursor; with --still the button has it
// instead, so that nothing on the window changes while it idles. TOLVAR_UI_PROBE works as
// in the station ("mark T screens" is written after the first frame: the floor's whole
// window is then made).
#include "shell/ui_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>
#include <cstdio>
#include <utility>

namespace {

const char* const layout = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    required property url picture
    required property bool still
    visible: false
    Material.theme: Material.Dark
    Material.primary: Material.Indigo
    Material.accent: Material.Indigo
    Column {
        anchors.centerIn: parent
        spacing: 16
        TextField {
            objectName: "field"
            width: 400
            focus: !window.still
        }
        Button {
            text: "OK"
            focus: window.still
        }
        Image {
            width: 640
            height: 400
            fillMode: Image.PreserveAspectFit
            source: window.picture
        }
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: floor_window PICTURE [--still]\n");
        return 2;
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.setInitialProperties(
        {{QStringLiteral("picture"), QUrl::fromLocalFile(args.at(1))},
         {QStringLiteral("still"), args.contains(QStringLiteral("--still"))}});
    engine.loadData(layout);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->setTitle(QStringLiteral("floor_window"));
    if (tolvar::UiProbe* probe = tolvar::UiProbe::from_environment(window)) {
        QObject::connect(window, &QQuickWindow::frameSwapped, probe, [probe] {
            static bool marked = false;
            if (!std::exchange(marked, true))
                probe->mark(QStringLiteral("screens"));
        });
    }
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
    return QGuiApplication::exec();
}
