import QtQuick
import Tolvar

// A loader of a screen, dialog or overlay. One whose layout cannot be made ends the station
// through its crash path: a station that cannot show itself must not drive the machine.
Loader {
    onStatusChanged: {
        if (status === Loader.Error)
            Tolvar.layout_failed(objectName !== "" ? objectName : String(source))
    }
}
