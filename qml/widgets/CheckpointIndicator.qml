import QtQuick

// One checkpoint: a circle with its number inside.
Item {
    id: indicator
    property int number
    property color colour
    objectName: "checkpoint_" + number
    width: 50
    height: 50
    Accessible.name: "Checkpoint " + number
    Text {
        anchors.centerIn: parent
        font.family: "Material Design Icons"
        font.pixelSize: 40
        color: indicator.colour
        text: Icons.glyph("checkbox-blank-circle-outline")
    }
    Text {
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 18
        color: indicator.colour
        text: String(indicator.number)
    }
}
