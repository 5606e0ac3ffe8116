import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The title bar's PLC link: address and online or offline, then the PLC's current program
// beside the program on screen, marked when the two differ, then the plant links when the
// station reports to a plant. Light text on a dark chip, with a green or red dot for online
// or offline.
RowLayout {
    id: view
    required property PlcLinkStatus link
    spacing: Theme.spacing

    Label {
        objectName: "plc_link"
        Layout.preferredWidth: Theme.linkWidth
        Layout.maximumWidth: Theme.linkWidth
        text: view.link.text
        color: Theme.linkText
        font.pixelSize: Theme.linkFont
        elide: Text.ElideRight
        leftPadding: Theme.linkDot + 2 * Theme.linkPadding
        rightPadding: Theme.linkPadding
        topPadding: 2
        bottomPadding: 2
        background: Rectangle {
            color: Theme.linkChip
            radius: 4
            Rectangle {
                x: Theme.linkPadding
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.linkDot
                height: width
                radius: width / 2
                color: view.link.online ? Theme.linkOnline : Theme.linkOffline
            }
        }
        Accessible.name: text
    }
    Label {
        objectName: "plc_program"
        Layout.preferredWidth: Theme.programWidth
        Layout.maximumWidth: Theme.programWidth
        text: view.link.program_text
        font.pixelSize: Theme.linkFont
        font.bold: view.link.programs_differ
        color: view.link.programs_differ ? "black" : Theme.linkText
        elide: Text.ElideRight
        leftPadding: Theme.linkPadding
        rightPadding: Theme.linkPadding
        topPadding: 2
        bottomPadding: 2
        background: Rectangle {
            color: view.link.programs_differ ? Theme.programsDiffer : Theme.linkChip
            radius: 4
        }
        Accessible.name: text
    }
    Label {
        objectName: "plant_link"
        visible: view.link.plant_text !== ""
        Layout.maximumWidth: Theme.linkWidth
        text: view.link.plant_text
        color: Theme.linkText
        font.pixelSize: Theme.linkFont
        elide: Text.ElideRight
        leftPadding: Theme.linkDot + 2 * Theme.linkPadding
        rightPadding: Theme.linkPadding
        topPadding: 2
        bottomPadding: 2
        background: Rectangle {
            color: Theme.linkChip
            radius: 4
            Rectangle {
                x: Theme.linkPadding
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.linkDot
                height: width
                radius: width / 2
                color: view.link.plant_ok ? Theme.linkOnline : Theme.linkOffline
            }
        }
        Accessible.name: text
    }
}
