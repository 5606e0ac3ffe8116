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

constexpr std::uint16_t end_device_range = 0xC056;
constexpr std::uint16_t end_point_count = 0xC051;
constexpr std::uint16_t end_command = 0xC059;
constexpr std::uint16_t end_content = 0xC061;

// `header` is the request's first 13 bytes (subheader already checked), `body` the bytes
// its length announced. Fills `entry` for the log and returns the whole answer.
std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> header,
                                         std::span<const std::uint8_t> body, const Faults& faults,
                                         DeviceMemory& memory, MachineModel& machine,
                                         LoggedRequest& entry);

} // namespace tolvar::plcsim
