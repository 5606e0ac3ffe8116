#pragma once
// The simulator's own view of MELSEC devices: codes, number bases, bit or word, and the
// range each device has on the simulated CPU. Kept apart from the station's parser so that
// a fault in one is not mirrored by the other.
#include <QString>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace tolvar::plcsim {

struct DeviceKind {
    std::string_view symbol;
    std::uint16_t code;
    bool hex_number;
    bool bit_device;
    std::uint32_t range; // points 0 .. range-1 exist
};

struct Device {
    std::uint16_t code = 0;
    std::uint32_t number = 0;
    friend auto operator<=>(const Device&, const Device&) = default;
};

const DeviceKind* kind_of_code(std::uint16_t code);
std::optional<Device> parse_device(const QString& name);
// "D100", "X1F", or "code 0x.. #n" for a code the CPU does not have.
QString device_label(Device device);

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
