#pragma once
// MC protocol frames, 4E binary, iQ-R subcommands (4-byte device number, 2-byte device
// code), addressed to the CPU the station is cabled to: network 00, PC FF, module I/O
// 03FF, station 00. Pure functions; every malformed answer throws PlcError.
#include "plc/device_name.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tolvar::mc {

using Bytes = std::vector<std::uint8_t>;

// The part of an answer up to and including its length field.
constexpr std::size_t header_size = 13;

constexpr std::uint16_t cmd_batch_read = 0x0401;
constexpr std::uint16_t cmd_batch_write = 0x1401;
constexpr std::uint16_t sub_words = 0x0002;
constexpr std::uint16_t sub_bits = 0x0003;

// Requests. `monitoring_timer` is the PLC's own answer time-out in units of 250 ms.
Bytes encode_read_words(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                        std::uint16_t points);
Bytes encode_read_bits(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                       std::uint16_t points);
Bytes encode_write_bits(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                        std::span<const bool> bits);
Bytes encode_write_words(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                         std::span<const std::uint16_t> words);

// Checks subheader, serial echo and echoed route of an answer's first `header_size` bytes
// and returns how many bytes follow (end code and data).
std::size_t check_answer_header(std::span<const std::uint8_t> header, std::uint16_t serial);

// The data after the end code of an answer's body; a non-zero end code throws
// "PLC end code 0xC056".
std::span<const std::uint8_t> answer_data(std::span<const std::uint8_t> body);

// Whole answers (header + body) to the requests above.
std::vector<std::uint16_t> decode_read_words(std::span<const std::uint8_t> answer,
                                             std::uint16_t serial, std::uint16_t points);
void decode_write(std::span<const std::uint8_t> answer, std::uint16_t serial);

// The checks of a body already split from its header (the client reads them apart).
std::vector<std::uint16_t> read_words_from_body(std::span<const std::uint8_t> body,
                                                std::uint16_t points);
std::vector<bool> read_bits_from_body(std::span<const std::uint8_t> body, std::uint16_t points);
void check_write_body(std::span<const std::uint8_t> body);

} // namespace tolvar::mc
