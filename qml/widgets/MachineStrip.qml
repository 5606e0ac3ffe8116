import QtQuick
import QtQuick.Layouts
import Tolvar

// The machine, always in sight on the screens that cover the operator screen: the run state
// in its colour, the programs on the PLC and on screen, and the PLC link. Nothing in it is
// a control.
Rectangle {
    id: strip
    readonly property ImageLoaderScreen screen: Tolvar.image_loader
    // The object names of its texts start with this.
    property string prefix: "strip"
    objectName: prefix + "_machine"
    color: Theme.linkChip
    implicitHeight: rows.implicitHeight + 2 * Theme.spacing
    Accessible.role: Accessible.Grouping
    Accessible.name: StationTexts.text("machine_status", Tolvar.lang)

    ColumnLayout {
        id: rows
        anchors { fill: parent; leftMargin: Theme.margin; rightMargin: Theme.margin; topMargin: Theme.spacing; bottomMargin: Theme.spacing }
        spacing: Theme.spacing
        visible: strip.screen !== null
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.margin
            RunStateChip {
                objectName: strip.prefix + "_run_state"
                monitor: strip.screen.run_monitor
                link: strip.screen.run_monitor.link_status
            }
            // Its height follows the width it is given.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: programs.height
                ProgramsLine {
                    id: programs
                    objectName: strip.prefix + "_plc_program"
                    width: parent.width
                    link: strip.screen.run_monitor.link_status
                }
            }
        }
        LinkLine {
            Layout.fillWidth: true
            name: strip.prefix + "_plc_link"
            link: strip.screen.run_monitor.link_status
        }
    }
}
