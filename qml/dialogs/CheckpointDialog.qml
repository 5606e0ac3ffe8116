import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The checkpoint dialog of the drawing tools, for saving a placed mark or removing the marks
// of one checkpoint: an outlined field for the checkpoint number, what saving that number
// would replace, CANCEL and the action. It is open while the tools hold the screen's dialog
// slot and closes only by its buttons, Enter (the action) or Escape (CANCEL), which the
// tools take from the window's keys: a press beside it keeps the placed point.
Dialog {
    id: dialog
    objectName: "checkpoint_dialog"
    required property MarkTools tools
    parent: Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width * 0.8 : 420)
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle { color: "#99000000" }
    visible: tools.dialog_shown
    title: tools.dialog_title
    onAboutToShow: field.text = ""
    onAboutToHide: tools.dialog_closed_by_view()

    Connections {
        target: dialog.tools
        function onFocus_field_requested() { if (dialog.visible) field.forceActiveFocus() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: field
            Layout.fillWidth: true
            objectName: "checkpoint_field"
            implicitHeight: 40
            placeholderText: dialog.tools.dialog_hint
            inputMethodHints: Qt.ImhDigitsOnly
            // Whole numbers only; a minus sign that gets through is turned down by the tools.
            validator: RegularExpressionValidator { regularExpression: /-?[0-9]*/ }
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            background: Rectangle {
                color: "transparent"
                radius: 4
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
            }
            Accessible.name: placeholderText
            onTextChanged: dialog.tools.dialog_text = text
        }

        Label {
            objectName: "checkpoint_notice"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.tools.dialog_notice
            wrapMode: Text.WordWrap
            color: Material.color(Material.Amber)
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "dialog_cancel"
            text: "CANCEL"
            font.capitalization: Font.MixedCase
            Material.background: "gray"
            Material.foreground: "white"
            Accessible.name: text
            onClicked: dialog.tools.cancel_dialog()
        }
        Button {
            objectName: "dialog_confirm"
            text: dialog.tools.dialog_action
            font.capitalization: Font.MixedCase
            Material.background: dialog.tools.dialog_action_color
            Material.foreground: "white"
            Accessible.name: text
            Layout.rightMargin: 16
            onClicked: dialog.tools.confirm_dialog(field.text)
        }
    }
}
