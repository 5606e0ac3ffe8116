/*
 * Chooses the mask for a QR symbol by trying all eight and keeping the one with the lowest
 * penalty. with_best_mask() needs a symbol drawn with mask 0: it undoes that mask, then for each
 * candidate masks the data modules, draws the matching format bits and scores the whole. The
 * format bits must be drawn before scoring, since they count in the penalty. Undoing and masking
 * both rely on function_modules() for the modules to leave alone.
 */
#include "widgets/qr_mask.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tolvar {
namespace {

using Modules = std::vector<std::uint8_t>; // row by row, 1 for dark

bool mask_bit(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// The modules that no mask touches: finder patterns with their separators and format
// areas, timing patterns, alignment patterns and version areas.
Modules function_modules(int version, int size) {
    Modules function(std::size_t(size) * size, 0);
    const auto fill = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                function[std::size_t(y) * size + x] = 1;
    };
    fill(6, 0, 1, size);
    fill(0, 6, size, 1);
    fill(0, 0, 9, 9);
    fill(size - 8, 0, 8, 9);
    fill(0, size - 8, 9, 8);
    if (version > 1) {
        // The centres run down from size - 7 in equal steps, and the first stays at 6. Version 7
        // has size 45: count is 3, step is 35 / 4 * 2 = 16, and the centres are 6, 22 and 38. For
        // version 32 the formula would give 28, hence the constant.
        const int count = version / 7 + 2;
        const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
        std::vector<int> at(count);
        at[0] = 6;
        for (int i = count - 1, pos = size - 7; i >= 1; --i, pos -= step)
            at[i] = pos;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                // Three corners hold finder patterns instead. Filling there would reach one line
                // beyond the finder area at two of them and leave data modules unmasked.
                const bool corner =
                    (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
                if (!corner)
                    fill(at[i] - 2, at[j] - 2, 5, 5);
            }
    }
    if (version >= 7) {
        fill(size - 11, 0, 3, 6);
        fill(0, size - 11, 6, 3);
    }
    return function;
}

int format_bits_of(qrcodegen::QrCode::Ecc ecc) {
    switch (ecc) {
    case qrcodegen::QrCode::Ecc::LOW:
        return 1;
    case qrcodegen::QrCode::Ecc::MEDIUM:
        return 0;
    case qrcodegen::QrCode::Ecc::QUARTILE:
        return 3;
    default:
        return 2;
    }
}

// The two copies of the 15 format bits (error correction level and mask) and the dark
// module beside them.
void draw_format(Modules& modules, int size, int ecc_bits, int mask) {
    const int data = ecc_bits << 3 | mask;
    // Long division with XOR by 0x537, which leaves a ten-bit remainder. With ecc_bits 1 and mask
    // 0, data is 8, rem ends as 0x3D6 and bits is 0x77C4.
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto set = [&](int x, int y, int i) {
        modules[std::size_t(y) * size + x] = std::uint8_t((bits >> i) & 1);
    };
    // The first copy bends round the upper left finder. Bit 6 goes to row 7 and bit 9 to column 5,
    // because row 6 and column 6 belong to the timing patterns.
    for (int i = 0; i <= 5; ++i)
        set(8, i, i);
    set(8, 7, 6);
    set(8, 8, 7);
    set(7, 8, 8);
    for (int i = 9; i < 15; ++i)
        set(14 - i, 8, i);
    for (int i = 0; i < 8; ++i)
        set(size - 1 - i, 8, i);
    for (int i = 8; i < 15; ++i)
        set(8, size - 15 + i, i);
    modules[std::size_t(size - 8) * size + 8] = 1;
}

// Runs of like modules along one line and patterns like a finder's (dark 1:1:3:1:1 with
// four light modules on one side, the border counting as light), scored as qrcodegen does.
class LineScore {
public:
    explicit LineScore(int size)
        : size_(size) {}

    long operator()(const std::uint8_t* first, std::ptrdiff_t stride) {
        long score = 0;
        // Starting with a light run of length 0 makes a line that begins dark record a light run
        // first, so history[1], [3] and [5] are dark whenever patterns are counted.
        bool colour = false;
        int run = 0;
        int history[7] = {};
        for (int i = 0; i < size_; ++i) {
            const bool dark = first[i * stride] != 0;
            if (dark == colour) {
                ++run;
                if (run == 5)
                    score += 3;
                else if (run > 5)
                    ++score;
            } else {
                add_history(run, history);
                if (!colour)
                    score += long(count_patterns(history)) * 40;
                colour = dark;
                run = 1;
            }
        }
        // A line that ends dark records that run, then a light run made of the border alone; in a
        // line that ends light the last run is joined to the border.
        if (colour) {
            add_history(run, history);
            run = 0;
        }
        add_history(run + size_, history);
        return score + long(count_patterns(history)) * 40;
    }

private:
    void add_history(int run, int history[7]) const {
        if (history[0] == 0)
            run += size_; // the light border before the first run
        for (int i = 6; i > 0; --i)
            history[i] = history[i - 1];
        history[0] = run;
    }
    static int count_patterns(const int history[7]) {
        const int n = history[1];
        // A core with four light widths on both sides counts twice.
        const bool core =
            n > 0 && history[2] == n && history[3] == n * 3 && history[4] == n && history[5] == n;
        return (core && history[0] >= n * 4 && history[6] >= n ? 1 : 0) +
               (core && history[6] >= n * 4 && history[0] >= n ? 1 : 0);
    }

    int size_;
};

long penalty(const Modules& modules, int size) {
    long score = 0;
    LineScore line(size);
    for (int y = 0; y < size; ++y)
        score += line(&modules[std::size_t(y) * size], 1);
    for (int x = 0; x < size; ++x)
        score += line(&modules[x], size);
    long dark = 0;
    long blocks = 0; // 2 x 2 blocks of one colour
    for (int y = 0; y < size; ++y) {
        const std::uint8_t* row = &modules[std::size_t(y) * size];
        for (int x = 0; x < size; ++x)
            dark += row[x];
        if (y == size - 1)
            break;
        const std::uint8_t* next = row + size;
        for (int x = 0; x < size - 1; ++x)
            blocks +=
                int(row[x] == row[x + 1]) & int(row[x] == next[x]) & int(row[x] == next[x + 1]);
    }
    score += blocks * 3;
    const long total = long(size) * size;
    // k is 0 up to 5 % away from half dark, 1 up to 10 %, and so on. Size 21 with 250 dark
    // modules: (590 + 440) / 441 - 1 = 1. A symbol's side is odd, so the difference is never 0 and
    // k never negative.
    const long k = (std::labs(dark * 20 - total * 10) + total - 1) / total - 1;
    return score + k * 10;
}

} // namespace

QrModules with_best_mask(const qrcodegen::QrCode& drawn) {
    const int size = drawn.getSize();
    const Modules function = function_modules(drawn.getVersion(), size);
    // Every mask repeats every 6 columns and 12 rows.
    std::uint8_t period[12][6];
    Modules plain(function.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t i = std::size_t(y) * size + x;
            plain[i] = drawn.getModule(x, y) ? 1 : 0;
            // XOR with the same bit a second time takes mask 0 off again.
            if (!function[i])
                plain[i] ^= mask_bit(0, x, y) ? 1 : 0;
        }
    const int ecc_bits = format_bits_of(drawn.getErrorCorrectionLevel());
    QrModules best{size, {}};
    long lowest = LONG_MAX;
    Modules masked(plain.size());
    for (int mask = 0; mask < 8; ++mask) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 6; ++x)
                period[y][x] = mask_bit(mask, x, y) ? 1 : 0;
        for (int y = 0; y < size; ++y) {
            const std::size_t row = std::size_t(y) * size;
            const std::uint8_t* bits = period[y % 12];
            // The last factor is 0 for a function module and cancels the mask bit there; column
            // keeps step with x % 6.
            for (int x = 0, column = 0; x < size; ++x, column = column == 5 ? 0 : column + 1)
                masked[row + x] = plain[row + x] ^ (bits[column] & (function[row + x] ^ 1));
        }
        draw_format(masked, size, ecc_bits, mask);
        const long score = penalty(masked, size);
        // On a tie the lower-numbered mask stays. The swap hands over the winner without a copy
        // and leaves masked with the previous best, empty the first time, hence the resize; the
        // next pass overwrites every module.
        if (score < lowest) {
            lowest = score;
            best.dark.swap(masked);
            masked.resize(plain.size());
        }
    }
    return best;
}

} // namespace tolvar
