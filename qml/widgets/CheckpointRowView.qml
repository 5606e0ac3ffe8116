import QtQuick
import Tolvar

// Twenty numbered circles, checkpoints 1 to 10 above 11 to 20, packed from the left.
// A hidden indicator keeps its slot.
Grid {
    id: view
    property CheckpointRow row
    objectName: "checkpoint_row"
    columns: 10
    Repeater {
        model: view.row ? view.row.indicators : 20
        CheckpointIndicator {
            required property int index
            required property var modelData
            number: index + 1
            colour: typeof modelData === "object" ? modelData.colour : Qt.rgba(0.5, 0.5, 0.5, 1)
            opacity: typeof modelData === "object" && modelData.shown ? 1 : 0
        }
    }
}
