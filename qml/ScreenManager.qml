import QtQuick
import Tolvar

// Holds the three screens once they exist and switches between them with the fall-out
// transition: the outgoing screen shrinks and fades, uncovering the incoming one.
Item {
    id: manager

    function screenItem(name) {
        if (!screens.item)
            return null
        const all = [screens.item.imageLoader, screens.item.selectCategory, screens.item.products]
        for (const s of all)
            if (s.screenName === name)
                return s
        return null
    }

    Connections {
        target: Tolvar
        function onCurrent_screen_changed() {
            // A switch during the transition ends the running one first, or its outgoing
            // screen would stay drawn on top, half faded, catching clicks.
            fallOut.settle()
            const outgoing = manager.screenItem(Tolvar.previous_screen)
            if (outgoing && Tolvar.previous_screen !== Tolvar.current_screen) {
                fallOut.outgoing = outgoing
                fallOut.restart()
            }
        }
    }

    Loader {
        id: screens
        anchors.fill: parent
        active: Tolvar.screens_ready
        sourceComponent: Item {
            property alias imageLoader: imageLoader
            property alias selectCategory: selectCategory
            property alias products: products

            ImageLoader {
                id: imageLoader
                anchors.fill: parent
                screen: Tolvar.image_loader
            }
            SelectCategory {
                id: selectCategory
                anchors.fill: parent
                screen: Tolvar.select_category
            }
            Products {
                id: products
                anchors.fill: parent
                screen: Tolvar.products_screen
            }
        }
    }

    ParallelAnimation {
        id: fallOut
        property Item outgoing: null

        // Stops the transition and gives its outgoing screen back its place: below the
        // others, whole, opaque, and hidden unless it is the current screen again.
        function settle() {
            stop()
            if (!outgoing)
                return
            outgoing.z = 0
            outgoing.scale = 1
            outgoing.opacity = 1
            outgoing = null
        }

        onStarted: outgoing.z = 1
        onFinished: settle()
        NumberAnimation { target: fallOut.outgoing; property: "scale"; from: 1; to: 0.6; duration: 200 }
        NumberAnimation { target: fallOut.outgoing; property: "opacity"; from: 1; to: 0; duration: 200 }
    }
}
