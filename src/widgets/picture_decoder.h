#pragma once
// Decodes a setup picture straight to the size it is shown at: a JPEG by libjpeg-turbo at
// the scale m/8 that the load size names (the decoder scales in its inverse DCT), a PNG by
// libpng row by row, each row folded into the shown rows as it comes (an area average), so
// that no picture of the full size is ever held and nothing is scaled a second time. What
// these cannot take (a PNG with transparency or interlaced, a JPEG in CMYK, other formats)
// Qt's reader decodes. Any thread.
#include <QImage>
#include <QSize>
#include <QString>

namespace tolvar {

// The pixels of the picture at `path` at `size` (as stored, before they are turned), then
// turned by the EXIF `orientation`. Null, with `why` set, when it cannot be decoded.
QImage decode_picture(const QString& path, QSize size, int orientation, QString* why = nullptr);

// `stored` turned upright by the EXIF `orientation`.
QImage turned_upright(const QImage& stored, int orientation);

} // namespace tolvar
