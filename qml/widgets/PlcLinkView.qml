import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The title bar's PLC link: address and online or offline, then the PLC's current program
// beside the program on screen, marked when the two differ.
RowLayout {
    id: view
    required property PlcLinkStatus link
    spacing: Theme.spacing

    Label {
        objectName: "plc_link"
        Layout.preferredWidth: Theme.linkWidth
        Layout.maximumWidth: Theme.linkWidth
        text: view.link.text
        color: view.link.online ? Theme.linkOnline : Theme.linkOffline
        font.pixelSize: Theme.linkFont
        elide: Text.ElideRight
        Accessible.name: text
    }
    Label {
        objectName: "plc_program"
        Layout.preferredWidth: Theme.programWidth
        Layout.maximumWidth: Theme.programWidth
        text: view.link.program_text
        font.pixelSize: Theme.linkFont
        font.bold: view.link.programs_differ
        color: view.link.programs_differ ? "black" : Material.foreground
        leftPadding: 4
        rightPadding: 4
        elide: Text.ElideRight
        background: Rectangle {
            color: view.link.programs_differ ? Theme.programsDiffer : "transparent"
            radius: 3
        }
        Accessible.name: text
    }
}
