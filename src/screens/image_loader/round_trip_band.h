#pragma once
// The band of round-trip times the title bar shows for an answering PLC: "under 20 ms"
// rather than the last poll's figure, which changes by a millisecond or two at nearly every
// poll and would have the whole window redrawn once a second for nothing the operator can
// act on. A slower answer moves the band up at once; the band comes down only after
// `settle_polls` polls in a row have all fitted a lower one, so that a round trip that
// hovers at a bound does not flip the text either. Plain value type, any thread.
#include <array>
#include <chrono>
#include <cstddef>

namespace tolvar {

class RoundTripBand {
public:
    // The bands' upper bounds; a round trip at or past the last one shows as that one.
    static constexpr std::array<int, 9> bounds_ms{10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
    static constexpr int settle_polls = 10;

    // Takes one poll's round trip and gives the upper bound of the band now shown.
    std::chrono::milliseconds take(std::chrono::milliseconds round_trip);
    // Forgets the band: the next poll shows its own (after the link was lost).
    void reset() { *this = RoundTripBand(); }

private:
    static std::size_t band_of(std::chrono::milliseconds round_trip);

    bool shown_any_ = false;
    std::size_t shown_ = 0;
    int lower_polls_ = 0;       // polls in a row that fitted a lower band
    std::size_t lower_top_ = 0; // the highest band among them
};

} // namespace tolvar
