import QtQuick
import Tolvar

// The celebration's shows over the operator screen: the standing display and, above it,
// the success show while one is on. Neither takes input: presses reach the screen below.
Item {
    id: overlay
    objectName: "celebration"
    property Celebration celebration
    // A decoration, not a control.
    Accessible.ignored: true

    FireworksItem {
        objectName: "fw"
        anchors.fill: parent
        display: overlay.celebration ? overlay.celebration.fw : null
    }
    FireworksItem {
        objectName: "success_show"
        anchors.fill: parent
        display: overlay.celebration ? overlay.celebration.success_show : null
    }
}
