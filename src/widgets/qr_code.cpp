#include "widgets/qr_code.h"

#include <QBuffer>
#include <qrcodegen/qrcodegen.hpp>
#include <stdexcept>
#include <vector>

namespace tolvar {
namespace {

constexpr int pixels_per_module = 10;
constexpr int border_modules = 4;

QImage render(const qrcodegen::QrCode& qr) {
    const int modules = qr.getSize() + 2 * border_modules;
    QImage image(modules * pixels_per_module, modules * pixels_per_module,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < qr.getSize(); ++y) {
        for (int x = 0; x < qr.getSize(); ++x) {
            if (!qr.getModule(x, y))
                continue;
            const int px = (x + border_modules) * pixels_per_module;
            const int py = (y + border_modules) * pixels_per_module;
            for (int row = py; row < py + pixels_per_module; ++row)
                std::fill_n(image.scanLine(row) + px, pixels_per_module, uchar(0));
        }
    }
    return image;
}

// ECI assignment number of UTF-8.
constexpr long eci_utf8 = 26;

// Plain ASCII texts get the compact segment modes that fit them (digits, alphanumerics);
// those modes are chosen from a C string, so a text with a NUL byte, and the empty text,
// are one byte segment instead. Any other text is one byte segment of its UTF-8 bytes
// after an ECI naming UTF-8: without it many decoders guess Shift JIS for bytes above
// 0x7F and show short Japanese or Vietnamese texts garbled.
std::vector<qrcodegen::QrSegment> segments_of(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    // UTF-8 is longer than UTF-16 exactly when some character is outside ASCII.
    if (utf8.size() != text.size())
        return {qrcodegen::QrSegment::makeEci(eci_utf8), qrcodegen::QrSegment::makeBytes(bytes)};
    if (text.isEmpty() || utf8.contains('\0'))
        return {qrcodegen::QrSegment::makeBytes(bytes)};
    return qrcodegen::QrSegment::makeSegments(utf8.constData());
}

} // namespace

QImage generate_qr(const QString& text) {
    const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeSegments(
        segments_of(text), qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION,
        qrcodegen::QrCode::MAX_VERSION, -1, false);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!render(qr).save(&buffer, "PNG"))
        throw std::runtime_error("the QR code could not be encoded as PNG");
    QImage shown;
    if (!shown.loadFromData(png, "PNG"))
        throw std::runtime_error("the QR code PNG could not be decoded");
    return shown;
}

} // namespace tolvar
