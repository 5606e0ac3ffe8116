/*
 * Decodes a picture file to an image of a wanted size, turned upright. decode_picture tells the
 * format from the leading bytes and tries a quick way first: libjpeg decoding at a reduced scale,
 * or libpng with its rows averaged into the shown ones as they arrive, so that the full picture is
 * never held. What these do not take or fail on goes to Qt's reader, which scales and turns by
 * itself. The wanted size is that of the picture as stored, before turning, so the turn comes
 * last. Both C libraries report errors by a long jump, so the steps that call setjmp are kept
 * apart from the functions that own images and buffers.
 */
#include "widgets/picture_decoder.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <limits>
#include <optional>
#include <png.h>
#include <vector>

namespace tolvar {
namespace {

// The file's bytes: mapped where the system can, read otherwise.
class FileBytes {
public:
    // False with `why` untouched means that no bytes were got; decode_picture words that as an
    // empty file. An empty file cannot be mapped, so it comes through the readAll branch with size
    // 0.
    bool open(const QString& path, QString* why) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) {
            *why = file_.errorString();
            return false;
        }
        size_ = std::size_t(file_.size());
        data_ = file_.map(0, file_.size());
        if (!data_) {
            copy_ = file_.readAll();
            data_ = reinterpret_cast<const uchar*>(copy_.constData());
            size_ = std::size_t(copy_.size());
        }
        return size_ > 0;
    }
    const uchar* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    QFile file_;
    QByteArray copy_;
    // Points into the mapping held by file_ or into copy_, so it is valid only while this object
    // lives.
    const uchar* data_ = nullptr;
    std::size_t size_ = 0;
};

// ---- JPEG ---------------------------------------------------------------------------------

// libjpeg ends a failed call with a jump back to the step that made it. Each step keeps to
// C data between its setjmp and its calls, so that the jump skips no destructor.
struct JpegError {
    // Has to stay the first member: jpeg_failed gets a pointer to it and casts that to the whole
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error_exit does not return; the default one would end the process.
void jpeg_failed(j_common_ptr common) {
    auto* error = reinterpret_cast<JpegError*>(common->err);
    (*common->err->format_message)(common, error->message);
    std::longjmp(error->jump, 1);
}

bool jpeg_start(jpeg_decompress_struct& info, JpegError& error, const FileBytes& bytes,
                QSize size) {
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set after jpeg_read_header, which resets the output settings to defaults. Four bytes a pixel
    // in this order let the rows go straight into a Format_RGB32 image.
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_denom = 8;
    // Picks the smallest scale in eighths that still covers `size`. For 6000x4000 shown at
    // 819x546, 1/8 gives 750x500, which is too small, and 2/8 gives 1500x1000, so the loop stops
    // at 2. When no smaller scale covers it, scale_num ends at 8, the full size.
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= size.width() && int(info.output_height) >= size.height())
            break;
    }
    jpeg_start_decompress(&info);
    return true;
}

bool jpeg_rows(jpeg_decompress_struct& info, JpegError& error, uchar* pixels, qsizetype stride) {
    // Set anew in each step: the jump target of jpeg_start is dead once that function has
    // returned.
    if (setjmp(error.jump))
        return false;
    // libjpeg advances output_scanline itself, so it serves as both the loop's counter and the
    // row's place in the image.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * qsizetype(info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

std::optional<QImage> decode_jpeg(const FileBytes& bytes, QSize size) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_failed;
    // Warnings would go to stderr by default; they are dropped, and the decoding goes on after
    // them.
    error.manager.output_message = [](j_common_ptr) {};
    QImage image;
    bool done = jpeg_start(info, error, bytes, size);
    if (done) {
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        done = !image.isNull() && jpeg_rows(info, error, image.bits(), image.bytesPerLine());
    }
    // Needed after a failure too, since the jump out of libjpeg frees nothing.
    jpeg_destroy_decompress(&info);
    if (!done)
        return std::nullopt;
    return image;
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngInput {
    const uchar* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    char message[256] = {};
};

void png_failed(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    qstrncpy(input->message, message, sizeof input->message);
    png_longjmp(png, 1);
}

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Written as a subtraction because `at` never exceeds `size`, while `at + length` could wrap.
    // png_error does not return, so the copy is not reached.
    if (length > input->size - input->at)
        png_error(png, "the file ends early");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

// The rows of an opaque picture folded into the shown rows as they come: each shown pixel
// is the mean of the stored pixels of its cell (whole pixels, the cells' edges rounded
// down). The stored rows of a shown row are summed column by column (a loop the compiler
// makes vector code of), and only their sum is summed across each cell's columns; 16-bit
// sums hold the rows of a cell up to 257 high.
class AreaFold {
public:
    AreaFold(unsigned width, unsigned height, QImage& shown)
        : height_(height)
        , shown_(shown)
        , column_sums_(std::size_t(width) * 4, 0) {
        // Gives one more edge than there are shown columns. 10 stored columns on 4 shown give the
        // edges 0, 2, 5, 7, 10, so cells of 2, 3, 2 and 3 columns. The product is taken in 64 bits
        // because it can exceed 32.
        for (int x = 0; x <= shown.width(); ++x)
            column_.push_back(unsigned(quint64(x) * width / unsigned(shown.width())));
    }
    // `shown` must not be empty, as its height divides. Shrinking only, so that every cell has at
    // least one stored pixel. The quotient plus one bounds a cell's height: 4000 rows on 600 make
    // cells of 6 or 7, bound 7. The limit follows from 257 * 255 = 65535, the largest 16-bit sum.
    static bool fits(unsigned width, unsigned height, QSize shown) {
        constexpr unsigned highest_cell = 257;
        return width >= unsigned(shown.width()) && height >= unsigned(shown.height()) &&
               height / unsigned(shown.height()) + 1 <= highest_cell;
    }

    // One stored row, 4 bytes a pixel (blue, green, red, filler).
    void add(const uchar* row) {
        add_to(column_sums_.data(), row, column_sums_.size());
        ++row_;
        // One stored row completes at most one shown row, because fits() rules out cells without
        // rows. With 10 rows on 4, rows are put after stored rows 2, 5, 7 and 10; the next end
        // would be 12, which is never reached.
        if (row_ == row_end())
            put_row();
    }

private:
    // The row's bytes and the sums never overlap: said, the loop becomes vector code.
    static void add_to(quint16* __restrict sums, const uchar* __restrict row, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = quint16(sums[i] + row[i]);
    }
    unsigned row_end() const {
        return unsigned(quint64(shown_row_ + 1) * height_ / unsigned(shown_.height()));
    }
    void put_row() {
        const unsigned rows = row_end() - row_start_;
        auto* out = reinterpret_cast<QRgb*>(shown_.scanLine(int(shown_row_)));
        const quint16* sums = column_sums_.data();
        for (std::size_t x = 0; x + 1 < column_.size(); ++x) {
            quint32 b = 0;
            quint32 g = 0;
            quint32 r = 0;
            for (unsigned c = column_[x]; c < column_[x + 1]; ++c) {
                const quint16* cell = sums + std::size_t(c) * 4;
                b += cell[0];
                g += cell[1];
                r += cell[2];
            }
            // Half of n is added below to round to the nearest: a cell of 3 columns by 2 rows with
            // a sum of 100 gives (100 + 3) / 6 = 17.
            const quint32 n = std::max(1u, (column_[x + 1] - column_[x]) * rows);
            out[x] = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
        }
        std::fill(column_sums_.begin(), column_sums_.end(), quint16(0));
        // Has to come before shown_row_ moves on, since row_end() answers for the current shown
        // row.
        row_start_ = row_end();
        ++shown_row_;
    }

    unsigned height_;
    QImage& shown_;
    std::vector<unsigned> column_; // the first stored column of each shown one, and the end
    std::vector<quint16> column_sums_;
    unsigned row_ = 0;
    unsigned row_start_ = 0;
    unsigned shown_row_ = 0;
};

// The width and height are filled in only for a foldable picture.
struct PngHeader {
    unsigned width = 0;
    unsigned height = 0;
    bool foldable = false; // opaque and not interlaced
};

bool png_start(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The PngInput given as the error pointer is also the source of the bytes, so one object
    // serves both callbacks.
    png_set_read_fn(png, png_get_error_ptr(png), png_read_bytes);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    // Interlaced rows come in several passes and cannot be summed from top to bottom, and the fold
    // ignores the fourth byte, so transparency would be lost.
    header.foldable = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
                      !(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (!header.foldable)
        return true;
    // Together these bring palette, gray and 16-bit pictures to 8-bit blue, green, red and filler.
    // The row buffer in decode_png and AreaFold::add count on exactly 4 bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Applies the settings above to the row layout; it has to follow them and precede the first
    // row.
    png_read_update_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    return true;
}

bool png_rows(png_structp png, unsigned height, uchar* row, AreaFold& fold) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (unsigned y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        fold.add(row);
    }
    png_read_end(png, nullptr);
    return true;
}

// None when the picture is not one to fold (Qt's reader takes it), or cannot be read.
std::optional<QImage> decode_png(const FileBytes& bytes, QSize size, QString* why) {
    PngInput input{bytes.data(), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, png_failed,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::optional<QImage> shown;
    PngHeader header;
    if (info && png_start(png, info, header) && header.foldable && header.width && header.height &&
        AreaFold::fits(header.width, header.height, size)) {
        QImage image(size, QImage::Format_RGB32);
        std::vector<uchar> row(std::size_t(header.width) * 4);
        AreaFold fold(header.width, header.height, image);
        if (!image.isNull() && png_rows(png, header.height, row.data(), fold))
            shown = std::move(image);
        else
            *why = QString::fromUtf8(input.message);
    }
    // The jumps land in png_start and png_rows, never here, so this is reached after their
    // failures as well.
    png_destroy_read_struct(&png, &info, nullptr);
    return shown;
}

bool is_png(const FileBytes& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool is_jpeg(const FileBytes& bytes) {
    return bytes.size() >= 3 && bytes.data()[0] == 0xFF && bytes.data()[1] == 0xD8 &&
           bytes.data()[2] == 0xFF;
}

// Qt's reader: scaled once after a whole decode, and turned by it.
QImage decode_by_qt(const QString& path, QSize size, QString* why) {
    QImageReader reader(path);
    // The reader scales first and turns afterwards, so `size` means the stored picture here too,
    // and the result must not go through turned_upright again.
    reader.setAutoTransform(true);
    if (size.isValid())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        *why = reader.errorString();
    return image;
}

} // namespace

QImage turned_upright(const QImage& stored, int orientation) {
    const auto quarter = [&](int degrees) {
        // A quarter turn moves whole pixels, so smoothing would add nothing.
        return stored.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    };
    // 5 to 8 swap width and height: 1500x1000 becomes 1000x1500. For 5, in a picture of height h,
    // the turn takes pixel (x, y) to (h - 1 - y, x) and the mirroring takes that to (y, x). Any
    // value outside 2 to 8 leaves the picture as stored.
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        return quarter(90).mirrored(true, false);
    case 6:
        return quarter(90);
    case 7:
        return quarter(90).mirrored(false, true);
    case 8:
        return quarter(-90);
    default:
        return stored;
    }
}

// `why` may be null and is written only when no image is returned.
QImage decode_picture(const QString& path, QSize size, int orientation, QString* why) {
    QString reason;
    FileBytes bytes;
    if (!bytes.open(path, &reason)) {
        if (why)
            *why = reason.isEmpty() ? QStringLiteral("the file is empty") : reason;
        return {};
    }
    std::optional<QImage> stored;
    // Both quick ways need a real target size; the fold even divides by it. With an invalid size
    // Qt's reader gives the picture at its full size.
    if (size.isValid() && !size.isEmpty()) {
        if (is_jpeg(bytes))
            stored = decode_jpeg(bytes, size);
        else if (is_png(bytes))
            stored = decode_png(bytes, size, &reason);
    }
    if (!stored) {
        QImage image = decode_by_qt(path, size, &reason);
        if (image.isNull() && why)
            *why = reason;
        // Returned as it is, since the reader has already turned it; `orientation` plays no part
        // on this path.
        return image;
    }
    // A folded PNG already has this size. A JPEG comes in eighths of its own, such as 1500x1000
    // for a wanted 819x546, and is brought to the exact size here, before the turn can swap the
    // sides.
    if (stored->size() != size)
        *stored = stored->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return turned_upright(*stored, orientation);
}

} // namespace tolvar
