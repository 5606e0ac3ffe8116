import QtQuick
import QtQuick.Controls
import Tolvar

// "PLC offline since 14:02:11", over what is shown dimmed while the PLC does not answer.
Label {
    required property PlcLinkStatus link
    visible: link.stale
    text: link.stale_text
    font.pixelSize: Theme.captionFont
    font.bold: true
    color: Theme.staleNotice
    Accessible.name: text
    Accessible.ignored: !visible
}
