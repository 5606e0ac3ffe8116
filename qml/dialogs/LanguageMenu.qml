pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tolvar

// The language menu: one item per language of the table, in its order. Built once, on
// first use, and shown below the control that opened it first.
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
            required property string modelData
            objectName: "language_item"
            text: modelData
            implicitHeight: 56
            Accessible.name: modelData
            onTriggered: menu.room.set_language(modelData)
        }
    }
}
