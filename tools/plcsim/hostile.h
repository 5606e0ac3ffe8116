#pragma once
// The answers of a hostile peer (the `--hostile` fault): for each request one behaviour
// drawn at random from what a broken or foreign server on the PLC's address does.
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace tolvar::plcsim {

enum class Hostility {
    answer,       // the right answer, in time
    garbage,      // bytes that are no answer: some start like one, with a wrong length
    wrong_serial, // the right answer with another serial
    truncated,    // part of the answer, then the connection closes
    slow,         // the right answer, 1 to 8 s late (past the station's time-out, at times)
    reset,        // the connection is reset (RST), nothing answered
    silent,       // the request is read and never answered; the connection stays open
};

struct HostileAnswer {
    Hostility kind = Hostility::answer;
    std::vector<std::uint8_t> bytes; // what to send (garbage, truncated or the answer)
    std::chrono::milliseconds delay{0};
};

// Turns the right `answer` into one hostile behaviour drawn with `random`.
HostileAnswer hostile_answer(std::vector<std::uint8_t> answer, std::mt19937& random);

} // namespace tolvar::plcsim
