#include "plc/device_name.h"

#include "plc/plc_error.h"

#include <array>
#include <limits>

namespace tolvar {
namespace {

constexpr std::array<DeviceCode, 31> codes{{
    {"STS", 0xC7, false}, {"STC", 0xC6, false}, {"STN", 0xC8, false}, {"LTN", 0x52, false},
    {"LCN", 0x56, false}, {"SM", 0x91, false},  {"SD", 0xA9, false},  {"TS", 0xC1, false},
    {"TC", 0xC0, false},  {"TN", 0xC2, false},  {"CS", 0xC4, false},  {"CC", 0xC3, false},
    {"CN", 0xC5, false},  {"SB", 0xA1, true},   {"SW", 0xB5, true},   {"DX", 0xA2, true},
    {"DY", 0xA3, true},   {"ZR", 0xB0, false},  {"LZ", 0x62, false},  {"RD", 0x2C, false},
    {"X", 0x9C, true},    {"Y", 0x9D, true},    {"M", 0x90, false},   {"L", 0x92, false},
    {"F", 0x93, false},   {"V", 0x94, false},   {"B", 0xA0, true},    {"D", 0xA8, false},
    {"W", 0xB4, true},    {"R", 0xAF, false},   {"Z", 0xCC, false},
}};

bool starts_with_symbol(const QString& name, std::string_view symbol) {
    if (static_cast<std::size_t>(name.size()) < symbol.size())
        return false;
    for (std::size_t i = 0; i < symbol.size(); ++i)
        if (name[static_cast<qsizetype>(i)].toUpper() != QChar(symbol[i]))
            return false;
    return true;
}

// Digits of the given base only, no sign, no white space, and the value must fit the
// frame's 4-byte device number.
bool parse_number(QStringView digits, int base, std::uint32_t& out) {
    if (digits.isEmpty())
        return false;
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toUpper() >= QChar('A') && c.toUpper() <= QChar('F'))
                              ? c.toUpper().unicode() - 'A' + 10
                              : -1;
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

DeviceAddress parse_device_name(const QString& name) {
    for (const DeviceCode& device : device_codes()) {
        if (!starts_with_symbol(name, device.symbol))
            continue;
        // The longest matching symbol decides; a shorter one never rescues a bad number.
        std::uint32_t number = 0;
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
