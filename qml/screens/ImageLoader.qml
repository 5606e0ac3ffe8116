import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The operator screen, laid out for the smallest window (1024 x 640) and read from a
// distance: the toolbar (catalogue count, search, settings, language, history, lines);
// on the left the setup image with its drawing tools above the checkpoint row; on the
// right the product info, the QR code, the program entry and the load, Servo ON and start
// controls; across the bottom the run state with the programs on the PLC and on screen
// beside it (a warning when they differ), the PLC link and the latest message. The QR code
// and the picture take what the window has left; the run state grows with the window.
Item {
    id: root
    objectName: "container"
    required property ImageLoaderScreen screen
    readonly property string screenName: "image_loader"
    visible: Tolvar.current_screen === screenName || z > 0

    readonly property PlcLinkStatus link: root.screen.run_monitor.link_status
    // The run state's letters grow with the window from the smallest.
    readonly property real grown: Math.max(1, Math.min(width / Theme.minimumWidth, height / Theme.minimumHeight))

    // The keyboard goes back to the entry, where the scanner types, whenever this screen is
    // shown and a control has done its work.
    function focusEntry() {
        if (Tolvar.current_screen === root.screenName)
            imageName.forceActiveFocus()
    }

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
        // The entry takes the keyboard again once a message or a checkpoint dialog is
        // closed, so that the next scan lands in it.
        function onPopup_changed() {
            if (!root.screen.popups.popup_open)
                root.focusEntry()
        }
        function onDialog_changed() {
            if (!root.screen.popups.dialog_open)
                root.focusEntry()
        }
    }

    ToolBar {
        id: toolbar
        objectName: "toolbar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.toolbarHeight
        RowLayout {
            anchors { fill: parent; rightMargin: Theme.spacing }
            spacing: Theme.spacing
            Label {
                objectName: "toolbar_title"
                text: root.screen.toolbar_title
                // The application font, once the screen has set it on the title.
                font.family: root.screen.toolbar_font !== "" ? "noto" : ""
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Layout.leftMargin: Theme.titleMargin
                Accessible.name: text
            }
            TextField {
                id: search
                objectName: "search_field"
                Layout.preferredWidth: Theme.searchWidth
                Layout.preferredHeight: Theme.target
                font.pixelSize: Theme.productFont
                // Light on the toolbar's colour.
                color: Theme.text
                placeholderTextColor: Theme.linkText
                placeholderText: StationTexts.text("search_program", Tolvar.lang)
                Accessible.name: placeholderText
                onTextEdited: root.screen.searching(text)
                // A program number and Enter are a scan; other text is searched for at once.
                onAccepted: root.screen.search_entered(text)
                FocusRing { whenFocused: true }
            }
            TitleBarSettings {}
            IconButton {
                objectName: "btn_history"
                icon_name: "history"
                accessible_name: StationTexts.text("history", Tolvar.lang)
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

    ColumnLayout {
        id: page
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom
                  leftMargin: Theme.margin; rightMargin: Theme.margin; topMargin: Theme.margin; bottomMargin: Theme.spacing }
        spacing: Theme.spacing

        RowLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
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

                // The program and name on the first line, cut short there when they are
                // long, and the machine line always on the second.
                ColumnLayout {
                    id: productName
                    objectName: "product_name"
                    readonly property var lines: root.screen.product_name.split("\n")
                    Layout.fillWidth: true
                    spacing: 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.screen.product_name !== "" ? root.screen.product_name
                                                                     : StationTexts.text("product", Tolvar.lang)
                    // Two lines, whether shown or not, so that nothing moves on a lookup.
                    Label {
                        objectName: "product_line"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.ceil(productMetrics.height)
                        text: productName.lines[0]
                        font.pixelSize: Theme.productFont
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "machine_line"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.ceil(productMetrics.height)
                        text: productName.lines.length > 1 ? productName.lines[1] : ""
                        font.pixelSize: Theme.productFont
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    FontMetrics {
                        id: productMetrics
                        font.pixelSize: Theme.productFont
                    }
                }

                Item {
                    id: qrCode
                    objectName: "qr_code"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: Theme.qrMinimum
                    Image {
                        objectName: "qr_picture"
                        // Told to assistive tools only with a code to show.
                        visible: root.screen.qr_source !== ""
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

                // The entry always has the focus, which hides a placeholder: the hint
                // stands beside it instead.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing
                    Label {
                        objectName: "hint_caption"
                        Layout.maximumWidth: Theme.sideColumnWidth / 2
                        text: root.screen.hint_text
                        font.pixelSize: Theme.captionFont
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    TextField {
                        id: imageName
                        objectName: "image_name"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Theme.target
                        horizontalAlignment: TextInput.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        font.pixelSize: Theme.entryFont
                        // Room for the large digits' line in the target's height.
                        topPadding: 4
                        bottomPadding: 4
                        text: root.screen.image_name
                        onTextEdited: root.screen.entry_edited(text)
                        // Whatever brings the focus here, the next key or scan replaces the text.
                        onActiveFocusChanged: if (activeFocus) selectAll()
                        // The entry has the focus all day: its cursor does not blink.
                        cursorDelegate: SteadyCursor { objectName: "entry_cursor" }
                        Accessible.name: root.screen.hint_text
                        FocusRing { whenFocused: true }
                    }
                }

                StationButton {
                    objectName: "btn_load"
                    Layout.fillWidth: true
                    text: root.screen.btn_load_text
                    // The full Indigo with white lettering: the dark theme's light accent
                    // shade leaves white text hard to read.
                    Material.background: Material.color(Material.Indigo)
                    Material.foreground: "white"
                    onClicked: {
                        root.screen.load_image(true)
                        root.focusEntry()
                    }
                }
            }
        }

        // The run state with the programs beside it, and the machine's two commands.
        RowLayout {
            id: band
            objectName: "run_band"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.round(Theme.bandHeight * root.grown)
            spacing: Theme.margin

            // The run state, shown large, as wide as its longest text; it is no control: a
            // brushed sleeve must not start the machine.
            Button {
                id: runState
                objectName: "btn_run"
                Layout.fillHeight: true
                Layout.preferredWidth: runTexts.implicitWidth + 2 * Theme.margin
                text: root.screen.run_monitor.btn_run_text
                font.capitalization: Font.MixedCase
                font.pixelSize: Math.round(Theme.runFont * root.grown)
                topInset: 0
                bottomInset: 0
                focusPolicy: Qt.NoFocus
                down: false
                Material.background: Theme.runFill(root.screen.run_monitor.btn_run_color)
                Material.foreground: Theme.runLettering
                Material.elevation: 0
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
                // The room of the longest text the run state shows in this language.
                LongestText {
                    id: runTexts
                    texts: root.screen.run_monitor.btn_run_texts
                    font: runState.font
                }
            }

            // What the run state leaves, however long its text: it wraps there (in an item of
            // its own, so that its height follows the width it is given).
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ProgramsLine {
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    link: root.link
                    large: true
                }
            }

            ColumnLayout {
                Layout.fillWidth: false
                Layout.preferredWidth: Theme.machineButtonWidth
                Layout.alignment: Qt.AlignVCenter
                spacing: Theme.spacing
                StationButton {
                    objectName: "btn_prepare"
                    Layout.fillWidth: true
                    text: StationTexts.text("servo_on", Tolvar.lang)
                    Accessible.name: StationTexts.text("prepare", Tolvar.lang)
                    onClicked: {
                        root.screen.program_call.prepare_btn()
                        root.focusEntry()
                    }
                }
                // For touch panels: the start needs a deliberate press, held half a second,
                // and goes under the same rules as Ctrl+Enter.
                StationButton {
                    id: startRun
                    objectName: "btn_start_run"
                    Layout.fillWidth: true
                    text: StationTexts.text("start_run", Tolvar.lang)
                    Accessible.description: StationTexts.text("start_run_hold", Tolvar.lang)
                    onReleased: root.focusEntry()
                    Timer {
                        id: held
                        interval: 500
                        running: startRun.pressed
                        onTriggered: root.screen.program_call.plc_run()
                    }
                }
            }
        }

        LinkLine {
            Layout.fillWidth: true
            link: root.link
        }

        // The latest message, kept after its popup has closed, until the next lookup.
        Label {
            id: messageLine
            objectName: "message_line"
            Layout.fillWidth: true
            // Its lines, whether a message is kept or not, so that nothing moves.
            Layout.preferredHeight: Theme.messageLines * Math.ceil(messageMetrics.height)
            text: root.screen.message_line.text
            font.pixelSize: Theme.lineFont
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: Theme.messageLines
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            Accessible.name: text !== ""
                             ? StationTexts.text("last_message", Tolvar.lang) + ": " + text
                             : StationTexts.text("last_message", Tolvar.lang)
            FontMetrics {
                id: messageMetrics
                font: messageLine.font
            }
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
            root.focusEntry()
        }
    }

    MessagePopup {
        objectName: "popup"
        popups: root.screen.popups
    }
}
