import QtQuick
import Tolvar

// Twenty numbered circles in two rows of ten; colours and visibility come from the row.
Column {
    id: view
    property CheckpointRow row
    objectName: "checkpoint_row"
    Repeater {
        model: 2
        Row {
            id: line
            required property int index
            height: 50
            Repeater {
                model: 10
                Item {
                    required property int index
                    readonly property int slot: line.index * 10 + index
                    readonly property color colour: view.row ? view.row.colors[slot] : Qt.rgba(0.5, 0.5, 0.5, 1)
                    objectName: "checkpoint_" + (slot + 1)
                    width: 50
                    height: 50
                    opacity: view.row && slot < view.row.n ? 1 : 0
                    Accessible.name: "Checkpoint " + (slot + 1)
                    Text {
                        anchors.centerIn: parent
                        font.family: "Material Design Icons"
                        font.pixelSize: 40
                        color: parent.colour
                        text: Icons.glyph("checkbox-blank-circle-outline")
                    }
                    Text {
                        anchors.centerIn: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 18
                        color: parent.colour
                        text: String(slot + 1)
                    }
                }
            }
        }
    }
}
