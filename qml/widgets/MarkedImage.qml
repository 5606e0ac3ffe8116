import QtQuick
import Tolvar

// The marked image in its box: the setup picture with the point markers and number labels
// over it, all inside one container that zooms with the wheel (anywhere in the box), drags
// with one pointer, and scales and rotates with two on a touch screen. While the image is
// adding a point, a press on the picture places it. Positions, the picture's place and the
// zoom, pan and turn come from the image, in the container's own frame, so the marks move
// with the picture.
Item {
    id: view
    // The current marked image, or none.
    required property ZoomableImage image
    // The picture of the current image could not be decoded.
    signal pictureFailed()

    // Every wheel event over the box zooms the image, wherever the pointer is in it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        enabled: view.image !== null
        onWheel: (wheel) => {
            view.image.on_wheel(wheel.angleDelta.y)
            wheel.accepted = true
        }
    }

    Item {
        id: container
        objectName: "marked_image"
        visible: view.image !== null
        width: view.image ? view.image.width : 0
        height: view.image ? view.image.height : 0
        x: (view.width - width) / 2 + (view.image ? view.image.pan_x : 0)
        y: (view.height - height) / 2 + (view.image ? view.image.pan_y : 0)
        transformOrigin: Item.Center
        scale: view.image ? view.image.scale : 1
        rotation: view.image ? view.image.turn : 0

        // Decoded at the size it is shown at and turned upright by the image's provider;
        // it fills the place the image gives it.
        Image {
            id: picture
            objectName: "setup_picture"
            x: view.image ? view.image.picture_rect.x : 0
            y: view.image ? view.image.picture_rect.y : 0
            width: view.image ? view.image.picture_rect.width : 0
            height: view.image ? view.image.picture_rect.height : 0
            source: view.image ? view.image.picture_url : ""
            fillMode: Image.Stretch
            asynchronous: true
            cache: false
            onStatusChanged: if (status === Image.Error) view.pictureFailed()
            Accessible.name: StationTexts.text("setup_image", Tolvar.lang)
        }

        Repeater {
            model: view.image ? view.image.drawing_canvas : null
            delegate: Rectangle {
                objectName: "mark_point"
                required property real at_x
                required property real at_y
                required property color colour
                x: at_x - width / 2
                y: at_y - height / 2
                width: 10
                height: 10
                color: colour
            }
        }

        Repeater {
            model: view.image ? view.image.checkpoint_labels : null
            delegate: Text {
                objectName: "mark_label"
                required property real at_x
                required property real at_y
                required property color colour
                required property string label
                x: at_x
                y: at_y
                width: 20
                height: 20
                text: label
                color: colour
                font.pixelSize: 18
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignBottom
            }
        }

        // Adding: a press on the picture places the point; one beside it is left alone.
        MouseArea {
            anchors.fill: parent
            enabled: view.image !== null && view.image.is_adding_point
            onPressed: (mouse) => { mouse.accepted = view.image.on_image_touch(mouse.x, mouse.y) }
        }

        DragHandler {
            id: drag
            target: null
            enabled: view.image !== null && !view.image.is_adding_point
            property point start
            onActiveChanged: if (active) start = Qt.point(view.image.pan_x, view.image.pan_y)
            onTranslationChanged: if (active && view.image) {
                view.image.pan_x = start.x + translation.x
                view.image.pan_y = start.y + translation.y
            }
        }

        // Two pointers scale and turn the container about its centre and move it with them.
        PinchHandler {
            id: pinch
            target: null
            enabled: view.image !== null && !view.image.is_adding_point
            property real startScale: 1
            property real startTurn: 0
            property point startDrag
            property real handlerScale: 1
            property real handlerRotation: 0
            property vector2d handlerTranslation
            onActiveChanged: if (active) {
                startScale = view.image.scale
                startTurn = view.image.turn
                startDrag = Qt.point(view.image.pan_x, view.image.pan_y)
                handlerScale = scale
                handlerRotation = rotation
                handlerTranslation = translation
            }
            onUpdated: if (active && view.image) {
                view.image.scale = startScale * scale / handlerScale
                view.image.turn = startTurn + rotation - handlerRotation
                view.image.pan_x = startDrag.x + translation.x - handlerTranslation.x
                view.image.pan_y = startDrag.y + translation.y - handlerTranslation.y
            }
        }
    }
}
