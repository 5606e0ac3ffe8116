import QtQuick
import QtQuick.Controls
import Tolvar

// A round button showing a Material Design icon by name, large enough for a gloved hand.
// Tab reaches it; a click leaves the keyboard focus where it was (the program entry, where
// the scanner types).
ToolButton {
    id: button
    property string icon_name
    property string accessible_name
    implicitWidth: Theme.target
    implicitHeight: Theme.target
    focusPolicy: Qt.TabFocus
    font.family: "Material Design Icons"
    font.pixelSize: Theme.iconFont
    text: Icons.glyph(icon_name)
    Accessible.name: accessible_name
    ToolTip.visible: hovered && accessible_name !== ""
    ToolTip.text: accessible_name
    // Told to assistive tools with its enabled state (accessible_controls.h).
    readonly property bool stationControl: true
    onEnabledChanged: AccessibleState.enabled_changed(button)
    FocusRing {}
}
