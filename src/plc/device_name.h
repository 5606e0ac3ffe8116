#pragma once
// Device names in MELSEC notation ("D100", "XA0", "SB1F", "ZR100") and the 2-byte device
// codes the iQ-R frames carry for them.
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvar {

struct DeviceAddress {
    std::uint16_t code = 0;
    std::uint32_t number = 0;
    friend bool operator==(const DeviceAddress&, const DeviceAddress&) = default;
};

struct DeviceCode {
    std::string_view symbol;
    std::uint16_t code;
    bool hex_number; // X, Y, B, W, SB, SW, DX, DY count in hexadecimal
    bool bit_device; // one point is one bit; the CPU refuses bit-unit access to the others
};

// Every device the station may name, longest symbols first so that a prefix match on
// this order picks "SB" before "S..." and "DX" before "D".
std::span<const DeviceCode> device_codes();

// Parses a device name (symbol case-insensitive); throws PlcError naming the text when it
// is not a device.
DeviceAddress parse_device_name(const QString& name);

// The device's name in MELSEC notation, upper case, its number in the base of its symbol:
// "M100", "XA0", "ZR100"; "device 0xNN ..." for a code the table does not have.
QString device_text(DeviceAddress device);

// Whether `code` is a bit device (X, M, B, ...) rather than a word device (D, W, R, ...).
bool is_bit_device(std::uint16_t code);

} // namespace tolvar
