#pragma once
#include <QImage>
#include <QString>

namespace tolvar {

// The QR Code of `text` (UTF-8 bytes, after an ECI naming UTF-8 when the text is not plain
// ASCII; error correction L; the smallest version that holds it), 10 pixels per module
// with a 4-module quiet zone, black on white. The picture goes through PNG in memory, as
// it is shown: a 1-bit PNG, decoded into a 1-bit image (QImage::Format_Mono). A version 1
// symbol is 290 by 290 pixels.
QImage generate_qr(const QString& text = QString());

} // namespace tolvar
