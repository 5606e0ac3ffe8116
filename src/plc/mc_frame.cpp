/*
 * Builds batch read and write requests as byte vectors and takes the answers apart, without
 * touching a socket. Each encoder starts from the same header and device part, appends its write
 * data if it has any, and fills in the length last. An answer is checked in layers: header first,
 * then the end code, then the size of the data, so a later step can rely on what an earlier one
 * proved. The client runs the header and body checks separately as bytes arrive, while the decode
 * functions run both over a whole answer. No state is kept between calls; the caller supplies the
 * serial that ties an answer to its request.
 */
#include "plc/mc_frame.h"

#include "plc/plc_error.h"

#include <QString>
#include <array>

namespace tolvar::mc {
namespace {

// Network 00, PC FF, module I/O 03FF (little-endian), station 00: the route every request
// carries and every answer must echo.
constexpr std::array<std::uint8_t, 5> route{0x00, 0xFF, 0xFF, 0x03, 0x00};

// Low byte first, whatever the host's byte order: 0x0401 goes out as 01 04.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// "0xC056": upper-case digits, lower-case prefix, as the PLC manuals print end codes.
QString hex(std::uint16_t value) {
    // The upper-casing binds to the digits alone, so the prefix keeps its small x. Padding to four
    // places turns 0x55 into 0x0055.
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(4, QChar('0')).toUpper();
}

// Does no bounds check: the caller must have made sure that at + 1 lies inside the span.
std::uint16_t get16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

// Header and device part shared by the three requests; the length field is patched once
// the write data is appended.
Bytes begin_request(std::uint16_t serial, std::uint16_t monitoring_timer, std::uint16_t command,
                    std::uint16_t subcommand, DeviceAddress head, std::uint16_t points) {
    Bytes out;
    out.reserve(64);
    put16(out, 0x0054);
    put16(out, serial);
    put16(out, 0x0000);
    out.insert(out.end(), route.begin(), route.end());
    put16(out, 0); // length, patched by finish_request
    put16(out, monitoring_timer);
    put16(out, command);
    put16(out, subcommand);
    put32(out, head.number);
    put16(out, head.code);
    put16(out, points);
    return out;
}

Bytes finish_request(Bytes out) {
    // The length counts what follows the 13 header bytes, beginning with the monitoring timer. A
    // read has 2 + 2 + 2 + 4 + 2 + 2 = 14 such bytes, so bytes 11 and 12 become 0E 00; writing
    // three words makes it 20. It must run after the last append, or the field would be too small.
    const auto length = static_cast<std::uint16_t>(out.size() - header_size);
    out[11] = static_cast<std::uint8_t>(length & 0xFF);
    out[12] = static_cast<std::uint8_t>(length >> 8);
    return out;
}

// Splits a whole answer into its body after checking that the length field covers exactly
// the bytes received.
std::span<const std::uint8_t> body_of(std::span<const std::uint8_t> answer, std::uint16_t serial) {
    // Must come before first(), which requires that many bytes to be present.
    if (answer.size() < header_size)
        throw PlcError("answer shorter than its header");
    const std::size_t length = check_answer_header(answer.first(header_size), serial);
    if (answer.size() - header_size != length)
        throw PlcError("answer length field does not match the bytes received");
    // A view into the caller's buffer, not a copy, so the answer has to outlive it.
    return answer.subspan(header_size);
}

} // namespace

Bytes encode_read_words(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                        std::uint16_t points) {
    return finish_request(
        begin_request(serial, monitoring_timer, cmd_batch_read, sub_words, head, points));
}

Bytes encode_read_bits(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                       std::uint16_t points) {
    return finish_request(
        begin_request(serial, monitoring_timer, cmd_batch_read, sub_bits, head, points));
}

Bytes encode_write_bits(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                        std::span<const bool> bits) {
    Bytes out = begin_request(serial, monitoring_timer, cmd_batch_write, sub_bits, head,
                              static_cast<std::uint16_t>(bits.size()));
    // Two points per byte, the first in the high nibble; an odd count leaves the low one 0.
    for (std::size_t i = 0; i < bits.size(); i += 2) {
        // Bits 1, 0, 1 become the bytes 10 10: the second byte holds the third point and an empty
        // low nibble.
        std::uint8_t byte = bits[i] ? 0x10 : 0x00;
        if (i + 1 < bits.size() && bits[i + 1])
            byte |= 0x01;
        out.push_back(byte);
    }
    return finish_request(std::move(out));
}

Bytes encode_write_words(std::uint16_t serial, std::uint16_t monitoring_timer, DeviceAddress head,
                         std::span<const std::uint16_t> words) {
    Bytes out = begin_request(serial, monitoring_timer, cmd_batch_write, sub_words, head,
                              static_cast<std::uint16_t>(words.size()));
    for (std::uint16_t w : words)
        put16(out, w);
    return finish_request(std::move(out));
}

std::size_t check_answer_header(std::span<const std::uint8_t> header, std::uint16_t serial) {
    if (header.size() != header_size)
        throw PlcError("answer header has the wrong size");
    // The message joins the two bytes in wire order, not little-endian, so it shows them as they
    // arrived.
    if (header[0] != 0xD4 || header[1] != 0x00)
        throw PlcError(QStringLiteral("answer subheader %1 is not a 4E binary answer")
                           .arg(hex(static_cast<std::uint16_t>(header[0] << 8 | header[1])))
                           .toStdString());
    // A mismatch means the answer belongs to some other request, so its data must not be used for
    // this one.
    if (get16(header, 2) != serial)
        throw PlcError(QStringLiteral("answer serial %1 does not match request serial %2")
                           .arg(get16(header, 2))
                           .arg(serial)
                           .toStdString());
    // The route starts at byte 6, after subheader, serial and the two bytes a request sends as
    // zero.
    for (std::size_t i = 0; i < route.size(); ++i)
        if (header[6 + i] != route[i])
            throw PlcError("answer route does not echo the request's route");
    const std::size_t length = get16(header, 11);
    // The end code takes two bytes, so a shorter body could not even say whether the request
    // succeeded.
    if (length < 2)
        throw PlcError("answer length too short for an end code");
    return length;
}

std::span<const std::uint8_t> answer_data(std::span<const std::uint8_t> body) {
    if (body.size() < 2)
        throw PlcError("answer body too short for an end code");
    const std::uint16_t end_code = get16(body, 0);
    // Tested before any data size, so a refusal is reported as such and not as a wrong byte count.
    // The code travels in the exception too, which lets McClient::checked() reword the message
    // with the device.
    if (end_code != 0)
        throw PlcRefused(QStringLiteral("PLC end code %1").arg(hex(end_code)).toStdString(),
                         end_code);
    return body.subspan(2);
}

std::vector<std::uint16_t> read_words_from_body(std::span<const std::uint8_t> body,
                                                std::uint16_t points) {
    const auto data = answer_data(body);
    if (data.size() != std::size_t{points} * 2)
        throw PlcError(QStringLiteral("answer carries %1 data bytes, expected %2")
                           .arg(data.size())
                           .arg(std::size_t{points} * 2)
                           .toStdString());
    std::vector<std::uint16_t> words(points);
    for (std::size_t i = 0; i < points; ++i)
        words[i] = get16(data, 2 * i);
    return words;
}

std::vector<bool> read_bits_from_body(std::span<const std::uint8_t> body, std::uint16_t points) {
    const auto data = answer_data(body);
    // Rounds up for an odd count: 3 points take 2 bytes.
    const std::size_t bytes = (std::size_t{points} + 1) / 2;
    if (data.size() != bytes)
        throw PlcError(QStringLiteral("answer carries %1 data bytes, expected %2")
                           .arg(data.size())
                           .arg(bytes)
                           .toStdString());
    // Two points per byte, the first in the high nibble, as a bit write sends them.
    std::vector<bool> bits(points);
    for (std::size_t i = 0; i < points; ++i) {
        // Even points sit in the high nibble, odd ones in the low: 10 10 read as 3 points gives 1,
        // 0, 1. The unused low nibble after an odd count is not looked at.
        const std::uint8_t nibble = (i % 2 == 0) ? data[i / 2] >> 4 : data[i / 2] & 0x0F;
        if (nibble > 1)
            throw PlcError(QStringLiteral("answer carries bit value %1, not 0 or 1")
                               .arg(nibble)
                               .toStdString());
        bits[i] = nibble == 1;
    }
    return bits;
}

// A successful write is answered by a zero end code and nothing more.
void check_write_body(std::span<const std::uint8_t> body) {
    if (!answer_data(body).empty())
        throw PlcError("answer to a write carries unexpected data");
}

std::vector<std::uint16_t> decode_read_words(std::span<const std::uint8_t> answer,
                                             std::uint16_t serial, std::uint16_t points) {
    return read_words_from_body(body_of(answer, serial), points);
}

void decode_write(std::span<const std::uint8_t> answer, std::uint16_t serial) {
    check_write_body(body_of(answer, serial));
}

} // namespace tolvar::mc
