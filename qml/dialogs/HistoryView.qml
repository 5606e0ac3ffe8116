import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The run history over the whole window: the current day's runs per hour (OK and NG) and
// their mean cycle times as bar charts, and the latest runs as a list. Built at each
// opening from what its room read then.
Popup {
    id: view
    objectName: "history_view"
    required property HistoryRoom room
    readonly property string lang: Tolvar.lang
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: Theme.margin
    // Nothing of the operator screen shows through: the view is read from a distance.
    background: Rectangle { color: view.Material.backgroundColor }
    Component.onCompleted: open()

    function text(key) { return StationTexts.text(key, view.lang) }
    function seconds(value) { return value.toFixed(1) + " s" }

    // One day's chart: a bar per hour, its label under it.
    component HourChart: Item {
        id: chart
        // Per hour: [lower part, upper part]; their colours; the value the full height stands for.
        property var values: []
        property var colors: ["green", "red"]
        property real full: 1
        property var label_of: function (hour) { return "" }
        property var name_of: function (hour) { return "" }
        Layout.fillWidth: true
        Row {
            anchors.fill: parent
            Repeater {
                model: chart.values.length
                Item {
                    required property int index
                    readonly property var parts: chart.values[index]
                    width: chart.width / 24
                    height: chart.height
                    Accessible.role: Accessible.StaticText
                    Accessible.name: chart.name_of(index)
                    Label {
                        id: hourLabel
                        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                        text: String(index).padStart(2, "0")
                        font.pixelSize: Theme.captionFont
                        color: Material.hintTextColor
                    }
                    Column {
                        id: bar
                        readonly property real room: parent.height - hourLabel.height - valueLabel.height - 4
                        anchors { bottom: hourLabel.top; horizontalCenter: parent.horizontalCenter }
                        width: parent.width * 0.7
                        Rectangle {
                            width: bar.width
                            height: chart.full > 0 ? bar.room * parts[1] / chart.full : 0
                            color: chart.colors[1]
                        }
                        Rectangle {
                            width: bar.width
                            height: chart.full > 0 ? bar.room * parts[0] / chart.full : 0
                            color: chart.colors[0]
                        }
                    }
                    Label {
                        id: valueLabel
                        anchors { bottom: bar.top; horizontalCenter: parent.horizontalCenter }
                        text: chart.label_of(index)
                        font.pixelSize: Theme.captionFont
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: view.text("history")
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Accessible.name: text
            }
            IconButton {
                objectName: "history_close"
                icon_name: "close"
                accessible_name: view.text("close")
                onClicked: view.close()
            }
        }

        RowLayout {
            spacing: Theme.spacing
            Label {
                text: view.text("history_per_hour")
                font.pixelSize: Theme.productFont
                Accessible.name: text
            }
            // The legend: the bars' colours.
            Repeater {
                model: [["OK", "green"], ["NG", "red"]]
                RowLayout {
                    required property var modelData
                    Layout.leftMargin: Theme.margin
                    Rectangle { width: 16; height: 16; color: modelData[1] }
                    Label { text: modelData[0]; font.pixelSize: Theme.productFont }
                }
            }
        }
        HourChart {
            objectName: "history_runs_chart"
            Layout.preferredHeight: view.height * 0.22
            values: view.room.hours.map(h => [h.ok, h.ng])
            full: view.room.busiest_hour_runs
            label_of: function (hour) {
                const h = view.room.hours[hour]
                return h.ok + h.ng > 0 ? String(h.ok + h.ng) : ""
            }
            name_of: function (hour) {
                const h = view.room.hours[hour]
                return String(hour).padStart(2, "0") + ":00 " + h.ok + " OK, " + h.ng + " NG"
            }
        }

        Label {
            text: view.text("history_cycle")
            font.pixelSize: Theme.productFont
            Accessible.name: text
        }
        HourChart {
            objectName: "history_cycle_chart"
            Layout.preferredHeight: view.height * 0.18
            values: view.room.hours.map(h => [h.cycle, 0])
            colors: ["orange", "orange"]
            full: view.room.longest_cycle
            label_of: function (hour) {
                const c = view.room.hours[hour].cycle
                return c > 0 ? c.toFixed(0) : ""
            }
            name_of: function (hour) {
                const c = view.room.hours[hour].cycle
                return String(hour).padStart(2, "0") + ":00 " + view.text("history_cycle") + " " + view.seconds(c)
            }
        }

        Label {
            text: view.room.error !== "" ? view.text("history_unreadable") + ": " + view.room.error
                                         : view.text("history_latest")
            font.pixelSize: Theme.productFont
            color: view.room.error !== "" ? "red" : Material.foreground
            Layout.fillWidth: true
            elide: Label.ElideRight
            Accessible.name: text
        }
        ListView {
            id: list
            objectName: "history_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.room.runs
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Label {
                anchors.centerIn: parent
                visible: list.count === 0 && view.room.error === ""
                text: view.text("history_empty")
                font.pixelSize: Theme.messageFont
                color: Material.hintTextColor
            }
            delegate: RowLayout {
                required property var modelData
                width: list.width
                spacing: Theme.margin
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.time + " " + modelData.program + " " + modelData.name
                                 + " " + modelData.result + " " + view.seconds(modelData.duration)
                component Cell: Label {
                    font.pixelSize: Theme.productFont
                    elide: Label.ElideRight
                }
                Cell { text: modelData.time; Layout.preferredWidth: 200 }
                Cell { text: modelData.program; Layout.preferredWidth: 80 }
                Cell { text: modelData.name; font.family: "noto"; Layout.fillWidth: true }
                Cell { text: modelData.line; Layout.preferredWidth: 120 }
                Cell { text: view.seconds(modelData.duration); Layout.preferredWidth: 90; horizontalAlignment: Text.AlignRight }
                Cell {
                    text: modelData.result
                    color: modelData.result === "OK" ? "#4caf50" : "#f44336"
                    font.bold: true
                    Layout.preferredWidth: 50
                }
            }
        }
    }
}
