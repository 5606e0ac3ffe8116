/*
 * Maps points between a picture's stored pixels, its upright form and the view's frame, in
 * functions that keep no state. picture_rect fits the turned picture into a frame; view_position
 * calls it for the old and the new placement and passes between them through fractions of the
 * stored pixels. Fractions are not clamped, so a mark beside the picture stays beside it.
 */
#include "widgets/picture_frame.h"

#include <algorithm>

namespace tolvar {

int exif_orientation(QImageIOHandler::Transformations t) {
    using T = QImageIOHandler::Transformation;
    // The whole flag value is compared, so no transformation, like a value not listed, gives 1.
    switch (int(t)) {
    case T::TransformationMirror:
        return 2;
    case T::TransformationRotate180:
        return 3;
    case T::TransformationFlip:
        return 4;
    case T::TransformationFlipAndRotate90:
        return 5;
    case T::TransformationRotate90:
        return 6;
    case T::TransformationMirrorAndRotate90:
        return 7;
    case T::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

bool turns_quarter(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize shown_size(QSize stored, int orientation) {
    return turns_quarter(orientation) ? stored.transposed() : stored;
}

// EXIF: 2 mirrors, 3 turns half round, 4 flips, 5 transposes, 6 turns a quarter clockwise,
// 7 transverses, 8 turns a quarter anticlockwise.
QPointF shown_from_stored(QPointF stored, int orientation) {
    const double u = stored.x();
    const double v = stored.y();
    switch (orientation) {
    case 2:
        return {1 - u, v};
    case 3:
        return {1 - u, 1 - v};
    case 4:
        return {u, 1 - v};
    case 5:
        return {v, u};
    case 6:
        return {1 - v, u};
    case 7:
        return {1 - v, 1 - u};
    case 8:
        return {v, 1 - u};
    default:
        return stored;
    }
}

QPointF stored_from_shown(QPointF shown, int orientation) {
    const double a = shown.x();
    const double b = shown.y();
    switch (orientation) {
    // 6 and 8 undo each other, so each needs the other's formula: under 6 stored (0.25, 0) is
    // shown at (1, 0.25), and this gives (0.25, 0) back.
    case 6:
        return {b, 1 - a};
    case 8:
        return {1 - b, a};
    default:
        // The others are their own inverse.
        return shown_from_stored(shown, orientation);
    }
}

QRectF picture_rect(const Placement& view) {
    const QSizeF frame = view.frame;
    const QSize shown = shown_size(view.picture, view.orientation);
    // An unknown picture size counts as filling the frame; this also keeps zero out of the
    // divisions below.
    if (shown.isEmpty() || frame.isEmpty())
        return {QPointF(0, 0), frame};
    // The tighter side decides: 4000 by 3000 in an 800 by 800 frame gives 0.2, so 800 by 600 at
    // (0, 100).
    const double scale = std::min(frame.width() / shown.width(), frame.height() / shown.height());
    const QSizeF size(shown.width() * scale, shown.height() * scale);
    return {QPointF((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2),
            size};
}

QPointF view_position(QPointF local, const Placement& placed, const Placement& now) {
    const QPointF then_view = LocalFrame{placed.frame.height()}.to_view(local);
    const QRectF then = picture_rect(placed);
    const QRectF shown = picture_rect(now);
    // With no area to take fractions of, the mark keeps its distance from the frame's bottom-left
    // corner.
    if (then.isEmpty() || shown.isEmpty())
        return LocalFrame{now.frame.height()}.to_view(local);
    const QPointF on_then((then_view.x() - then.x()) / then.width(),
                          (then_view.y() - then.y()) / then.height());
    const QPointF on_now =
        shown_from_stored(stored_from_shown(on_then, placed.orientation), now.orientation);
    return {shown.x() + on_now.x() * shown.width(), shown.y() + on_now.y() * shown.height()};
}

} // namespace tolvar
