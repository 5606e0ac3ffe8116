import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The drawing tool column beside the setup image: add a checkpoint mark, remove the marks
// of one checkpoint, show or hide all marks; and the checkpoint dialog the first two open.
// The buttons wait for the first marked image.
ColumnLayout {
    id: column
    objectName: "drawing_tool_layout"
    required property MarkTools tools
    // The operator screen, made fully opaque after a save.
    required property Item container
    spacing: 5

    Connections {
        target: column.tools
        function onContainer_opaque_requested() { column.container.opacity = 1 }
    }

    IconButton {
        objectName: "btn_add_mark"
        icon_name: "plus-circle"
        accessible_name: StationTexts.text("add_mark", Tolvar.lang)
        Material.foreground: "#00ff00"
        enabled: column.tools.bound && column.tools.add_enabled
        onClicked: column.tools.add_pressed()
    }
    IconButton {
        objectName: "btn_remove_marks"
        icon_name: "minus-circle"
        accessible_name: StationTexts.text("remove_marks", Tolvar.lang)
        Material.foreground: "#ff0000"
        enabled: column.tools.bound
        onClicked: column.tools.remove_pressed()
    }
    IconButton {
        objectName: "btn_eye"
        icon_name: column.tools.eye_icon
        accessible_name: StationTexts.text(column.tools.eye_open ? "hide_marks" : "show_marks", Tolvar.lang)
        enabled: column.tools.bound
        onClicked: column.tools.eye_pressed()
    }
    Item { Layout.fillHeight: true }

    CheckpointDialog {
        tools: column.tools
    }
}
