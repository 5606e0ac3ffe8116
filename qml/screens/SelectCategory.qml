import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The machine line selection screen.
Item {
    id: root
    required property SelectCategoryScreen screen
    readonly property string screenName: screen.name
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
                accessible_name: StationTexts.text("back", Tolvar.lang)
                onClicked: root.screen.exit_category()
            }
            Label {
                text: root.screen.top_bar_title
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }
    GridLayout {
        objectName: "grid_layout"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; margins: Theme.titleMargin }
        columns: 3
    }
}
