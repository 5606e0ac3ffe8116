import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The operator screen: toolbar; on the left the setup image above the checkpoint row; on
// the right the QR code, the product info line, the search field, the program entry with
// its caption, and the load, run and prepare buttons. The QR code takes the height the
// column has left, so that every part stays on the screen from the smallest window up.
Item {
    id: root
    objectName: "container"
    required property ImageLoaderScreen screen
    readonly property string screenName: "image_loader"
    visible: Tolvar.current_screen === screenName || z > 0

    readonly property PlcLinkStatus link: root.screen.run_monitor.link_status

    function focusEntry() { imageName.forceActiveFocus() }

    // The layouts place their items when the window polishes them, before its next frame
    // and before it reports the frame's animations done: the lookups that wait for the
    // image box's size run after that, once the checkpoint row below the box is whole.
    property bool laidOut: false
    Connections {
        target: root.laidOut ? null : root.Window.window
        function onAfterAnimating() {
            if (!checkpointRow.made)
                return
            root.laidOut = true
            root.screen.view_laid_out()
        }
    }

    Connections {
        target: root.screen
        function onFocus_entry_requested() { root.focusEntry() }
        // The next key or scan replaces the number just looked up instead of adding to it.
        function onLookup_done() { imageName.selectAll() }
    }
    Connections {
        target: root.screen.popups
        // The entry takes the keyboard again once a message is closed, so that the next
        // scan lands in it.
        function onPopup_changed() {
            if (!root.screen.popups.popup_open && root.visible)
                imageName.forceActiveFocus()
        }
    }

    ToolBar {
        id: toolbar
        objectName: "toolbar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        RowLayout {
            anchors.fill: parent
            Label {
                objectName: "toolbar_title"
                text: root.screen.toolbar_title
                // The application font, once the screen has set it on the title.
                font.family: root.screen.toolbar_font !== "" ? "noto" : ""
                font.pixelSize: Theme.titleFont
                elide: Label.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: Theme.titleMargin
                Accessible.name: text
            }
            PlcLinkView {
                link: root.screen.run_monitor.link_status
            }
            TitleBarSettings {}
            IconButton {
                objectName: "btn_history"
                icon_name: "history"
                accessible_name: StationTexts.text("history", Tolvar.lang)
                focusPolicy: Qt.NoFocus
                onClicked: root.screen.run_history.open_view()
            }
            IconButton {
                objectName: "btn_lines"
                icon_name: "format-list-bulleted"
                accessible_name: StationTexts.text("browse_lines", Tolvar.lang)
                onClicked: Tolvar.go_to("select_category", "left")
            }
        }
    }

    RowLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom; margins: Theme.margin }
        spacing: Theme.margin

        ColumnLayout {
            id: pictureColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.margin

            // The drawing tool column stands beside the image box.
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Theme.spacing

                Item {
                    id: imageBox
                    objectName: "image_box"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: Theme.pictureMinimumWidth
                    clip: true
                    Binding { target: root.screen; property: "image_box_width"; value: imageBox.width }
                    Binding { target: root.screen; property: "image_box_height"; value: imageBox.height }
                    MarkedImage {
                        anchors.fill: parent
                        image: root.screen.image_box_content
                        onPictureFailed: root.screen.picture_failed()
                    }
                }

                DrawingTools {
                    Layout.fillHeight: true
                    tools: root.screen.mark_tools
                    container: root
                }
            }

            Item {
                objectName: "check_points"
                Layout.fillWidth: true
                Layout.preferredHeight: checkpointRow.implicitHeight
                CheckpointRowView {
                    id: checkpointRow
                    width: parent.width
                    // Larger on a taller window, to be read from a distance.
                    largest: Math.min(Theme.checkpointMaximum,
                                      Math.max(Theme.checkpointSize, pictureColumn.height * Theme.checkpointShare / 2))
                    row: root.screen.run_monitor.checkpoint_row
                    // What the row shows may be out of date while the PLC does not answer.
                    opacity: root.link.stale ? Theme.staleOpacity : 1
                }
                StaleNotice {
                    objectName: "checkpoints_stale"
                    anchors.centerIn: parent
                    link: root.link
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: Theme.sideColumnWidth
            Layout.maximumWidth: Theme.sideColumnWidth
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: Theme.spacing

            Item {
                id: qrCode
                objectName: "qr_code"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: Theme.qrMinimum
                Layout.preferredHeight: Theme.sideColumnWidth
                Layout.maximumHeight: Theme.sideColumnWidth
                Image {
                    objectName: "qr_picture"
                    anchors.centerIn: parent
                    // Never larger than its own pixels, so that every module stays sharp.
                    width: Math.min(qrCode.width, qrCode.height, sourceSize.width)
                    height: width
                    source: root.screen.qr_source
                    fillMode: Image.PreserveAspectFit
                    smooth: false
                    cache: false
                    Accessible.name: StationTexts.text("qr_code", Tolvar.lang)
                }
            }

            Label {
                id: productName
                objectName: "product_name"
                Layout.fillWidth: true
                // Two lines, whether shown or not, so that nothing moves on a lookup.
                Layout.preferredHeight: 2 * Math.ceil(productLine.height)
                text: root.screen.product_name
                // The program and name above the machine line; a longer text is cut short.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.productFont
                Accessible.name: text !== "" ? text : StationTexts.text("product", Tolvar.lang)
                FontMetrics {
                    id: productLine
                    font: productName.font
                }
            }

            TextField {
                objectName: "search_field"
                Layout.fillWidth: true
                placeholderText: StationTexts.text("search_program", Tolvar.lang)
                Accessible.name: placeholderText
                onTextEdited: root.screen.searching(text)
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // The entry always has the focus, which hides a placeholder: the hint stays
                // above it instead.
                Label {
                    objectName: "hint_caption"
                    Layout.fillWidth: true
                    text: root.screen.hint_text
                    font.pixelSize: Theme.captionFont
                    color: Material.secondaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.name: text
                }
                TextField {
                    id: imageName
                    objectName: "image_name"
                    Layout.fillWidth: true
                    horizontalAlignment: TextInput.AlignHCenter
                    font.pixelSize: Theme.entryFont
                    text: root.screen.image_name
                    onTextEdited: root.screen.image_name = text
                    // Whatever brings the focus here, the next key or scan replaces the text.
                    onActiveFocusChanged: if (activeFocus) selectAll()
                    // The entry has the focus all day: its cursor does not blink.
                    cursorDelegate: SteadyCursor { objectName: "entry_cursor" }
                    Accessible.name: root.screen.hint_text
                }
                // The latest message, kept after its popup has closed, until the next lookup.
                Label {
                    id: messageLine
                    objectName: "message_line"
                    Layout.fillWidth: true
                    // One line, whether a message is kept or not, so that nothing moves.
                    Layout.preferredHeight: Math.ceil(messageMetrics.height)
                    text: root.screen.message_line.text
                    font.pixelSize: Theme.captionFont
                    color: Material.secondaryTextColor
                    elide: Text.ElideRight
                    Accessible.name: text !== ""
                                     ? StationTexts.text("last_message", Tolvar.lang) + ": " + text
                                     : StationTexts.text("last_message", Tolvar.lang)
                    FontMetrics {
                        id: messageMetrics
                        font: messageLine.font
                    }
                }
            }

            Button {
                objectName: "btn_load"
                Layout.fillWidth: true
                text: root.screen.btn_load_text
                font.capitalization: Font.MixedCase
                // The full Indigo with white lettering: the dark theme's light accent
                // shade leaves white text hard to read.
                Material.background: Material.color(Material.Indigo)
                Material.foreground: "white"
                Accessible.name: text
                onClicked: root.screen.load_image(true)
            }

            // The run state, shown large; it is no control: a brushed sleeve must not start
            // the machine.
            Button {
                id: runState
                objectName: "btn_run"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: Theme.runMinimum
                Layout.preferredHeight: Theme.runMinimum
                Layout.maximumHeight: Theme.runMaximum
                text: root.screen.run_monitor.btn_run_text
                font.capitalization: Font.MixedCase
                font.pixelSize: Theme.runFont
                focusPolicy: Qt.NoFocus
                down: false
                Material.background: root.screen.run_monitor.btn_run_color
                Material.foreground: Theme.runForeground
                Accessible.name: text + (root.link.stale ? StationTexts.text("plc_offline_suffix", Tolvar.lang) : "")
                // Dimmed while the PLC does not answer, the notice over it undimmed.
                Binding {
                    target: runState.background
                    property: "opacity"
                    value: root.link.stale ? Theme.staleOpacity : 1
                }
                Binding {
                    target: runState.contentItem
                    property: "opacity"
                    value: root.link.stale ? Theme.staleOpacity : 1
                }
                StaleNotice {
                    objectName: "run_stale"
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: Theme.spacing }
                    link: root.link
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                Button {
                    objectName: "btn_prepare"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: StationTexts.text("servo_on", Tolvar.lang)
                    font.capitalization: Font.MixedCase
                    flat: true
                    Accessible.name: StationTexts.text("prepare", Tolvar.lang)
                    onClicked: root.screen.program_call.prepare_btn()
                }
                // For touch panels: the start needs a deliberate press, held half a second,
                // and goes under the same rules as Ctrl+Enter.
                Button {
                    id: startRun
                    objectName: "btn_start_run"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: StationTexts.text("start_run", Tolvar.lang)
                    font.capitalization: Font.MixedCase
                    flat: true
                    focusPolicy: Qt.NoFocus
                    Accessible.name: text
                    Accessible.description: StationTexts.text("start_run_hold", Tolvar.lang)
                    Timer {
                        id: held
                        interval: 500
                        running: startRun.pressed
                        onTriggered: root.screen.program_call.plc_run()
                    }
                }
            }

            Item { Layout.fillHeight: true }
        }
    }

    // Built at each opening; the keyboard goes back to the program entry at its closing.
    GuardedLoader {
        id: history
        objectName: "history_view_layout"
        active: root.screen.run_history.view_open
        sourceComponent: HistoryView {
            room: Tolvar.image_loader.run_history
        }
    }
    Connections {
        target: history.item
        function onClosed() {
            root.screen.run_history.close_view()
            imageName.forceActiveFocus()
        }
    }

    MessagePopup {
        objectName: "popup"
        popups: root.screen.popups
    }
}
