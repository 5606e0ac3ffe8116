pragma ComponentBehavior: Bound
import QtQuick
import Tolvar

// Twenty numbered circles, checkpoints 1 to 10 above 11 to 20, packed from the left.
// A hidden indicator keeps its slot. The circles shrink when ten do not fit the width.
Grid {
    id: view
    property CheckpointRow row
    property real largest: Theme.checkpointSize
    readonly property real slot: Math.floor(Math.min(largest, width / Theme.checkpointsPerRow))
    // Every indicator made: in a screen made a piece at a time they come one by one, and
    // the row's height, which the picture above it is fitted to, is final only then.
    readonly property bool made: madeIndicators === indicators.count
    property int madeIndicators: 0
    objectName: "checkpoint_row"
    columns: Theme.checkpointsPerRow
    Repeater {
        id: indicators
        model: view.row ? view.row.indicators : 20
        onItemAdded: view.madeIndicators++
        onItemRemoved: view.madeIndicators--
        CheckpointIndicator {
            required property int index
            required property var modelData
            readonly property bool shown: typeof modelData === "object" && modelData.shown
            number: index + 1
            size: view.slot
            colour: typeof modelData === "object" ? modelData.colour : Theme.idle
            opacity: shown ? 1 : 0
            Accessible.ignored: !shown
        }
    }
}
