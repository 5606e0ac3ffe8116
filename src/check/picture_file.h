#pragma once
// A setup image read far enough to know whether the station can show it: its format by
// its content, its size from its header, and whether its data run to the
// format's end (a file cut short while being copied shows half a picture).
#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tolvar {

struct PictureInspection {
    QString format;       // by content: "png", "jpeg", "webp", "gif", ...; empty when unknown
    QSize size;           // from the header; invalid when it cannot be read
    QString fault;        // why the station cannot show it as it is; empty when it can
    QStringList warnings; // what it shows otherwise than the engineer may expect
};

PictureInspection inspect_picture(const QString& path);

// The picture's format by its first bytes ("png", "jpeg", "webp", "gif", "bmp", "tiff"), or
// empty.
QString sniff_picture_format(QByteArrayView bytes);

// Whether the bytes of a PNG run through their chunks to IEND, and those of a JPEG through
// their segments and scans to the end-of-image marker: empty when they do, else where
// they stop.
QString png_end_fault(QByteArrayView bytes);
QString jpeg_end_fault(QByteArrayView bytes);

} // namespace tolvar
