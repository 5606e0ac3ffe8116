import QtQuick
import QtQuick.Controls
import Tolvar

// The run state in its colour, small, for the strip over the other screens: the same text
// and fill as the operator screen's large run state, dimmed while the PLC does not answer.
Label {
    id: chip
    required property RunMonitor monitor
    required property PlcLinkStatus link
    text: monitor.btn_run_text
    color: Theme.runLettering
    font.pixelSize: Theme.stripFont
    font.bold: true
    leftPadding: Theme.margin
    rightPadding: Theme.margin
    topPadding: 2
    bottomPadding: 2
    opacity: link.stale ? Theme.staleOpacity : 1
    background: Rectangle {
        color: Theme.runFill(chip.monitor.btn_run_color)
        radius: 4
    }
    Accessible.name: StationTexts.text("run_state", Tolvar.lang) + ": " + text
                     + (link.stale ? StationTexts.text("plc_offline_suffix", Tolvar.lang) : "")
}
