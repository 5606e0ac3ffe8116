import QtQuick
import QtQuick.Controls
import Tolvar

// The PLC's program beside the program on screen. When they differ it is a warning: black
// bold letters on orange after a warning sign, on as many lines as the text needs (Ctrl+Enter
// sends nothing then, Enter calls the program on screen).
Label {
    id: programs
    required property PlcLinkStatus link
    // Beside the run state on the operator screen: the warning in larger letters.
    property bool large: false
    readonly property bool differ: link.programs_differ
    objectName: "plc_program"
    text: link.program_text
    wrapMode: Text.Wrap
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: differ && large ? Theme.warningFont : Theme.lineFont
    font.bold: differ
    color: differ ? Theme.programsDifferText : Theme.linkText
    leftPadding: differ ? warningSign.width + 2 * Theme.linkPadding : 0
    rightPadding: differ ? Theme.linkPadding : 0
    topPadding: differ ? Theme.spacing : 0
    bottomPadding: differ ? Theme.spacing : 0
    background: Rectangle {
        visible: programs.differ
        color: Theme.programsDiffer
        radius: 6
    }
    Text {
        id: warningSign
        visible: programs.differ
        x: Theme.linkPadding
        anchors.verticalCenter: parent.verticalCenter
        font.family: "Material Design Icons"
        font.pixelSize: programs.font.pixelSize + 4
        color: Theme.programsDifferText
        text: Icons.glyph("alert")
        Accessible.ignored: true
    }
    Accessible.name: text
}
