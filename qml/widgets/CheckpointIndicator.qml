import QtQuick
import Tolvar

// One checkpoint: a circle with its number inside, in the colour the checkpoint row gives it.
Item {
    id: indicator
    property int number
    property color colour
    property real size: Theme.checkpointSize
    readonly property bool passed: Qt.colorEqual(colour, Theme.passed)
    objectName: "checkpoint_" + number
    width: size
    height: size
    Accessible.name: StationTexts.text(passed ? "checkpoint_passed" : "checkpoint_not_passed", Tolvar.lang).arg(number)
    Text {
        anchors.centerIn: parent
        font.family: "Material Design Icons"
        font.pixelSize: Math.round(indicator.size * 0.8)
        color: indicator.colour
        text: Icons.glyph("checkbox-blank-circle-outline")
    }
    Text {
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Math.round(indicator.size * 0.36)
        color: indicator.colour
        text: String(indicator.number)
    }
}
