import QtQuick
import QtQuick.Controls
import Tolvar

// A round button showing a Material Design icon by name.
ToolButton {
    id: button
    property string icon_name
    property string accessible_name
    font.family: "Material Design Icons"
    font.pixelSize: Theme.iconFont
    text: Icons.glyph(icon_name)
    Accessible.name: accessible_name
    ToolTip.visible: hovered && accessible_name !== ""
    ToolTip.text: accessible_name
}
