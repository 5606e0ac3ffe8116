#pragma once
// The simulator's own view of MELSEC devices: codes, number bases, bit or word, and the
// points each device has on the simulated CPU. Kept apart from the station's parser so that
// a fault in one is not mirrored by the other.
#include <QString>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace tolvar::plcsim {

struct DeviceKind {
    std::string_view symbol;
    std::uint16_t code;
    bool hex_number;
    bool bit_device;
    std::uint32_t default_points; // as an R08CPU's standard parameters allot them
};

struct Device {
    std::uint16_t code = 0;
    std::uint32_t number = 0;
    friend auto operator<=>(const Device&, const Device&) = default;
};

const DeviceKind* kind_of_code(std::uint16_t code);
const DeviceKind* kind_of_symbol(const QString& symbol); // case-insensitive
// Any number that fits the frame's 4-byte field; whether the CPU has it is DeviceRanges'.
std::optional<Device> parse_device(const QString& name);
// "D100", "X1F", or "code 0x.. #n" for a code the CPU does not have.
QString device_label(Device device);

// The points each device has, 0 .. points-1: the defaults of DeviceKind unless set.
class DeviceRanges {
public:
    std::uint32_t points(std::uint16_t code) const;
    bool contains(Device device) const { return device.number < points(device.code); }
    void set(std::uint16_t code, std::uint32_t points) { points_[code] = points; }

private:
    std::map<std::uint16_t, std::uint32_t> points_;
};

// One setting "D=18432" or "D = 18K" (K: 1024 points); nullopt with `error` set when bad.
std::optional<std::pair<std::uint16_t, std::uint32_t>> parse_range(const QString& text,
                                                                   QString* error);
// A file of such settings, one a line, '#' or ';' starting a comment line.
std::optional<DeviceRanges> read_ranges(const QString& path, DeviceRanges ranges, QString* error);

// Sparse device memory: a bit device holds 0 or 1 per point, a word device 16 bits.
class DeviceMemory {
public:
    std::uint16_t get(Device device) const;
    void set(Device device, std::uint16_t value);
    // A word read at `head`: 16 consecutive points packed low bit first for a bit device.
    std::uint16_t read_word(Device head, std::uint32_t index) const;
    void write_word(Device head, std::uint32_t index, std::uint16_t value);

private:
    std::map<Device, std::uint16_t> values_;
};

} // namespace tolvar::plcsim
