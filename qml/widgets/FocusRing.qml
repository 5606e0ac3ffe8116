import QtQuick
import Tolvar

// The keyboard focus drawn round its parent control, plainly, in a colour that stands out
// from every background: while the parent has the focus from the keyboard (a control), or
// whenever it has the focus (a text field, where the next key goes).
Rectangle {
    id: ring
    // Shown whenever the parent has the focus, not only when it came from the keyboard.
    property bool whenFocused: false
    // A control (with visualFocus) or a text field.
    readonly property var control: parent
    visible: control !== null && control.activeFocus
             && (whenFocused || control.visualFocus === undefined || control.visualFocus)
    anchors.fill: parent
    anchors.margins: -Theme.focusRingWidth
    color: "transparent"
    radius: 6
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
    z: 10
    Accessible.ignored: true
}
