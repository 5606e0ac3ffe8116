/*
 * Turns one request, already split into header and body, into the bytes of its answer.
 * answer_request checks the route, the command and the body length in that order, then takes head
 * device, point count and write data from the body and hands them to execute, which checks them
 * against the device table and ranges before it touches memory. Reads collect answer data; writes
 * change DeviceMemory. Whatever the outcome, answer_frame wraps it, and the log entry is filled
 * along the way, so a refused request is logged as far as it was understood.
 */
#include "request_handler.h"

namespace tolvar::plcsim {
namespace {

// The subcommand, not the device, selects the limit: a word access to a bit device counts words,
// so 960 of them cover 15360 points.
constexpr std::uint32_t max_word_points = 960;
constexpr std::uint32_t max_bit_points = 7168;

// No bounds check: the caller must know that at + 1 lies inside the span.
std::uint16_t le16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

// Each byte is widened before its shift, because a promoted int would run into its sign bit at <<
// 24.
std::uint32_t le32(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 |
           static_cast<std::uint32_t>(in[at + 3]) << 24;
}

void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Subheader D4 00, the serial and route of the request, the length, the end code.
std::vector<std::uint8_t> answer_frame(std::span<const std::uint8_t> header, std::uint16_t serial,
                                       std::uint16_t end_code,
                                       const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out{0xD4, 0x00};
    append16(out, serial);
    out.push_back(0x00);
    out.push_back(0x00);
    out.insert(out.end(), header.begin() + 6, header.begin() + 11);
    // The length counts the two bytes of the end code plus the data: one word read gives 4, a
    // refusal with its nine bytes of error information 11.
    append16(out, static_cast<std::uint16_t>(2 + data.size()));
    append16(out, end_code);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The error information a CPU appends to a refusal: its own route and the command.
std::vector<std::uint8_t> error_information(std::span<const std::uint8_t> header,
                                            std::uint16_t command, std::uint16_t subcommand) {
    std::vector<std::uint8_t> info(header.begin() + 6, header.begin() + 11);
    append16(info, command);
    append16(info, subcommand);
    return info;
}

// A decoded request; data is a view into the caller's body and holds only the bytes after the
// point count, empty for a read.
struct Request {
    std::uint16_t command = 0;
    std::uint16_t subcommand = 0;
    Device head;
    std::uint32_t points = 0;
    std::span<const std::uint8_t> data;
};

// Returns the end code; on success fills `answer_data` and applies writes.
std::uint16_t execute(const Request& r, const DeviceRanges& ranges, DeviceMemory& memory,
                      MachineModel& machine, std::vector<std::uint8_t>& answer_data,
                      LoggedRequest& entry) {
    const bool read = r.command == 0x0401;
    const bool bits = r.subcommand == 0x0003;
    // All checks come before the loop, so a refused request changes no memory, adds no values to
    // the log entry and does not advance the machine. Their order decides which end code wins when
    // several apply.
    const DeviceKind* kind = kind_of_code(r.head.code);
    if (!kind)
        return end_device_code;
    if (bits && !kind->bit_device)
        return end_bit_of_word;
    const std::uint32_t max_points = bits ? max_bit_points : max_word_points;
    if (r.points == 0 || r.points > max_points)
        return end_point_count;
    // A word access to a bit device covers 16 points per word.
    const std::uint64_t span =
        (!bits && kind->bit_device) ? std::uint64_t{r.points} * 16 : r.points;
    // Summed in 64 bits, so a head number near 4294967295 cannot wrap to a small one. With M at
    // its default 12288 points, one word at M12280 reaches 12296 and is refused.
    if (std::uint64_t{r.head.number} + span > ranges.points(r.head.code))
        return end_outside_range;
    // Bit units pack two points to a byte, rounded up: 3 points take 2 bytes.
    const std::size_t write_bytes = bits ? (r.points + 1) / 2 : std::size_t{r.points} * 2;
    if (read ? !r.data.empty() : r.data.size() != write_bytes)
        return end_content;

    // One time stamp serves the whole request, so the points of a block write reach the machine as
    // simultaneous.
    const auto now = Clock::now();
    machine.advance(now);
    for (std::uint32_t i = 0; i < r.points; ++i) {
        const Device d{r.head.code, r.head.number + i};
        if (read && bits) {
            // The first point of each pair goes in the high nibble: 1, 0, 1 becomes 10 10, the
            // last low nibble staying 0.
            const auto nibble = static_cast<std::uint8_t>(memory.get(d) ? 1 : 0);
            if (i % 2 == 0)
                answer_data.push_back(static_cast<std::uint8_t>(nibble << 4));
            else
                answer_data.back() |= nibble;
        } else if (read) {
            append16(answer_data, memory.read_word(r.head, i));
        } else if (bits) {
            const std::uint8_t byte = r.data[i / 2];
            const std::uint16_t value = (i % 2 == 0 ? byte >> 4 : byte) & 0x0F;
            entry.values.push_back(value);
            // The old value must be fetched before set. The new one is read back, since set turns
            // any non-zero nibble into 1 while the log keeps the nibble as sent.
            const std::uint16_t before = memory.get(d);
            memory.set(d, value);
            machine.written(d, before, memory.get(d), now);
        } else {
            const std::uint16_t value = le16(r.data, std::size_t{2} * i);
            entry.values.push_back(value);
            if (kind->bit_device) {
                memory.write_word(r.head, i, value);
            } else {
                const std::uint16_t before = memory.get(d);
                memory.set(d, value);
                machine.written(d, before, value, now);
            }
        }
    }
    return 0;
}

// Network 00, PC FF, module I/O 03FF, station 00: this CPU itself. A CPU without routing
// parameters to another network or station cannot pass the request on.
bool local_route(std::span<const std::uint8_t> header) {
    return header[6] == 0x00 && header[7] == 0xFF && le16(header, 8) == 0x03FF &&
           header[10] == 0x00;
}

} // namespace

std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> header,
                                         std::span<const std::uint8_t> body, const Faults& faults,
                                         const DeviceRanges& ranges, DeviceMemory& memory,
                                         MachineModel& machine, LoggedRequest& entry) {
    const std::uint16_t serial = le16(header, 2);
    // The sum is an int narrowed to 16 bits, so serial 0xFFFF is answered with 0.
    const std::uint16_t answer_serial = faults.wrong_serial ? serial + 1 : serial;
    entry.at = Clock::now();
    // With a shorter body a fresh entry keeps command 0, which is then refused as unknown.
    if (body.size() >= 6) {
        entry.command = le16(body, 2);
        entry.subcommand = le16(body, 4);
    }
    const bool known = (entry.command == 0x0401 || entry.command == 0x1401) &&
                       (entry.subcommand == 0x0002 || entry.subcommand == 0x0003);
    std::uint16_t end_code = 0;
    std::vector<std::uint8_t> data;
    if (!local_route(header)) {
        end_code = end_route;
    } else if (!known) {
        end_code = end_command;
    } else if (body.size() < 14) {
        end_code = end_content;
    } else {
        Request r{entry.command,
                  entry.subcommand,
                  {le16(body, 10), le32(body, 6)},
                  le16(body, 12),
                  body.subspan(14)};
        // Logged before the injected refusals are tried, so the log shows which device a refused
        // request aimed at.
        entry.device = device_label(r.head);
        entry.points = r.points;
        if (faults.end_code != 0)
            end_code = faults.end_code;
        else if (faults.refuse_writes && r.command == 0x1401)
            end_code = end_while_running;
        else
            end_code = execute(r, ranges, memory, machine, data, entry);
    }
    entry.end_code = end_code;
    if (end_code != 0)
        data = error_information(header, entry.command, entry.subcommand);
    return answer_frame(header, answer_serial, end_code, data);
}

} // namespace tolvar::plcsim
