import QtQuick
import Tolvar

// One checkpoint, with its number inside, in the colour the checkpoint row gives it. A
// passed one is told by its shape as well: a filled disc with a check mark; one not passed
// and one outside a run are rings.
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
        objectName: "checkpoint_shape"
        anchors.centerIn: parent
        font.family: "Material Design Icons"
        font.pixelSize: Math.round(indicator.size * 0.8)
        color: indicator.colour
        text: Icons.glyph(indicator.passed ? "checkbox-blank-circle" : "checkbox-blank-circle-outline")
    }
    Text {
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Math.round(indicator.size * 0.36)
        font.bold: indicator.passed
        color: indicator.passed ? Theme.passedLettering : Theme.ringLettering
        text: String(indicator.number)
    }
    // The check mark, on a disc of the background at the upper right.
    Rectangle {
        objectName: "checkpoint_check"
        visible: indicator.passed
        width: Math.round(indicator.size * 0.42)
        height: width
        radius: width / 2
        anchors { right: parent.right; top: parent.top }
        color: Theme.background
        border.width: 2
        border.color: indicator.colour
        Text {
            anchors.centerIn: parent
            font.family: "Material Design Icons"
            font.pixelSize: Math.round(parent.width * 0.8)
            color: indicator.colour
            text: Icons.glyph("check")
        }
    }
}
