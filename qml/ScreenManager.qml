import QtQuick
import Tolvar

// Holds the three screens once they exist and switches between them with the fall-out
// transition: the outgoing screen shrinks and fades, uncovering the incoming one.
Item {
    id: manager
    // The operator screen is made and laid out; the other two are made when first shown.
    readonly property bool complete: imageLoader.status === Loader.Ready
                                     && (imageLoader.item as ImageLoader).laidOut
    // Shown at least once: made, and kept.
    property bool linesWanted: false
    property bool productsWanted: false

    function screenItem(name) {
        for (const loader of [imageLoader, selectCategory, products])
            if (loader.item && loader.item.screenName === name)
                return loader.item
        return null
    }

    Connections {
        target: Tolvar
        function onCurrent_screen_changed() {
            if (Tolvar.current_screen === "select_category")
                manager.linesWanted = true
            else if (Tolvar.current_screen === "products")
                manager.productsWanted = true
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

    // The operator screen is made at once, with every indicator of its checkpoint row, so
    // that its first layout gives the image box its size, which the setup picture is fitted
    // to; its lookups wait for that layout. The other two are made when they are first
    // shown, a piece at a time between frames, so that the window keeps drawing while they
    // are made: a station that is never browsed holds neither.
    GuardedLoader {
        id: imageLoader
        objectName: "image_loader_layout"
        anchors.fill: parent
        active: Tolvar.screens_ready
        asynchronous: true
        Component.onCompleted: if (active) Tolvar.image_loader.view_coming()
        onActiveChanged: if (active) Tolvar.image_loader.view_coming()
        sourceComponent: ImageLoader {
            screen: Tolvar.image_loader
        }
        // The focus request of the screen's first entry came before its layout existed.
        onLoaded: {
            if (Tolvar.current_screen === "image_loader")
                (item as ImageLoader).focusEntry()
        }
    }
    GuardedLoader {
        id: selectCategory
        objectName: "select_category_layout"
        anchors.fill: parent
        active: manager.linesWanted
        asynchronous: true
        sourceComponent: SelectCategory {
            screen: Tolvar.select_category
        }
    }
    GuardedLoader {
        id: products
        objectName: "products_layout"
        anchors.fill: parent
        active: manager.productsWanted
        asynchronous: true
        sourceComponent: Products {
            screen: Tolvar.products_screen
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
            outgoing.parent.z = 0
            outgoing.scale = 1
            outgoing.opacity = 1
            outgoing = null
        }

        // Each screen has a loader of its own: the loader takes the outgoing screen on top.
        onStarted: {
            outgoing.z = 1
            outgoing.parent.z = 1
        }
        onFinished: settle()
        NumberAnimation { target: fallOut.outgoing; property: "scale"; from: 1; to: 0.6; duration: 200 }
        NumberAnimation { target: fallOut.outgoing; property: "opacity"; from: 1; to: 0; duration: 200 }
    }
}
