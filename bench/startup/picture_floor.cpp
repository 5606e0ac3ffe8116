/*
 * Loads a picture's bytes once, decodes them repeatedly and reports a median time with the decoded
 * size. Each decode picks its library from the bytes' signature, and both paths write into one
 * pixel buffer that the object keeps, so a decode overwrites the pixels of the one before and only
 * the size and time are returned. Errors raised by either library reach the caller as
 * std::runtime_error.
 */
#include "picture_floor.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>

namespace tolvar::bench {
namespace {

[[noreturn]] void die(const std::string& why) {
    throw std::runtime_error(why);
}

// The manager must stay the first member: the error handler gets a pointer to it and casts that to
// the whole struct to find the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// A read cursor over the file's bytes; `at` is the offset of the next unread one.
struct PngSource {
    const std::vector<unsigned char>* data;
    std::size_t at;
};

} // namespace

PictureFloor::PictureFloor(const std::string& path) {
    // Opened at the end, so that tellg gives the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        die("cannot read " + path);
    data_.resize(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(data_.data()), std::streamsize(data_.size())))
        die("cannot read " + path);
}

// Grows the buffer only: a later decode writes into pages already there, as a warm decoder
// that keeps its output buffer does.
unsigned char* PictureFloor::pixels(std::size_t bytes) {
    if (pixels_.size() < bytes)
        pixels_.resize(bytes);
    return pixels_.data();
}

PictureFloor::Decode PictureFloor::measure(unsigned shown_width, unsigned shown_height, int runs) {
    decode(shown_width, shown_height);
    std::vector<Decode> decodes;
    decodes.reserve(std::size_t(std::max(runs, 0)));
    for (int i = 0; i < runs; ++i)
        decodes.push_back(decode(shown_width, shown_height));
    // Sorted by time, the middle entry is the median: index 1 of 3 runs, the upper of the two
    // middle ones for an even count.
    std::sort(decodes.begin(), decodes.end(),
              [](const Decode& a, const Decode& b) { return a.ms < b.ms; });
    return decodes[decodes.size() / 2];
}

PictureFloor::Decode PictureFloor::decode(unsigned shown_width, unsigned shown_height) {
    const auto start = std::chrono::steady_clock::now();
    // Whatever lacks the PNG signature goes to libjpeg, which refuses what it cannot read.
    const bool png = data_.size() > 8 && png_sig_cmp(data_.data(), 0, 8) == 0;
    Decode decoded = png ? decode_png() : decode_jpeg(shown_width, shown_height);
    decoded.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return decoded;
}

PictureFloor::Decode PictureFloor::decode_jpeg(unsigned shown_width, unsigned shown_height) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's own error_exit ends the process, and a replacement must not return either, hence
    // the jump.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
    };
    if (setjmp(error.jump))
        die("not a JPEG that libjpeg reads");
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data_.data(), static_cast<unsigned long>(data_.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_denom = 8;
    // For a 6000 x 4000 file shown at 1600 x 1000, 2/8 gives 1500 x 1000, too narrow, so 3/8 is
    // taken: 2250 x 1500. Without a break the loop leaves 8/8, the full size.
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= shown_width && info.output_height >= shown_height)
            break;
    }
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    unsigned char* out = pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const Decode decoded{0, info.output_width, info.output_height};
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

PictureFloor::Decode PictureFloor::decode_png() {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info || setjmp(png_jmpbuf(png)))
        die("not a PNG that libpng reads");
    PngSource source{&data_, 0};
    // libpng expects exactly `length` bytes; png_error does not return but jumps to the setjmp
    // above.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* from = static_cast<PngSource*>(png_get_io_ptr(p));
        if (from->at + length > from->data->size())
            png_error(p, "truncated");
        std::memcpy(out, from->data->data() + from->at, length);
        from->at += length;
    });
    png_read_info(png, info);
    // Together these bring palette, grey, 16-bit and RGB input to four 8-bit channels; the filler
    // is added only where there is no alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Must precede png_get_rowbytes, which otherwise gives the row size before the conversions.
    png_read_update_info(png, info);
    const Decode decoded{0, png_get_image_width(png, info), png_get_image_height(png, info)};
    const std::size_t stride = png_get_rowbytes(png, info);
    unsigned char* out = pixels(stride * decoded.height);
    std::vector<png_bytep> rows(decoded.height);
    for (unsigned y = 0; y < decoded.height; ++y)
        rows[y] = out + stride * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

} // namespace tolvar::bench
