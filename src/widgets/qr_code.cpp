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

} // namespace

QImage generate_qr(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    // Plain ASCII texts get the compact segment modes that fit them (digits, alphanumerics);
    // anything else is one byte segment of its UTF-8 bytes.
    const bool plain_ascii = !text.isEmpty() && utf8.size() == text.size() && !utf8.contains('\0');
    const std::vector<qrcodegen::QrSegment> segments =
        !plain_ascii ? std::vector<qrcodegen::QrSegment>{qrcodegen::QrSegment::makeBytes(bytes)}
                     : qrcodegen::QrSegment::makeSegments(utf8.constData());
    const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeSegments(
        segments, qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION,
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
