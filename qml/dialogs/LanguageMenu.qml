pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tolvar

// The language menu: one item per language of the table, in its order, the language in use
// ticked (and told as checked to assistive tools). Built once, on first use, and shown
// below the control that opened it first.
Menu {
    id: menu
    objectName: "language_menu"
    required property SettingsRoom room
    parent: room.menu_anchor as Item
    y: parent ? parent.height : 0
    visible: room.menu_open
    onClosed: room.menu_closed()

    Repeater {
        model: menu.room.languages
        MenuItem {
            id: item
            required property string modelData
            readonly property bool inUse: modelData === Tolvar.lang
            objectName: "language_item"
            text: modelData
            implicitHeight: Theme.target
            font.pixelSize: Theme.buttonFont
            leftPadding: Theme.target
            // Ticked while in use; a press chooses it, never unticks it.
            checkable: true
            checked: inUse
            onToggled: checked = Qt.binding(() => item.inUse)
            indicator: Text {
                objectName: "language_in_use"
                x: (Theme.target - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                visible: item.inUse
                font.family: "Material Design Icons"
                font.pixelSize: Theme.iconFont
                color: Theme.text
                text: Icons.glyph("check")
                Accessible.ignored: true
            }
            Accessible.name: modelData
            Accessible.checkable: true
            Accessible.checked: inUse
            onTriggered: menu.room.set_language(modelData)
        }
    }
}
