#pragma once
// The decode floor of a setup picture, warm, in the process that measures against it:
// libjpeg-turbo decoding a JPEG at the smallest of its scales m/8 that covers the shown size,
// or libpng decoding a PNG whole, each straight into 32-bit pixels, as a texture takes them.
// The file is in memory before the clock starts, the pixels go into a buffer that earlier
// decodes have already touched, and the first decode of a file only warms up.
#include <string>
#include <vector>

namespace tolvar::bench {

class PictureFloor {
public:
    // Reads `path` into memory; throws std::runtime_error when it cannot.
    explicit PictureFloor(const std::string& path);

    struct Decode {
        double ms = 0;
        unsigned width = 0;
        unsigned height = 0;
    };
    // The median of `runs` timed decodes for a picture shown at `shown_width` x
    // `shown_height`, after one that is not timed.
    Decode measure(unsigned shown_width, unsigned shown_height, int runs = 3);

private:
    Decode decode(unsigned shown_width, unsigned shown_height);
    Decode decode_jpeg(unsigned shown_width, unsigned shown_height);
    Decode decode_png();
    unsigned char* pixels(std::size_t bytes);

    std::vector<unsigned char> data_;
    std::vector<unsigned char> pixels_;
};

} // namespace tolvar::bench
