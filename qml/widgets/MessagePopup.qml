import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvar

// The operator screen's one message popup. A click outside closes it, which empties the
// screen's popup slot just as the "OK" button does.
Dialog {
    id: popup
    property PopupSlot popups
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(640, parent ? parent.width * 0.8 : 640)
    closePolicy: Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    visible: popups ? popups.popup_open : false
    onClosed: if (popups) popups.popup_closed_by_view()

    contentItem: Label {
        objectName: "popup_message"
        text: popup.popups ? popup.popups.popup_message : ""
        wrapMode: Text.Wrap
        font.pixelSize: 20
        Accessible.name: text
    }
    footer: DialogButtonBox {
        visible: popup.popups ? popup.popups.popup_show_btn : false
        Button {
            objectName: "popup_ok"
            text: "OK"
            font.capitalization: Font.MixedCase
            highlighted: true
            Accessible.name: "OK"
            onClicked: if (popup.popups) popup.popups.dismiss_popup()
        }
    }
}
