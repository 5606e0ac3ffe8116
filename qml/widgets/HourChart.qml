pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// One day's bar chart: a bar of one or two stacked parts per hour, the hour under it and
// its value over it.
Item {
    id: chart
    // {"parts": [lower, upper] per hour, "full": the value of the full height, "labels":
    // the text over each bar, "names": each bar's accessible name}
    property var bars: ({})
    // The colours of the lower and the upper part.
    property var colors: ["green", "red"]
    readonly property real full: chart.bars.full ?? 0
    Layout.fillWidth: true

    Row {
        anchors.fill: parent
        Repeater {
            model: 24
            Item {
                id: hourBar
                required property int index
                readonly property var parts: chart.bars.parts ? chart.bars.parts[hourBar.index] : [0, 0]
                width: chart.width / 24
                height: chart.height
                Accessible.role: Accessible.StaticText
                Accessible.name: chart.bars.names ? chart.bars.names[hourBar.index] : ""
                Label {
                    id: hourLabel
                    anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                    text: String(hourBar.index).padStart(2, "0")
                    font.pixelSize: Theme.captionFont
                    color: Material.hintTextColor
                }
                Column {
                    id: bar
                    readonly property real room: hourBar.height - hourLabel.height - valueLabel.height - 4
                    anchors { bottom: hourLabel.top; horizontalCenter: parent.horizontalCenter }
                    width: hourBar.width * 0.7
                    Rectangle {
                        width: bar.width
                        height: chart.full > 0 ? bar.room * hourBar.parts[1] / chart.full : 0
                        color: chart.colors[1]
                    }
                    Rectangle {
                        width: bar.width
                        height: chart.full > 0 ? bar.room * hourBar.parts[0] / chart.full : 0
                        color: chart.colors[0]
                    }
                }
                Label {
                    id: valueLabel
                    anchors { bottom: bar.top; horizontalCenter: parent.horizontalCenter }
                    text: chart.bars.labels ? chart.bars.labels[hourBar.index] : ""
                    font.pixelSize: Theme.captionFont
                }
            }
        }
    }
}
