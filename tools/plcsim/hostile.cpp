/*
 * Turns a right answer into one randomly drawn kind of misbehaviour. The bytes are replaced,
 * altered, cut, delayed or dropped, and the returned kind tells the caller what to do with the
 * connection. Both functions draw from the caller's generator, so each call moves its state on.
 */
#include "hostile.h"

namespace tolvar::plcsim {
namespace {

std::vector<std::uint8_t> garbage(const std::vector<std::uint8_t>& answer, std::mt19937& random) {
    // Drawn as int because the standard distribution is not defined for 8-bit types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> out(std::uniform_int_distribution<std::size_t>(1, 64)(random));
    for (auto& b : out)
        b = static_cast<std::uint8_t>(byte(random));
    // Half of them look like an answer header whose length and content are wrong.
    if (answer.size() >= 13 && out.size() >= 13 && byte(random) < 128)
        std::copy(answer.begin(), answer.begin() + 11, out.begin());
    return out;
}

} // namespace

HostileAnswer hostile_answer(std::vector<std::uint8_t> answer, std::mt19937& random) {
    HostileAnswer h;
    // silent is the upper bound of the draw, so it has to stay the last enumerator; one added
    // after it would never come up.
    h.kind = static_cast<Hostility>(
        std::uniform_int_distribution<int>(0, static_cast<int>(Hostility::silent))(random));
    switch (h.kind) {
    case Hostility::garbage:
        h.bytes = garbage(answer, random);
        break;
    case Hostility::wrong_serial:
        if (answer.size() >= 4)
            ++answer[2];
        h.bytes = std::move(answer);
        break;
    case Hostility::truncated:
        answer.resize(std::uniform_int_distribution<std::size_t>(1, answer.size() - 1)(random));
        h.bytes = std::move(answer);
        break;
    case Hostility::slow:
        h.delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 8000)(random));
        h.bytes = std::move(answer);
        break;
    case Hostility::answer:
        h.bytes = std::move(answer);
        break;
    case Hostility::reset:
    case Hostility::silent:
        break;
    }
    return h;
}

} // namespace tolvar::plcsim
