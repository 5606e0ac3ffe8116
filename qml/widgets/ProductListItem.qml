import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// One row of the product list: a one-line list item with a leading avatar slot, the
// product's program number and name, and a trailing icon slot. Releasing it asks for the
// product with `chosen`; the list's owner decides what that does. The row the arrows went
// to is marked; the keyboard stays with the search field.
ItemDelegate {
    id: item
    required property string program
    required property string name
    // Column widths shared with the list's headers.
    property int avatarWidth: 40
    property int programWidth: 200
    // The list's current row: Enter opens it.
    property bool current: false
    signal chosen(string program)

    implicitHeight: Theme.target
    focusPolicy: Qt.NoFocus
    highlighted: current
    leftPadding: 16
    rightPadding: 16
    font.capitalization: Font.MixedCase
    Accessible.name: program + " " + name
    Accessible.selected: current
    onClicked: chosen(program)
    Rectangle {
        anchors.fill: parent
        visible: item.current
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Theme.focusRing
        Accessible.ignored: true
    }

    contentItem: RowLayout {
        spacing: 16
        Item {
            objectName: "avatar_slot"
            Layout.preferredWidth: item.avatarWidth
            Layout.preferredHeight: item.avatarWidth
        }
        Label {
            text: item.program
            font.pixelSize: Theme.productFont
            elide: Text.ElideRight
            Layout.preferredWidth: item.programWidth
        }
        Label {
            text: item.name
            font.pixelSize: Theme.productFont
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Item {
            objectName: "icon_slot"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
    }
}
