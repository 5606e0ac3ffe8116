// MC protocol answers as the station takes them. The input's first five bytes make the
// request (kind: read words, write bits or write words; serial; point count), the rest is
// what the PLC sends back. Both ways of taking an answer run: the whole-answer decoders, and
// the client's header first, then exactly the body it announces.
// Oracle: an accepted answer echoes subheader, serial and route, its length field covers
// exactly its body, its end code is 0 and it carries the requested words (a write: none),
// checked byte by byte; and both ways agree on the same bytes.
#include "fuzz_check.h"
#include "plc/mc_frame.h"
#include "plc/plc_error.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using namespace tolvar;
using fuzz::require;
using Span = std::span<const std::uint8_t>;
using Words = std::vector<std::uint16_t>;

std::uint16_t le16(Span bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void check_accepted(Span answer, std::uint16_t serial, std::size_t points, const Words& words) {
    constexpr std::array<std::uint8_t, 5> route{0x00, 0xFF, 0xFF, 0x03, 0x00};
    require(answer.size() == mc::header_size + 2 + 2 * points, "answer has the requested size");
    require(answer[0] == 0xD4 && answer[1] == 0x00, "subheader D4 00");
    require(le16(answer, 2) == serial, "serial echoed");
    require(std::equal(route.begin(), route.end(), answer.begin() + 6), "route echoed");
    require(le16(answer, 11) == answer.size() - mc::header_size, "length field covers the body");
    require(le16(answer, 13) == 0, "end code 0");
    require(words.size() == points, "the requested word count");
    for (std::size_t i = 0; i < points; ++i)
        require(words[i] == le16(answer, 15 + 2 * i), "the words of the answer, in order");
}

struct Request {
    bool read = false;
    std::uint16_t serial = 0;
    std::uint16_t points = 0; // of the answer's data: 0 for a write
};

std::optional<Words> decode_whole(Span answer, const Request& request) {
    try {
        if (request.read)
            return mc::decode_read_words(answer, request.serial, request.points);
        mc::decode_write(answer, request.serial);
        return Words{};
    } catch (const PlcError&) {
        return std::nullopt;
    }
}

// As McClient::exchange reads: `used` is what the client took from the stream.
std::optional<Words> decode_as_client(Span answer, const Request& request, std::size_t& used) {
    try {
        if (answer.size() < mc::header_size)
            return std::nullopt; // the connection closed inside the header
        const std::size_t length =
            mc::check_answer_header(answer.first(mc::header_size), request.serial);
        used = mc::header_size + length;
        if (answer.size() < used)
            return std::nullopt; // ... or inside the body
        const Span body = answer.subspan(mc::header_size, length);
        if (request.read)
            return mc::read_words_from_body(body, request.points);
        mc::check_write_body(body);
        return Words{};
    } catch (const PlcError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    const Span input(data, size);
    Request request;
    request.read = data[0] % 3 == 0;
    request.serial = le16(input, 1);
    request.points = request.read ? le16(input, 3) : 0;
    const Span answer = input.subspan(5);

    const auto whole = decode_whole(answer, request);
    if (whole)
        check_accepted(answer, request.serial, request.points, *whole);
    std::size_t used = 0;
    const auto client = decode_as_client(answer, request, used);
    if (client)
        check_accepted(answer.first(used), request.serial, request.points, *client);
    if (used == answer.size())
        require(whole == client, "the whole answer and the client's reading agree");
    return 0;
}
