import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvar

ApplicationWindow {
    id: window
    objectName: "window"
    width: 1280
    height: 800
    minimumWidth: 1024
    minimumHeight: 640
    title: Tolvar.title
    visible: false
    color: Theme.background

    Material.theme: Material.Dark
    Material.primary: Material.Indigo
    Material.accent: Material.Indigo

    // Until the screens are made, soon after the first frame (which sets up the renderer
    // and should have nothing else to do).
    Timer {
        id: warmUpDelay
        interval: 20
        running: window.visible
    }
    GuardedLoader {
        objectName: "warm_up_layout"
        anchors.fill: parent
        active: !Tolvar.screens_ready && !warmUpDelay.running && window.visible
        sourceComponent: WarmUp {}
    }

    ScreenManager {
        id: sm
        objectName: "sm"
        anchors.fill: parent
    }

    // The fireworks over the operator screen, shown with it.
    CelebrationOverlay {
        anchors.fill: parent
        visible: Tolvar.current_screen === "image_loader"
        celebration: Tolvar.image_loader ? Tolvar.image_loader.celebration : null
    }
}
