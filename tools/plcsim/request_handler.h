#pragma once
// Reads one MC protocol request and produces the simulated CPU's answer. Parsing is done
// here byte by byte, independently of the station's frame code.
#include "machine_model.h"
#include "plc_simulator.h"
#include "sim_devices.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tolvar::plcsim {

constexpr std::size_t frame_header_size = 13;
constexpr std::size_t max_request_length = 8192;

constexpr std::uint16_t end_device_code = 0xC056;   // a device the CPU does not have
constexpr std::uint16_t end_outside_range = 0x4031; // beyond the device's points
constexpr std::uint16_t end_point_count = 0xC051;
constexpr std::uint16_t end_command = 0xC059;
constexpr std::uint16_t end_bit_of_word = 0xC05C; // bit units on a word device
constexpr std::uint16_t end_content = 0xC061;
constexpr std::uint16_t end_route = 0x4A00;         // another network or station
constexpr std::uint16_t end_while_running = 0x0055; // a write in RUN while online change is disabled

// `header` is the request's first 13 bytes (subheader already checked), `body` the bytes
// its length announced. Fills `entry` for the log and returns the whole answer.
std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> header,
                                         std::span<const std::uint8_t> body, const Faults& faults,
                                         const DeviceRanges& ranges, DeviceMemory& memory,
                                         MachineModel& machine, LoggedRequest& entry);

} // namespace tolvar::plcsim
