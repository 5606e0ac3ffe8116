pragma Singleton
import QtQuick

// The look shared by every layout: colours, font sizes, margins and the sizes of the
// operator screen's parts. The operators read the screen from two or three metres and
// work it with gloves: the run state, the link and message lines and every target are
// large, every colour pair has the contrast of WCAG 2.1 (4.5:1 for text, 3:1 for shapes;
// test_theme_contrast checks each pair named there), and what a colour tells a shape
// tells as well.
QtObject {
    // The window and the surfaces on it.
    readonly property color background: "#303030"
    readonly property color surface: "#424242" // messages and dialogs
    readonly property color text: "#ffffff"
    readonly property color secondaryText: "#c4c4c4"
    readonly property color shade: "#99000000"
    // The toolbars' colour, Material's Indigo (the window's primary colour).
    readonly property color toolbar: "#3f51b5"
    // The frame of an outlined button.
    readonly property color outline: "#989898"

    // The run state's fill for each colour the run monitor names, and its lettering. The
    // fills keep the run monitor's colours; green is a lighter shade, which stands out from
    // the background, and every fill carries black lettering.
    readonly property var runFills: ({
        "gray": "#808080",
        "green": "#00a000",
        "orange": "#ffa500",
        "red": "#ff0000"
    })
    readonly property color runLettering: "#000000"
    function runFill(name) { return runFills[name] !== undefined ? runFills[name] : runFills["gray"] }

    // The checkpoint row: a passed checkpoint is a filled green disc with a check mark and
    // dark lettering; one not passed (red) or outside a run (grey) is a ring with light
    // lettering.
    readonly property color passed: Qt.rgba(0, 1, 0, 1)
    readonly property color notPassed: Qt.rgba(1, 0, 0, 1)
    readonly property color idle: Qt.rgba(0.5, 0.5, 0.5, 1)
    readonly property color passedLettering: "#000000"
    readonly property color ringLettering: "#ffffff"

    // The PLC link and the programs on the PLC and on screen.
    readonly property color linkOnline: "#4caf50"
    readonly property color linkOffline: "#f44336"
    readonly property color linkChip: "#26282c"
    readonly property color linkText: "#e0e0e0"
    readonly property color programsDiffer: "#ff9800"
    readonly property color programsDifferText: "#000000"
    // What the station shows of the machine while the PLC does not answer.
    readonly property real staleOpacity: 0.35
    readonly property color staleNotice: "#ffcc80"

    // A message that tells of something that did not happen, and the keyboard focus.
    readonly property color error: "#ff6e6e"
    readonly property color focusRing: "#ffd740"
    readonly property int focusRingWidth: 3

    // The run history's bars: OK and NG in the run state's colours, cycle times in orange.
    readonly property color okBar: runFills["green"]
    readonly property color ngBar: runFills["red"]
    readonly property color cycleBar: runFills["orange"]

    // Font sizes in pixels. The run state's at the smallest window: a cap height of 40 px
    // (the station's font has caps of 0.73 of its size); it grows with the window. The
    // link and message lines: a cap height of 16 px.
    readonly property int titleFont: 20
    readonly property int iconFont: 28
    readonly property int productFont: 16
    readonly property int captionFont: 15
    readonly property int entryFont: 28
    readonly property int runFont: 55
    readonly property int lineFont: 22
    readonly property int warningFont: 26
    readonly property int stripFont: 22
    readonly property int buttonFont: 16

    // Targets: every control the operators press or type into is at least this large.
    readonly property int target: 56

    // Margins and spacing.
    readonly property int margin: 12
    readonly property int spacing: 6
    readonly property int titleMargin: 16

    // The operator screen at the smallest window (1024 x 640); the run state's band grows
    // with the window (`scale`).
    readonly property int minimumWidth: 1024
    readonly property int minimumHeight: 640
    readonly property int toolbarHeight: 64
    readonly property int searchWidth: 260
    readonly property int sideColumnWidth: 440
    readonly property int pictureMinimumWidth: 200
    readonly property int qrMinimum: 120
    readonly property int bandHeight: 2 * target + spacing
    readonly property int machineButtonWidth: 140
    readonly property int checkpointSize: 52
    readonly property int checkpointMaximum: 80
    // The part of the picture column's height the two rows of checkpoints may take.
    readonly property real checkpointShare: 0.18
    readonly property int checkpointsPerRow: 10
    readonly property int messageWidth: 640
    readonly property int messageLines: 2
    readonly property int linkDot: 12
    readonly property int linkPadding: 8
}
