// The decode floor of a setup picture: libjpeg-turbo decoding a JPEG at the smallest of its
// scales m/8 that covers the shown size, or libpng decoding a PNG whole, each straight
// into 32-bit pixels, as a texture takes them. Reads the file into memory first, as the
// station's reader does, and counts that too.
// Usage: picture_floor FILE SHOWN_WIDTH SHOWN_HEIGHT
// Prints "<ms> <decoded width>x<decoded height>".
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Size of the picture as decoded, which for a JPEG can be smaller than the size stored in the
// file.
struct Decoded {
    unsigned width = 0;
    unsigned height = 0;
};

[[noreturn]] void die(const std::string& why) {
    throw std::runtime_error(why);
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and the error
// callback casts that pointer to the whole JpegError to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

Decoded decode_jpeg(const std::vector<unsigned char>& data, unsigned shown_width,
                    unsigned shown_height, std::vector<unsigned char>& pixels) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's own error_exit ends the process, and a replacement must not return to the library,
    // so this one jumps back to the setjmp below, where the error becomes an exception.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
    };
    if (setjmp(error.jump))
        die("not a JPEG that libjpeg reads");
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_denom = 8;
    // Both sides must cover the shown size. For a 4000x3000 JPEG shown at 1000x700, 1/8 gives
    // 500x375, too small, and 2/8 gives 1000x750, so the loop stops at 2. If nothing up to 7/8
    // covers it, scale_num is left at 8, the full size, and jpeg_start_decompress works out the
    // final dimensions.
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= shown_width && info.output_height >= shown_height)
            break;
    }
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    pixels.resize(stride * info.output_height);
    // jpeg_read_scanlines advances output_scanline, which therefore serves as both loop counter
    // and row index.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const Decoded decoded{info.output_width, info.output_height};
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

struct PngSource {
    const std::vector<unsigned char>* data;
    std::size_t at;
};

Decoded decode_png(const std::vector<unsigned char>& data, std::vector<unsigned char>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info || setjmp(png_jmpbuf(png)))
        die("not a PNG that libpng reads");
    PngSource source{&data, 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* from = static_cast<PngSource*>(png_get_io_ptr(p));
        // png_error does not return, so a short file never reaches the copy.
        if (from->at + length > from->data->size())
            png_error(p, "truncated");
        std::memcpy(out, from->data->data() + from->at, length);
        from->at += length;
    });
    png_read_info(png, info);
    // Together these bring palette, grey, 16-bit and plain RGB pictures to four bytes a pixel in
    // B, G, R order; the filler adds 0xff only where there is no alpha channel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Must follow the transformations and precede png_get_rowbytes, which otherwise reports the
    // row size of the untransformed file, too small for the rows written later.
    png_read_update_info(png, info);
    const Decoded decoded{png_get_image_width(png, info), png_get_image_height(png, info)};
    const std::size_t stride = png_get_rowbytes(png, info);
    pixels.resize(stride * decoded.height);
    std::vector<png_bytep> rows(decoded.height);
    for (unsigned y = 0; y < decoded.height; ++y)
        rows[y] = pixels.data() + stride * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

int run(int argc, char** argv) {
    if (argc != 4)
        die("usage: picture_floor FILE SHOWN_WIDTH SHOWN_HEIGHT");
    // Text that is not a number reads as 0, which any JPEG scale covers, so 1/8 is then chosen.
    const unsigned shown_width = unsigned(std::strtoul(argv[2], nullptr, 10));
    const unsigned shown_height = unsigned(std::strtoul(argv[3], nullptr, 10));
    const auto start = std::chrono::steady_clock::now();
    // Opened at its end so that tellg gives the size.
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    if (!file)
        die(std::string("cannot read ") + argv[1]);
    std::vector<unsigned char> data(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
        die(std::string("cannot read ") + argv[1]);
    std::vector<unsigned char> pixels;
    // Anything without the PNG signature goes to libjpeg, which rejects what it cannot read.
    const bool png = data.size() > 8 && png_sig_cmp(data.data(), 0, 8) == 0;
    const Decoded decoded =
        png ? decode_png(data, pixels) : decode_jpeg(data, shown_width, shown_height, pixels);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %ux%u\n", ms, decoded.width, decoded.height);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picture_floor: %s\n", e.what());
        return 1;
    }
}
