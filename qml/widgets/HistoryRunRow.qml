import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// One run of the history list: start time, program, product, line, duration and result,
// the result in its colour; then, for a station that reports to a plant, whether the run
// reached the plant database.
RowLayout {
    id: row
    // {"time", "program", "name", "line", "duration_text", "result", "result_text", "plant",
    // "plant_state"}
    required property var modelData
    spacing: Theme.margin
    Accessible.role: Accessible.ListItem
    Accessible.name: row.modelData.time + " " + row.modelData.program + " " + row.modelData.name
                     + " " + row.modelData.result_text + " " + row.modelData.duration_text

    component Cell: Label {
        font.pixelSize: Theme.productFont
        elide: Label.ElideRight
    }
    Cell { text: row.modelData.time; Layout.preferredWidth: 200 }
    Cell { text: row.modelData.program; Layout.preferredWidth: 80 }
    Cell { text: row.modelData.name; font.family: "noto"; Layout.fillWidth: true }
    Cell { text: row.modelData.line; Layout.preferredWidth: 120 }
    Cell {
        text: row.modelData.duration_text
        Layout.preferredWidth: 90
        horizontalAlignment: Text.AlignRight
    }
    Cell {
        text: row.modelData.result_text
        color: row.modelData.result === "OK" ? Theme.linkOnline
             : row.modelData.result === "NG" ? Theme.error : Theme.secondaryText
        font.bold: true
        Layout.preferredWidth: 160
    }
    Cell {
        objectName: "history_plant"
        visible: row.modelData.plant !== ""
        text: row.modelData.plant
        color: row.modelData.plant_state === "set_aside" ? "#f44336"
             : row.modelData.plant_state === "waiting" ? "#ffb74d" : "#bdbdbd"
        Layout.preferredWidth: 260
    }
}
