import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The operator screen's one message popup. An information message closes with a click
// outside it too, which empties the screen's popup slot just as the "OK" button does. An
// error looks like one (a red frame and a warning sign) and stays until the operator
// closes it ("OK", Enter, Escape, a scan); a held message closes when the station says.
Dialog {
    id: popup
    required property PopupSlot popups
    readonly property bool error: popups.popup_error
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.messageWidth, parent ? parent.width * 0.8 : Theme.messageWidth)
    closePolicy: popups.popup_held || error ? Popup.NoAutoClose : Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.shade }
    visible: popups.popup_open
    onClosed: popups.popup_closed_by_view()
    background: Rectangle {
        color: Theme.surface
        radius: 4
        border.width: popup.error ? 4 : 0
        border.color: Theme.error
    }

    contentItem: RowLayout {
        spacing: Theme.margin
        Text {
            objectName: "popup_error_sign"
            visible: popup.error
            Layout.alignment: Qt.AlignTop
            font.family: "Material Design Icons"
            font.pixelSize: 40
            color: Theme.error
            text: Icons.glyph("alert-circle")
            Accessible.ignored: true
        }
        Label {
            objectName: "popup_message"
            Layout.fillWidth: true
            text: popup.popups.popup_message
            wrapMode: Text.Wrap
            font.pixelSize: Theme.lineFont
            color: Theme.text
            Accessible.role: popup.error ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
            Accessible.description: popup.error ? StationTexts.text("error", Tolvar.lang) : ""
        }
    }
    footer: DialogButtonBox {
        visible: popup.popups.popup_show_btn
        background: Item {}
        StationButton {
            objectName: "popup_ok"
            text: StationTexts.text("ok", Tolvar.lang)
            highlighted: true
            onClicked: popup.popups.acknowledge_popup()
        }
    }
}
