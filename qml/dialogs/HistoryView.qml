pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The run history over the whole window: the current day's runs per hour (OK and NG) and
// their mean cycle times as bar charts, and the latest runs as a list, read again by its
// room as each run is stored; above them, while runs wait for the database, why.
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
    Accessible.role: Accessible.Dialog
    Accessible.name: text("history")

    function text(key) { return StationTexts.text(key, view.lang) }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        // The machine stays in sight over the history.
        MachineStrip {
            prefix: "history"
            Layout.fillWidth: true
        }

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

        Label {
            objectName: "history_waiting"
            visible: view.room.waiting !== ""
            text: view.room.waiting
            font.pixelSize: Theme.productFont
            color: "orange"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.name: text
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
                model: [["OK", Theme.okBar], ["NG", Theme.ngBar]]
                RowLayout {
                    id: legendEntry
                    required property var modelData
                    Layout.leftMargin: Theme.margin
                    Rectangle { width: 16; height: 16; color: legendEntry.modelData[1] }
                    Label { text: legendEntry.modelData[0]; font.pixelSize: Theme.productFont }
                }
            }
        }
        HourChart {
            objectName: "history_runs_chart"
            Layout.preferredHeight: view.height * 0.22
            bars: view.room.runs_chart
            colors: [Theme.okBar, Theme.ngBar]
        }

        Label {
            text: view.text("history_cycle")
            font.pixelSize: Theme.productFont
            Accessible.name: text
        }
        HourChart {
            objectName: "history_cycle_chart"
            Layout.preferredHeight: view.height * 0.18
            bars: view.room.cycle_chart
            colors: [Theme.cycleBar, Theme.cycleBar]
        }

        Label {
            text: view.room.error !== "" ? view.text("history_unreadable") + ": " + view.room.error
                                         : view.text("history_latest")
            font.pixelSize: Theme.productFont
            color: view.room.error !== "" ? Theme.error : Material.foreground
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
                font.pixelSize: Theme.lineFont
                color: Theme.secondaryText
            }
            delegate: HistoryRunRow {
                width: ListView.view.width
            }
        }
    }
}
