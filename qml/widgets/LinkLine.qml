import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvar

// The PLC link as the status polls find it: a green or red dot, then the address and online
// with the round-trip time, or offline since a clock time with the cause, in letters that
// read from a distance; then, for a station that reports to a plant, the plant links with
// their own dot.
RowLayout {
    id: line
    required property PlcLinkStatus link
    // The text's object name: the operator screen's is "plc_link", a strip's another.
    property string name: "plc_link"
    spacing: Theme.linkPadding

    Rectangle {
        Layout.preferredWidth: Theme.linkDot
        Layout.preferredHeight: Theme.linkDot
        radius: width / 2
        color: line.link.online ? Theme.linkOnline : Theme.linkOffline
    }
    Label {
        objectName: line.name
        Layout.fillWidth: true
        // One line of the font's height, whatever the script, so that nothing moves.
        Layout.preferredHeight: Math.ceil(lineMetrics.height)
        verticalAlignment: Text.AlignVCenter
        text: line.link.text
        color: Theme.linkText
        font.pixelSize: Theme.lineFont
        Accessible.name: text
        // The last round trip itself: it changes at nearly every poll, so it is not drawn.
        Accessible.description: line.link.detail
        FontMetrics {
            id: lineMetrics
            font.pixelSize: Theme.lineFont
        }
    }
    Rectangle {
        visible: line.link.plant_text !== ""
        Layout.preferredWidth: Theme.linkDot
        Layout.preferredHeight: Theme.linkDot
        radius: width / 2
        color: line.link.plant_ok ? Theme.linkOnline : Theme.linkOffline
    }
    Label {
        objectName: line.name + "_plant"
        visible: line.link.plant_text !== ""
        // At most half the line: the PLC's link keeps the rest.
        Layout.maximumWidth: line.width / 2
        text: line.link.plant_text
        color: Theme.linkText
        font.pixelSize: Theme.lineFont
        elide: Text.ElideRight
        Accessible.name: text
    }
}
