#pragma once
#include <QByteArray>
#include <QSize>
#include <QSizeF>

namespace tolvar {

// The size to decode a setup picture of `picture` pixels at (image format `format`, as
// QImageReader names it) for a box of `box`, where it is shown whole with its aspect kept.
// A JPEG decodes at the smallest of libjpeg's scales 1/8 .. 8/8 that still covers the
// shown size: the decoder scales in its inverse DCT, and asking for exactly that size
// leaves Qt no second scaling to do; the scene graph draws it at the shown size. Other
// formats decode whole and are scaled once to the shown size. A picture no larger than the
// shown size keeps its own size. An unknown size gives the box.
QSize picture_load_size(QSize picture, const QByteArray& format, QSizeF box);

} // namespace tolvar
