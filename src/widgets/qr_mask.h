#pragma once
#include <cstdint>
#include <qrcodegen.hpp>
#include <vector>

namespace tolvar {

// A symbol's modules, row by row, 1 for dark.
struct QrModules {
    int size = 0;
    std::vector<std::uint8_t> dark;
    bool at(int x, int y) const { return dark[std::size_t(y) * size + x] != 0; }
};

// The symbol that `drawn` (drawn with mask 0) becomes with the mask of qrcodegen's own
// choice: the lowest penalty of the eight, the first one on a tie. The library's choice
// draws and scores the whole symbol eight times, which is most of the cost of encoding;
// here the modules are unmasked once and each mask is a pass over a byte array.
QrModules with_best_mask(const qrcodegen::QrCode& drawn);

} // namespace tolvar
