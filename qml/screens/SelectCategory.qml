pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The machine line selection screen: a top bar with the way back to the operator screen,
// the machine's strip, and a grid of one button per machine line that scrolls when the
// window is too small and opens at its top on every entry. Tab and the arrows go from line
// to line; Escape and a scan go back to the operator screen (the window's keys).
Item {
    id: root
    required property SelectCategoryScreen screen
    readonly property string screenName: screen.name
    visible: Tolvar.current_screen === screenName || z > 0
    // While it falls out, the screen takes no input: a touch goes to the screen it uncovers.
    enabled: Tolvar.current_screen === screenName

    Connections {
        target: Tolvar
        function onCurrent_screen_changed() {
            if (Tolvar.current_screen === root.screenName) {
                lines.contentY = 0
                // The keyboard leaves the hidden operator screen; Tab goes on from here.
                root.forceActiveFocus()
            }
        }
    }

    ToolBar {
        id: topBar
        objectName: "top_bar"
        height: Theme.toolbarHeight
        // The layout's own title stays until an entry has counted a catalogue with records.
        readonly property string title: root.screen.top_bar_title !== ""
                                        ? root.screen.top_bar_title
                                        : StationTexts.text("select_line", Tolvar.lang)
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
                objectName: "top_bar_title"
                text: topBar.title
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }

    MachineStrip {
        id: strip
        prefix: "lines"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom }
    }

    Flickable {
        id: lines
        objectName: "line_scroller"
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: grid.implicitHeight + 2 * grid.anchors.margins
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: lines.contentHeight > lines.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        GridLayout {
            id: grid
            objectName: "grid_layout"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.titleMargin }
            columns: 3
            columnSpacing: (width - 3 * 0.3 * width) / 2
            rowSpacing: Theme.titleMargin
            Accessible.role: Accessible.Grouping
            Accessible.name: topBar.title

            Repeater {
                id: lineRepeater
                model: root.screen.categories
                function focusLine(i) {
                    const button = itemAt(i)
                    if (button)
                        button.forceActiveFocus(Qt.TabFocusReason)
                }
                LineButton {
                    id: lineButton
                    required property var model
                    required property int index
                    objectName: "line_" + model.display
                    text: model.display
                    Layout.preferredWidth: 0.3 * grid.width
                    Layout.preferredHeight: 300
                    // A button reached with Tab scrolls into sight.
                    onActiveFocusChanged: if (activeFocus) lines.contentY = Math.max(0, Math.min(y + grid.y - grid.anchors.margins, lines.contentHeight - lines.height))
                    onClicked: root.screen.select_category(text)
                    // The arrows move through the grid as it is drawn.
                    Keys.onLeftPressed: lineRepeater.focusLine(index - 1)
                    Keys.onRightPressed: lineRepeater.focusLine(index + 1)
                    Keys.onUpPressed: lineRepeater.focusLine(index - grid.columns)
                    Keys.onDownPressed: lineRepeater.focusLine(index + grid.columns)
                }
            }
        }
    }
}
