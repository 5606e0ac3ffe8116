import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The settings dialog: the image folder and the product workbook (stored on SAVE), the QR
// code type (stored when chosen) and a caption. Built anew at each opening; its room holds
// the fields' texts and does what its buttons ask. Its rows are as tall as the station's
// other targets; Escape closes it as CANCEL does (the window's keys).
Dialog {
    id: dialog
    objectName: "settings_dialog"
    required property SettingsRoom room
    title: "Settings"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle { color: Theme.shade }
    anchors.centerIn: Overlay.overlay
    width: Math.min(720, Overlay.overlay ? Overlay.overlay.width - 48 : 720)
    padding: 20
    Component.onCompleted: open()

    Connections {
        target: dialog.room
        function onFocus_field_requested(target) {
            (target === "img" ? imgField : productField).forceActiveFocus()
        }
    }

    component PathField: TextField {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.target
        topPadding: 8
        bottomPadding: 8
        leftPadding: 10
        rightPadding: 10
        Accessible.name: placeholderText
        background: Rectangle {
            color: "transparent"
            radius: 4
            border.width: 1
            border.color: parent.Material.hintTextColor
        }
        FocusRing { whenFocused: true }
    }
    component RaisedButton: StationButton {
        Layout.preferredHeight: Theme.target
        focusPolicy: Qt.StrongFocus
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        PathField {
            id: imgField
            objectName: "img_directory"
            placeholderText: dialog.room.img_hint
            text: dialog.room.img_field
            onTextEdited: dialog.room.img_field = text
        }
        RaisedButton {
            objectName: "btn_browse_img"
            text: "Browse"
            Accessible.name: StationTexts.text("browse_images", Tolvar.lang)
            onReleased: dialog.room.set_path("img")
        }
        PathField {
            id: productField
            objectName: "product_file_path"
            placeholderText: dialog.room.product_hint
            text: dialog.room.product_field
            onTextEdited: dialog.room.product_field = text
        }
        RaisedButton {
            objectName: "btn_browse_product"
            text: "Browse"
            Accessible.name: StationTexts.text("browse_workbook", Tolvar.lang)
            onReleased: dialog.room.set_path("product")
        }

        ColumnLayout {
            objectName: "qr_type_block"
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            spacing: 0
            Label {
                text: "QR code type:"
                enabled: false
                color: Theme.secondaryText
                Accessible.name: text
            }
            ButtonGroup {
                id: checkBox
                objectName: "check_box"
            }
            RowLayout {
                spacing: 20
                SelectList {
                    objectName: "qr_program"
                    text: "Program number"
                    val: "program"
                    checked: dialog.room.qr_type === "program"
                    group: checkBox
                    onReleased: dialog.room.set_qr_type(val)
                }
                SelectList {
                    objectName: "qr_name"
                    text: "Product Name"
                    val: "name"
                    checked: dialog.room.qr_type === "name"
                    group: checkBox
                    onReleased: dialog.room.set_qr_type(val)
                }
            }
        }

        Label {
            objectName: "caption"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            topPadding: 20
            enabled: false
            color: Theme.secondaryText
            font.pixelSize: 12
            elide: Text.ElideRight
            text: dialog.room.caption
            Accessible.name: text
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        RaisedButton {
            objectName: "btn_cancel"
            text: "CANCEL"
            Accessible.name: text
            Layout.bottomMargin: 12
            onReleased: dialog.room.cancel_settings_dialog()
        }
        RaisedButton {
            objectName: "btn_save"
            text: "SAVE"
            Accessible.name: text
            Layout.bottomMargin: 12
            Layout.rightMargin: 20
            onReleased: dialog.room.update_settings({
                img_directory: imgField.text,
                product_file_path: productField.text
            }, true)
        }
    }
}
