/*
 * Turns device names into code and number and back, with one table deciding the symbol, the
 * number's base and whether a point is a bit. Parsing walks the table in order and commits to the
 * first symbol that matches, then reads all the remaining text as the number. The table's order is
 * therefore part of the parser's logic, while the lookups by code depend only on each code being
 * listed once.
 */
#include "plc/device_name.h"

#include "plc/plc_error.h"

#include <array>
#include <limits>

namespace tolvar {
namespace {

// A new symbol must stand before any shorter one that begins it: with "D" ahead of "DX", "DX10"
// would match "D" and fail on the digits "X10".
constexpr std::array<DeviceCode, 31> codes{{
    {"STS", 0xC7, false, true},  {"STC", 0xC6, false, true},  {"STN", 0xC8, false, false},
    {"LTN", 0x52, false, false}, {"LCN", 0x56, false, false}, {"SM", 0x91, false, true},
    {"SD", 0xA9, false, false},  {"TS", 0xC1, false, true},   {"TC", 0xC0, false, true},
    {"TN", 0xC2, false, false},  {"CS", 0xC4, false, true},   {"CC", 0xC3, false, true},
    {"CN", 0xC5, false, false},  {"SB", 0xA1, true, true},    {"SW", 0xB5, true, false},
    {"DX", 0xA2, true, true},    {"DY", 0xA3, true, true},    {"ZR", 0xB0, false, false},
    {"LZ", 0x62, false, false},  {"RD", 0x2C, false, false},  {"X", 0x9C, true, true},
    {"Y", 0x9D, true, true},     {"M", 0x90, false, true},    {"L", 0x92, false, true},
    {"F", 0x93, false, true},    {"V", 0x94, false, true},    {"B", 0xA0, true, true},
    {"D", 0xA8, false, false},   {"W", 0xB4, true, false},    {"R", 0xAF, false, false},
    {"Z", 0xCC, false, false},
}};

// ASCII letters only: the long s (U+017F) upper-cases to 'S' and would make "ſD100" SD100.
bool starts_with_symbol(const QString& name, std::string_view symbol) {
    if (static_cast<std::size_t>(name.size()) < symbol.size())
        return false;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        const QChar c = name[static_cast<qsizetype>(i)];
        if (c.unicode() > 0x7F || c.toUpper() != QChar(symbol[i]))
            return false;
    }
    return true;
}

// Digits of the given base only, no sign, no white space, and the value must fit the
// frame's 4-byte device number.
bool parse_number(QStringView digits, int base, std::uint32_t& out) {
    if (digits.isEmpty())
        return false;
    // Wider than the result, and checked after each digit, so it cannot wrap however long the text
    // is: 4294967295 passes, while 4294967296 is refused at its last digit.
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toUpper() >= QChar('A') && c.toUpper() <= QChar('F'))
                              ? c.toUpper().unicode() - 'A' + 10
                              : -1;
        // isDigit() also accepts the decimal digits of other scripts, so the ASCII check is what
        // refuses them. The base check stands behind both branches above.
        if (digit < 0 || digit >= base || c.unicode() > 0x7F)
            return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

std::span<const DeviceCode> device_codes() {
    return codes;
}

bool is_bit_device(std::uint16_t code) {
    for (const DeviceCode& device : device_codes())
        if (device.code == code)
            return device.bit_device;
    return false;
}

// Gives one spelling for each address: "x0a0" parses to number 160 and comes back as "XA0",
// without the leading zero.
QString device_text(DeviceAddress device) {
    for (const DeviceCode& code : device_codes())
        if (code.code == device.code)
            return QString::fromLatin1(code.symbol.data(), qsizetype(code.symbol.size())) +
                   QString::number(device.number, code.hex_number ? 16 : 10).toUpper();
    return QStringLiteral("device 0x%1 number %2").arg(device.code, 0, 16).arg(device.number);
}

DeviceAddress parse_device_name(const QString& name) {
    for (const DeviceCode& device : device_codes()) {
        if (!starts_with_symbol(name, device.symbol))
            continue;
        // The longest matching symbol decides; a shorter one never rescues a bad number.
        std::uint32_t number = 0;
        // For "sb1f" the symbol is "SB" and the digits are "1f", read in base 16 as 31. The symbol
        // sets the base, so "X10" is number 16 but "D10" is number 10, and a bare "D" fails for
        // want of digits.
        const QStringView digits =
            QStringView(name).mid(static_cast<qsizetype>(device.symbol.size()));
        if (!parse_number(digits, device.hex_number ? 16 : 10, number))
            throw PlcError(
                QStringLiteral("invalid device number in \"%1\"").arg(name).toStdString());
        return {device.code, number};
    }
    throw PlcError(QStringLiteral("unknown device \"%1\"").arg(name).toStdString());
}

} // namespace tolvar
