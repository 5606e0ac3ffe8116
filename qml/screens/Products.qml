import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The product list screen.
Item {
    id: root
    required property ProductScreen screen
    readonly property string screenName: screen.name
    visible: Tolvar.current_screen === screenName || z > 0

    ToolBar {
        id: topBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "btn_back"
                icon_name: "arrow-left"
                accessible_name: StationTexts.text("back", Tolvar.lang)
                onClicked: root.screen.go_back()
            }
            Label {
                text: root.screen.line + " (" + root.screen.count + ")"
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }
}
