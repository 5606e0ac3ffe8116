import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvar

// The operator screen's one message popup. A click outside closes it, which empties the
// screen's popup slot just as the "OK" button does.
Dialog {
    id: popup
    required property PopupSlot popups
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.messageWidth, parent ? parent.width * 0.8 : Theme.messageWidth)
    // A message that stays (a bit not yet back at rest) is closed by the station alone.
    closePolicy: popups.popup_held ? Popup.NoAutoClose : Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.shade }
    visible: popups.popup_open
    onClosed: popups.popup_closed_by_view()

    contentItem: Label {
        objectName: "popup_message"
        text: popup.popups.popup_message
        wrapMode: Text.Wrap
        font.pixelSize: Theme.messageFont
        Accessible.name: text
    }
    footer: DialogButtonBox {
        visible: popup.popups.popup_show_btn
        Button {
            objectName: "popup_ok"
            text: StationTexts.text("ok", Tolvar.lang)
            font.capitalization: Font.MixedCase
            highlighted: true
            Accessible.name: text
            onClicked: popup.popups.dismiss_popup()
        }
    }
}
