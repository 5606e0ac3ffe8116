pragma ComponentBehavior: Bound
import QtQuick

// The width of the longest of `texts` in `font`, for a box that must hold whichever of them
// it shows without moving what stands beside it. Draws nothing.
Column {
    id: measure
    property var texts: []
    property font font
    visible: false
    Repeater {
        model: measure.texts
        Text {
            required property string modelData
            font: measure.font
            text: modelData
        }
    }
}
