import QtQuick
import QtQuick.Controls
import Tolvar

// A one-line radio item: a check box in the slot on its left, then the text. `checked` says
// whether the item starts ticked and `val` what it stands for. The box takes no touches
// itself (it is disabled); releasing the item ticks it, which unticks the other boxes of
// `group`. A box of a group is drawn round, as a radio button.
ItemDelegate {
    id: item
    property string val
    required property ButtonGroup group
    checkable: false
    implicitHeight: Theme.target
    // Tab reaches it, Space chooses it.
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 14
    leftPadding: itemCheck.x + itemCheck.width + 4
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: itemCheck.checked

    // The item's own release handler: ticks its box.
    function set_active(checkbox: RadioButton) {
        checkbox.checked = true
    }
    onReleased: set_active(itemCheck)
    FocusRing {}

    RadioButton {
        id: itemCheck
        objectName: "item_check"
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        enabled: false
        checked: item.checked
        ButtonGroup.group: item.group
        Accessible.ignored: true
    }
}
