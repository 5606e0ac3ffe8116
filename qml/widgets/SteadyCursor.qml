import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The cursor of a text field, drawn steadily where the next key goes: a blinking cursor
// redraws the whole window twice a second while nothing else changes. A text field's
// cursor delegate: its parent is the field.
Rectangle {
    readonly property TextField field: parent as TextField

    width: 2
    color: field ? field.Material.accentColor : "transparent"
    visible: field !== null && field.activeFocus && !field.readOnly
             && field.selectionStart === field.selectionEnd
}
