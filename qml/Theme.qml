pragma Singleton
import QtQuick

// The look shared by every layout: colours, font sizes, margins and the sizes of the
// operator screen's parts. The operators read the screen from a distance, so the run
// button, the entry and the checkpoints stay large.
QtObject {
    // Colours. The run button's background comes from the screen; this is its lettering.
    readonly property color runForeground: "white"
    readonly property color shade: "#99000000"
    // The colour the checkpoint row gives a checkpoint the run has passed.
    readonly property color passed: Qt.rgba(0, 1, 0, 1)
    readonly property color idle: Qt.rgba(0.5, 0.5, 0.5, 1)
    // The PLC link in the title bar, and the mark of a PLC program other than the screen's.
    readonly property color linkOnline: "#4caf50"
    readonly property color linkOffline: "#f44336"
    readonly property color linkChip: "#26282c"
    readonly property color linkText: "#e0e0e0"
    readonly property color programsDiffer: "#ff9800"
    // What the station shows of the machine while the PLC does not answer.
    readonly property real staleOpacity: 0.35
    readonly property color staleNotice: "#ffcc80"

    // Font sizes in pixels.
    readonly property int titleFont: 20
    readonly property int iconFont: 26
    readonly property int productFont: 18
    readonly property int captionFont: 15
    readonly property int entryFont: 24
    readonly property int runFont: 24
    readonly property int messageFont: 20
    readonly property int linkFont: 14

    // Margins and spacing.
    readonly property int margin: 12
    readonly property int spacing: 8
    readonly property int titleMargin: 16

    // The operator screen.
    readonly property int sideColumnWidth: 360
    readonly property int pictureMinimumWidth: 200
    readonly property int qrMinimum: 120
    readonly property int runMinimum: 64
    readonly property int runMaximum: 112
    readonly property int checkpointSize: 52
    readonly property int checkpointMaximum: 80
    // The part of the picture column's height the two rows of checkpoints may take.
    readonly property real checkpointShare: 0.18
    readonly property int checkpointsPerRow: 10
    readonly property int messageWidth: 640
    // The PLC link and program texts in the title bar, of a fixed width so that nothing
    // moves when they change; a longer text is cut short there
    // (the accessible name keeps it whole).
    readonly property int linkWidth: 400
    readonly property int programWidth: 220
    readonly property int linkDot: 10
    readonly property int linkPadding: 6
}
