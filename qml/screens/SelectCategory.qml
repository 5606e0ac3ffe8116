import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The machine line selection screen.
Item {
    id: root
    property SelectCategoryScreen screen
    readonly property string screenName: screen ? screen.name : "select_category"
    visible: Tolvar.current_screen === screenName || z > 0

    ToolBar {
        id: topBar
        objectName: "top_bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "btn_back"
                icon_name: "arrow-left"
                accessible_name: "Back to the operator screen"
                onClicked: if (root.screen) root.screen.exit_category()
            }
            Label {
                text: root.screen ? root.screen.top_bar_title : ""
                font.pixelSize: 20
                Layout.fillWidth: true
            }
        }
    }
    GridLayout {
        objectName: "grid_layout"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; margins: 16 }
        columns: 3
    }
}
