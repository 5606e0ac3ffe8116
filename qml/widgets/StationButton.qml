import QtQuick
import QtQuick.Controls
import Tolvar

// A button of the station: its text exactly as given (Material would capitalise it), as
// tall as a gloved finger needs, reached with Tab, and its keyboard focus drawn plainly.
Button {
    id: button
    implicitHeight: Theme.target
    topInset: 0
    bottomInset: 0
    font.pixelSize: Theme.buttonFont
    font.capitalization: Font.MixedCase
    focusPolicy: Qt.TabFocus
    Accessible.name: text
    // Told to assistive tools with its enabled state (accessible_controls.h).
    readonly property bool stationControl: true
    onEnabledChanged: AccessibleState.enabled_changed(button)
    FocusRing {}
}
