#pragma once
// Pictures as cameras store them: JPEG with an EXIF orientation.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

namespace tolvar::testing {

// A JPEG of `upright` stored as a camera stores it under the EXIF `orientation` (its pixels
// turned so that a viewer that applies the orientation shows `upright`).
inline QByteArray jpeg_with_orientation(const QImage& upright, int orientation) {
    const int turn = orientation == 3 ? 180 : orientation == 6 ? -90 : orientation == 8 ? 90 : 0;
    const QImage stored = upright.transformed(QTransform().rotate(turn));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!writer.write(stored))
        return {};
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation (0x0112), SHORT.
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\x00\x00"
                    "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00",
                    36);
    exif[29] = char(orientation);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

} // namespace tolvar::testing
