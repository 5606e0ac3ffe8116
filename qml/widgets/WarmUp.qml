import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvar

// One control of each kind the screens are made of, in the fonts and sizes they use, drawn
// under a cover of the window's own background while the window has no screen yet. The
// fonts, the glyphs and the renderer's shaders that the screens need are then ready when
// the screens are made: made and drawn for the first time all together, they held up the
// UI thread for tens of milliseconds. The kinds come one at a time, a frame's drawing
// apart, so that none of their frames holds it up either. Nothing of it can be seen,
// focused or clicked, and assistive tools are not shown it: an ignored item's children
// would still be, so each control is ignored itself.
Item {
    id: warmUp
    enabled: false
    Accessible.ignored: true

    // The kinds made so far.
    property int made: 1
    readonly property int kindCount: 5 // the kinds below
    Timer {
        interval: 25
        repeat: true
        running: warmUp.made < warmUp.kindCount
        onTriggered: warmUp.made++
    }

    // The texts: letters of the three languages, digits and signs.

    readonly property list<Component> kinds: [
        Component {
            Column {
                Repeater {
                    model: [Theme.titleFont, Theme.productFont, Theme.captionFont,
                            Theme.entryFont, Theme.lineFont, Theme.warningFont, Theme.runFont]
                    Label {
                        required property int modelData
                        Accessible.ignored: true
                        text: "Tolvar 0123456789: 日本語 Tiếng Việt…"
                        font.pixelSize: modelData
                    }
                }
                Label {
                    Accessible.ignored: true
                    text: "Tolvar 0123456789: 日本語 Tiếng Việt…"
                }
                Label {
                    Accessible.ignored: true
                    text: "Tolvar 0123456789: 日本語 Tiếng Việt…"
                    font.family: "noto"
                    font.pixelSize: Theme.titleFont
                }
            }
        },
        Component {
            Row {
                Repeater {
                    model: 2
                    CheckpointIndicator {
                        required property int index
                        objectName: ""
                        Accessible.ignored: true
                        number: index + 1
                        colour: index ? Theme.passed : Theme.idle
                    }
                }
            }
        },
        Component {
            ToolBar {
                Accessible.ignored: true
                IconButton {
                    Accessible.ignored: true
                    icon_name: "history"
                }
            }
        },
        Component {
            Column {
                Button {
                    Accessible.ignored: true
                    text: "0"
                    font.capitalization: Font.MixedCase
                    Material.background: Material.color(Material.Indigo)
                }
                Button {
                    Accessible.ignored: true
                    text: "0"
                    flat: true
                }
            }
        },
        Component {
            TextField {
                Accessible.ignored: true
                text: "0"
                cursorDelegate: SteadyCursor {}
            }
        }
    ]

    GuardedLoader { active: warmUp.made > 0; sourceComponent: warmUp.kinds[0] }
    GuardedLoader { active: warmUp.made > 1; sourceComponent: warmUp.kinds[1] }
    GuardedLoader { active: warmUp.made > 2; sourceComponent: warmUp.kinds[2] }
    GuardedLoader { active: warmUp.made > 3; sourceComponent: warmUp.kinds[3] }
    GuardedLoader { active: warmUp.made > 4; sourceComponent: warmUp.kinds[4] }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
}
