import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvar

// A machine line's button on the line selection screen: outlined (a border, no fill), its
// line name in 48 px letters exactly as written, its keyboard focus drawn plainly.
Button {
    id: button
    flat: true
    font.pixelSize: 48
    font.capitalization: Font.MixedCase
    focusPolicy: Qt.TabFocus
    Accessible.name: text
    background: Rectangle {
        implicitHeight: 300
        radius: 4
        color: button.down ? Qt.rgba(1, 1, 1, 0.16) : button.hovered || button.visualFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.width: 1
        border.color: Theme.outline
    }
    FocusRing {}
}
