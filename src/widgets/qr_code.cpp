#include "widgets/qr_code.h"

#include "widgets/qr_mask.h"

#include <QBuffer>
#include <cstring>
#include <qrcodegen.hpp>
#include <stdexcept>
#include <vector>

namespace tolvar {
namespace {

constexpr int pixels_per_module = 10;
constexpr int border_modules = 4;

// One bit per pixel, 0 white and 1 black: the PNG written from it is a 1-bit one, which
// zlib packs many times faster than the same picture at 8 bits.
QImage render(const QrModules& qr) {
    const int modules = qr.size + 2 * border_modules;
    QImage image(modules * pixels_per_module, modules * pixels_per_module, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < qr.size; ++y) {
        const int top = (y + border_modules) * pixels_per_module;
        uchar* first = image.scanLine(top);
        for (int x = 0; x < qr.size; ++x) {
            if (!qr.at(x, y))
                continue;
            const int left = (x + border_modules) * pixels_per_module;
            for (int px = left; px < left + pixels_per_module; ++px)
                first[px >> 3] |= uchar(0x80 >> (px & 7));
        }
        for (int row = top + 1; row < top + pixels_per_module; ++row)
            std::memcpy(image.scanLine(row), first, image.bytesPerLine());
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

// Qt's PNG quality 80 is zlib's fastest level, which already packs a symbol's long runs
// well. Rows of 1-bit pixels get no filter (libpng's choice below 8 bits), which suits
// rows that repeat the one above ten times over.
constexpr int png_quality = 80;

// The symbol of the smallest version with the mask of qrcodegen's own choice.
QrModules encode(const std::vector<qrcodegen::QrSegment>& segments) {
    using qrcodegen::QrCode;
    return with_best_mask(QrCode::encodeSegments(segments, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                                 QrCode::MAX_VERSION, 0, false));
}

} // namespace

QImage generate_qr(const QString& text) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!render(encode(segments_of(text))).save(&buffer, "PNG", png_quality))
        throw std::runtime_error("the QR code could not be encoded as PNG");
    QImage shown;
    if (!shown.loadFromData(png, "PNG"))
        throw std::runtime_error("the QR code PNG could not be decoded");
    return shown;
}

} // namespace tolvar
