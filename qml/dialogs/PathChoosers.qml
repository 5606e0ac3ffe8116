import QtQuick
import QtQuick.Dialogs
import Tolvar

// The native folder and workbook choosers behind Browse. The room asks for one
// (chooser_requested) and hears its answer (chooser_answered, empty when cancelled). The
// station's window is raised after either, since a chooser may have covered it.
Item {
    id: choosers
    required property SettingsRoom room

    function answer(target, chosen) {
        const window = choosers.Window.window
        if (window) {
            window.raise()
            window.requestActivate()
        }
        choosers.room.chooser_answered(target, chosen)
    }

    Connections {
        target: choosers.room
        function onChooser_requested(target, folder) {
            const chooser = folder ? folderChooser : fileChooser
            chooser.target = target
            chooser.open()
        }
        // Escape: the open chooser closes as if cancelled.
        function onChooser_close_requested() {
            for (const chooser of [folderChooser, fileChooser])
                if (chooser.visible)
                    chooser.reject()
        }
    }

    FolderDialog {
        id: folderChooser
        objectName: "folder_chooser"
        property string target
        onAccepted: choosers.answer(target, selectedFolder)
        onRejected: choosers.answer(target, "")
    }
    FileDialog {
        id: fileChooser
        objectName: "file_chooser"
        property string target
        fileMode: FileDialog.OpenFile
        nameFilters: ["Excel files (*.xlsx)"]
        onAccepted: choosers.answer(target, selectedFile)
        onRejected: choosers.answer(target, "")
    }
}
