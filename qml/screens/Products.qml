import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The product list screen.
Item {
    id: root
    property ProductScreen screen
    readonly property string screenName: screen ? screen.name : "products"
    visible: Tolvar.current_screen === screenName || z > 0

    ToolBar {
        id: topBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "btn_back"
                icon_name: "arrow-left"
                accessible_name: "Back to the operator screen"
                onClicked: if (root.screen) root.screen.go_back()
            }
            Label {
                text: root.screen ? root.screen.line + " (" + root.screen.count + ")" : ""
                font.pixelSize: 20
                Layout.fillWidth: true
            }
        }
    }
}
