/*
 * Maps a round trip to an index into `bounds_ms`, which `take` raises at once and lowers with
 * delay.
 */
#include "screens/image_loader/round_trip_band.h"

#include <algorithm>

namespace tolvar {

std::size_t RoundTripBand::band_of(std::chrono::milliseconds round_trip) {
    // Bounds are exclusive: 20 ms lands in the 50 band, and 7000 finds none and is clamped to
    // 5000.
    const auto above = std::find_if(bounds_ms.begin(), bounds_ms.end(),
                                    [&](int bound) { return round_trip.count() < bound; });
    return std::min(std::size_t(above - bounds_ms.begin()), bounds_ms.size() - 1);
}

std::chrono::milliseconds RoundTripBand::take(std::chrono::milliseconds round_trip) {
    const std::size_t band = band_of(round_trip);
    if (!shown_any_ || band > shown_) {
        shown_any_ = true;
        shown_ = band;
        lower_polls_ = 0;
    } else if (band == shown_) {
        lower_polls_ = 0;
    } else {
        // Ten lower polls mixing 15 and 30 ms settle at 50, not 20.
        lower_top_ = lower_polls_ == 0 ? band : std::max(lower_top_, band);
        if (++lower_polls_ >= settle_polls) {
            shown_ = lower_top_;
            lower_polls_ = 0;
        }
    }
    return std::chrono::milliseconds(bounds_ms[shown_]);
}

} // namespace tolvar
