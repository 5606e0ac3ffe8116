#pragma once
// Where a setup picture lies in the marked image's frame, and where a mark placed in one
// frame lies in another. The picture is shown whole in its frame, its aspect kept, centred,
// turned upright by its EXIF orientation. A mark is carried over by its place on the
// picture's pixels as stored, as fractions of their width and height: it stays on its
// feature whatever the frame's size, the orientation the picture was shown in, or the size
// of a picture that replaced it.
#include "widgets/marks_file.h"

#include <QImageIOHandler>
#include <QPointF>
#include <QRectF>
#include <QSize>

namespace tolvar {

// The image's local frame: origin at the bottom-left corner of the container, x to the
// right, y upward, pixels at scale 1. The view's frame of the same container has its origin
// at the top-left corner and y downward.
struct LocalFrame {
    double height = 0;
    QPointF from_view(QPointF view) const { return {view.x(), height - view.y()}; }
    QPointF to_view(QPointF local) const { return {local.x(), height - local.y()}; }
};

// The EXIF orientation (1 to 8) of Qt's transformation of a picture.
int exif_orientation(QImageIOHandler::Transformations transformation);
// EXIF orientations 5 to 8 turn the picture a quarter.
bool turns_quarter(int orientation);
// The size of pixels `stored` once turned by `orientation`.
QSize shown_size(QSize stored, int orientation);
// A place on the stored pixels (fractions of their width and height, from their top-left
// corner) as it is shown after `orientation`, and back.
QPointF shown_from_stored(QPointF stored, int orientation);
QPointF stored_from_shown(QPointF shown, int orientation);

// The picture's rectangle in the view's frame of `view.frame`.
QRectF picture_rect(const Placement& view);

// The view's frame position of a mark placed at local `(x, y)` under `placed`, in `now`.
QPointF view_position(QPointF local, const Placement& placed, const Placement& now);

} // namespace tolvar
