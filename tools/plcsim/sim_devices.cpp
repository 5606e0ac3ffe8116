#include "sim_devices.h"

#include <array>

namespace tolvar::plcsim {
namespace {

constexpr std::uint32_t k = 1024;

// Longest symbols first: "STS" before "SD", "DX" before "D", "ZR" before "Z".
constexpr std::array<DeviceKind, 31> kinds{{
    {"STS", 0xC7, false, true, 2 * k},  {"STC", 0xC6, false, true, 2 * k},
    {"STN", 0xC8, false, false, 2 * k}, {"LTN", 0x52, false, false, 1 * k},
    {"LCN", 0x56, false, false, 1 * k}, {"SM", 0x91, false, true, 4 * k},
    {"SD", 0xA9, false, false, 4 * k},  {"TS", 0xC1, false, true, 2 * k},
    {"TC", 0xC0, false, true, 2 * k},   {"TN", 0xC2, false, false, 2 * k},
    {"CS", 0xC4, false, true, 1 * k},   {"CC", 0xC3, false, true, 1 * k},
    {"CN", 0xC5, false, false, 1 * k},  {"SB", 0xA1, true, true, 8 * k},
    {"SW", 0xB5, true, false, 8 * k},   {"DX", 0xA2, true, true, 12 * k},
    {"DY", 0xA3, true, true, 12 * k},   {"ZR", 0xB0, false, false, 1024 * k},
    {"LZ", 0x62, false, false, 2},      {"RD", 0x2C, false, false, 512 * k},
    {"X", 0x9C, true, true, 12 * k},    {"Y", 0x9D, true, true, 12 * k},
    {"M", 0x90, false, true, 64 * k},   {"L", 0x92, false, true, 8 * k},
    {"F", 0x93, false, true, 2 * k},    {"V", 0x94, false, true, 2 * k},
    {"B", 0xA0, true, true, 8 * k},     {"D", 0xA8, false, false, 64 * k},
    {"W", 0xB4, true, false, 8 * k},    {"R", 0xAF, false, false, 32 * k},
    {"Z", 0xCC, false, false, 20},
}};

} // namespace

const DeviceKind* kind_of_code(std::uint16_t code) {
    for (const DeviceKind& kind : kinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

std::optional<Device> parse_device(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    for (const DeviceKind& kind : kinds) {
        const QString symbol = QString::fromLatin1(kind.symbol.data(), kind.symbol.size());
        if (!upper.startsWith(symbol))
            continue;
        const QString digits = upper.mid(symbol.size());
        for (QChar c : digits)
            if (!(c >= QChar('0') && c <= QChar('9')) &&
                !(kind.hex_number && c >= QChar('A') && c <= QChar('F')))
                return std::nullopt;
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok, kind.hex_number ? 16 : 10);
        if (!ok || digits.isEmpty() || number >= kind.range)
            return std::nullopt;
        return Device{kind.code, static_cast<std::uint32_t>(number)};
    }
    return std::nullopt;
}

QString device_label(Device device) {
    const DeviceKind* kind = kind_of_code(device.code);
    if (!kind)
        return QStringLiteral("code 0x%1 #%2")
            .arg(device.code, 4, 16, QChar('0'))
            .arg(device.number);
    return QString::fromLatin1(kind->symbol.data(), kind->symbol.size()) +
           QString::number(device.number, kind->hex_number ? 16 : 10).toUpper();
}

std::uint16_t DeviceMemory::get(Device device) const {
    const auto found = values_.find(device);
    return found == values_.end() ? 0 : found->second;
}

void DeviceMemory::set(Device device, std::uint16_t value) {
    const DeviceKind* kind = kind_of_code(device.code);
    if (kind && kind->bit_device)
        value = value ? 1 : 0;
    if (value == 0)
        values_.erase(device);
    else
        values_[device] = value;
}

std::uint16_t DeviceMemory::read_word(Device head, std::uint32_t index) const {
    const DeviceKind* kind = kind_of_code(head.code);
    if (!kind || !kind->bit_device)
        return get({head.code, head.number + index});
    std::uint16_t word = 0;
    for (std::uint32_t bit = 0; bit < 16; ++bit)
        if (get({head.code, head.number + index * 16 + bit}))
            word |= static_cast<std::uint16_t>(1u << bit);
    return word;
}

void DeviceMemory::write_word(Device head, std::uint32_t index, std::uint16_t value) {
    const DeviceKind* kind = kind_of_code(head.code);
    if (!kind || !kind->bit_device)
        return set({head.code, head.number + index}, value);
    for (std::uint32_t bit = 0; bit < 16; ++bit)
        set({head.code, head.number + index * 16 + bit}, (value >> bit) & 1u);
}

} // namespace tolvar::plcsim
