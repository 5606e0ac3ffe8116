pragma ComponentBehavior: Bound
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
// focused or clicked.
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

    // Letters of the three languages, digits and signs.
    readonly property string sample: "Tolvar 0123456789: 日本語 Tiếng Việt…"

    readonly property list<Component> kinds: [
        Component {
            Column {
                Repeater {
                    model: [Theme.titleFont, Theme.productFont, Theme.captionFont,
                            Theme.entryFont, Theme.messageFont, Theme.linkFont]
                    Label {
                        required property int modelData
                        text: warmUp.sample
                        font.pixelSize: modelData
                    }
                }
                Label {
                    text: warmUp.sample
                }
                Label {
                    text: warmUp.sample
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
                        number: index + 1
                        colour: index ? Theme.passed : Theme.idle
                    }
                }
            }
        },
        Component {
            ToolBar {
                IconButton { icon_name: "history" }
            }
        },
        Component {
            Column {
                Button {
                    text: "0"
                    font.capitalization: Font.MixedCase
                    Material.background: Material.color(Material.Indigo)
                }
                Button {
                    text: "0"
                    flat: true
                }
            }
        },
        Component {
            TextField {
                text: "0"
                cursorDelegate: SteadyCursor {}
            }
        }
    ]

    Repeater {
        model: warmUp.made
        Loader {
            required property int index
            sourceComponent: warmUp.kinds[index]
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Material.backgroundColor
    }
}
