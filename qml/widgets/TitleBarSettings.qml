import QtQuick
import QtQuick.Layouts
import Tolvar

// The title bar's settings and language controls, with the settings dialog, the language
// menu and the path choosers they open. They all serve the operator screen's settings room.
RowLayout {
    id: bar
    readonly property SettingsRoom room: Tolvar.image_loader ? Tolvar.image_loader.settings_room : null
    spacing: Theme.spacing

    IconButton {
        objectName: "btn_settings"
        icon_name: "settings"
        accessible_name: StationTexts.text("settings", Tolvar.lang)
        onClicked: if (bar.room) bar.room.open_settings_dialog()
    }
    IconButton {
        id: btnLanguage
        objectName: "btn_language"
        icon_name: "translate"
        accessible_name: StationTexts.text("language", Tolvar.lang)
        onClicked: if (bar.room) bar.room.open_menu(btnLanguage)
    }

    // Built anew at each opening.
    GuardedLoader {
        objectName: "settings_dialog_layout"
        active: bar.room ? bar.room.dialog_open : false
        sourceComponent: SettingsDialog {
            room: Tolvar.image_loader.settings_room
        }
    }
    // Built on first use, then kept.
    GuardedLoader {
        objectName: "language_menu_layout"
        active: bar.room ? bar.room.menu_built : false
        sourceComponent: LanguageMenu {
            room: Tolvar.image_loader.settings_room
        }
    }
    GuardedLoader {
        objectName: "path_choosers_layout"
        active: bar.room !== null
        sourceComponent: PathChoosers {
            room: Tolvar.image_loader.settings_room
        }
    }
}
