import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The operator screen: toolbar, setup image, QR code, product info line, program entry,
// the load and run buttons and the checkpoint row.
Item {
    id: root
    objectName: "container"
    property ImageLoaderScreen screen
    readonly property string screenName: "image_loader"
    visible: Tolvar.current_screen === screenName || z > 0

    Connections {
        target: root.screen
        function onFocus_entry_requested() { imageName.forceActiveFocus() }
    }
    Connections {
        target: root.screen ? root.screen.popups : null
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
                text: root.screen ? root.screen.toolbar_title : ""
                // The application font, once the screen has set it on the title.
                font.family: root.screen && root.screen.toolbar_font !== "" ? "noto" : ""
                font.pixelSize: 20
                elide: Label.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: 16
            }
            IconButton {
                objectName: "btn_lines"
                icon_name: "format-list-bulleted"
                accessible_name: "Browse products by machine line"
                onClicked: Tolvar.go_to("select_category", "left")
            }
        }
    }

    RowLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: checkPoints.top; margins: 12 }
        spacing: 12

        Item {
            id: imageBoxParent
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 200
            Item {
                id: imageBox
                objectName: "image_box"
                anchors.fill: parent
                clip: true
                Binding { target: root.screen; property: "image_box_width"; value: imageBox.width; when: root.screen !== null }
                Binding { target: root.screen; property: "image_box_height"; value: imageBox.height; when: root.screen !== null }
                MarkedImage {
                    anchors.fill: parent
                    image: root.screen ? root.screen.image_box_content : null
                    onPictureFailed: if (root.screen) root.screen.picture_failed()
                }
            }
        }

        DrawingTools {
            Layout.fillHeight: true
            tools: root.screen ? root.screen.mark_tools : null
            container: root
        }

        ColumnLayout {
            Layout.preferredWidth: 360
            Layout.maximumWidth: 360
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 12

            Rectangle {
                id: qrCode
                objectName: "qr_code"
                Layout.preferredWidth: 300
                Layout.preferredHeight: 300
                Layout.alignment: Qt.AlignHCenter
                color: "transparent"
                Image {
                    objectName: "qr_picture"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, sourceSize.width)
                    height: width
                    source: root.screen ? root.screen.qr_source : ""
                    fillMode: Image.PreserveAspectFit
                    smooth: false
                    cache: false
                    Accessible.name: "QR code"
                }
            }

            Label {
                objectName: "product_name"
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                text: root.screen ? root.screen.product_name : ""
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font.pixelSize: 18
                Accessible.name: "Product"
            }

            TextField {
                objectName: "search_field"
                Layout.fillWidth: true
                placeholderText: "Search program"
                Accessible.name: "Search program"
                onTextEdited: if (root.screen) root.screen.searching(text)
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                TextField {
                    id: imageName
                    objectName: "image_name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    horizontalAlignment: TextInput.AlignHCenter
                    font.pixelSize: 24
                    placeholderText: root.screen ? root.screen.hint_text : ""
                    text: root.screen ? root.screen.image_name : ""
                    onTextEdited: if (root.screen) root.screen.image_name = text
                    Accessible.name: placeholderText
                }
            }

            Button {
                objectName: "btn_load"
                Layout.fillWidth: true
                text: root.screen ? root.screen.btn_load_text : ""
                font.capitalization: Font.MixedCase
                highlighted: true
                Accessible.name: text
                onClicked: if (root.screen) root.screen.load_image(true)
            }

            Button {
                id: btnRun
                objectName: "btn_run"
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                text: root.screen ? root.screen.run_monitor.btn_run_text : ""
                font.capitalization: Font.MixedCase
                font.pixelSize: 22
                Material.background: root.screen ? root.screen.run_monitor.btn_run_color : "gray"
                Material.foreground: "white"
                Accessible.name: text
                onClicked: if (root.screen) root.screen.program_call.plc_run()
            }

            Button {
                objectName: "btn_prepare"
                Layout.fillWidth: true
                text: "Servo ON"
                font.capitalization: Font.MixedCase
                flat: true
                Accessible.name: "Auto mode and servo on"
                onClicked: if (root.screen) root.screen.program_call.prepare_btn()
            }

            Item { Layout.fillHeight: true }
        }
    }

    Item {
        id: checkPoints
        objectName: "check_points"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
        height: 100
        CheckpointRowView {
            anchors.fill: parent
            row: root.screen ? root.screen.run_monitor.checkpoint_row : null
        }
    }

    MessagePopup {
        objectName: "popup"
        popups: root.screen ? root.screen.popups : null
    }
}
