// The setup picture's decode straight to its shown size: the size asked for, pixels like
// those of Qt's own reader (the same libjpeg decode; an area mean against Qt's smooth
// scaling), the pictures it leaves to Qt's reader, photos turned upright as Qt turns them,
// and files that are no picture.
#include "exif_jpeg.h"
#include "widgets/picture_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <png.h>
#include <vector>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// Gradients, stripes and a disc: a scaled copy shows each of them.
QImage scene(QSize size, QImage::Format format = QImage::Format_RGB32) {
    // Blue switches between 0 and 200 in blocks of 37 by 23 pixels: at x = 40, y = 0 the sum 1 + 0
    // is odd and gives 200. Such hard edges show a shifted or badly scaled copy that smooth
    // gradients would hide.
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y,
                                QColor(x * 255 / size.width(), y * 255 / size.height(),
                                       ((x / 37 + y / 23) % 2) * 200, 255));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    // The centre follows the picture's size but the radii do not: the disc is 80 by 60 pixels in a
    // large scene and covers much of a 64 by 48 one.
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 0.6), 40, 30);
    return image;
}

// The mean of the channels' differences, 0 to 255.
double mean_difference(const QImage& a, const QImage& b) {
    // Sizes that differ give the largest possible value, so the comparison fails its limit and the
    // loop never reads outside the smaller picture.
    if (a.size() != b.size())
        return 255;
    // Both are brought to one format first, so that a grey or alpha picture is compared by the
    // same three channels. Alpha itself is not compared.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Divides by channels as well as pixels: a single pixel off by 3 in red alone gives 1.0. The
    // picture must not be empty, which the callers make sure of by checking the decoded one for
    // null first.
    return sum / (3.0 * x.width() * x.height());
}

// Qt writes no interlaced PNG: libpng writes this one.
bool write_interlaced_png(const QImage& picture, const QString& path) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Three bytes a pixel without alpha, matching the 8-bit RGB announced in the header below. The
    // row pointers lead into this image, so it has to live until the PNG is written.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Built and filled before setjmp, so a jump back out of libpng does not cross the construction
    // of a C++ object.
    std::vector<png_bytep> rows;
    rows.reserve(std::size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
    const bool written = out && info && !setjmp(png_jmpbuf(png));
    if (written) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    // Reached whether or not the picture was written, so that the libpng structs and the file are
    // released on either path.
    png_destroy_write_struct(&png, &info);
    if (out)
        std::fclose(out);
    return written;
}

// The picture to compare with. Qt scales the stored picture to this size first and turns it
// afterwards, so for a quarter turn the result has the two sides swapped.
QImage by_qt(const QString& path, QSize size) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setScaledSize(size);
    return reader.read();
}

} // namespace

class TestPictureDecoder : public QObject {
    Q_OBJECT

private slots:
    // The limit tells how close the two readers must come: 0.01 for the same JPEG decode, 2.0
    // where an area mean meets Qt's smooth scaling, and 0.0 where the pixels must be identical.
    void like_qts_reader_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("within"); // the mean difference allowed
        // 400 of 1600 pixels is 2/8, a size the JPEG decode reaches by itself, so no further
        // scaling can add a difference.
        QTest::newRow("JPEG at 2/8") << "jpg" << QSize(400, 300) << 0.01;
        QTest::newRow("JPEG at 8/8") << "jpg" << QSize(1600, 1200) << 0.01;
        QTest::newRow("PNG, area mean") << "png" << QSize(533, 400) << 2.0;
        QTest::newRow("PNG, its own size") << "png" << QSize(1600, 1200) << 0.0;
        QTest::newRow("PNG with transparency") << "png alpha" << QSize(533, 400) << 0.0;
        QTest::newRow("PNG interlaced") << "png interlaced" << QSize(533, 400) << 0.0;
        QTest::newRow("grey JPEG") << "jpg grey" << QSize(400, 300) << 0.01;
        QTest::newRow("BMP") << "bmp" << QSize(533, 400) << 0.0;
    }
    void like_qts_reader() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(double, within);
        QTemporaryDir folder;
        // The first word of the kind is the file's extension, from which QImageWriter takes the
        // format; the words after it choose the variant. "png alpha" is written to picture.png.
        const QString path = folder.filePath("picture." + kind.section(' ', 0, 0));
        QImage picture = scene({1600, 1200}, kind.contains("alpha") ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
        if (kind.contains("grey"))
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        QImageWriter writer(path);
        writer.setQuality(90);
        QVERIFY(kind.contains("interlaced") ? write_interlaced_png(picture, path)
                                            : writer.write(picture));
        QString why;
        // Orientation 1 means no turn, so the result must have exactly the size asked for.
        const QImage decoded = decode_picture(path, size, 1, &why);
        QVERIFY2(!decoded.isNull(), qPrintable(why));
        QCOMPARE(decoded.size(), size);
        const double difference = mean_difference(decoded, by_qt(path, size));
        QVERIFY2(difference <= within, qPrintable(QString::number(difference)));
    }

    // The eight values an EXIF orientation tag can have, mirrored ones included.
    void photos_turned_upright_data() {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void photos_turned_upright() {
        QFETCH(int, orientation);
        QTemporaryDir folder;
        const QString path = folder.filePath("photo.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The orientations the helper cannot store are stored as pixels upright, tagged.
        file.write(jpeg_with_orientation(scene({800, 600}), orientation));
        // Closing writes out what is still buffered; the two readers open the file by its path and
        // would otherwise find it incomplete.
        file.close();
        QImageReader reader(path);
        // This is the size as stored, before any turn, and both decodes are asked for half of it.
        const QSize stored = reader.size();
        const QSize half = stored / 2;
        const QImage decoded = decode_picture(path, half, orientation);
        QVERIFY(!decoded.isNull());
        const QImage qt = by_qt(path, half);
        // Compared with Qt's result and not with the size asked for: a quarter turn makes 300 by
        // 400 of a requested 400 by 300.
        QCOMPARE(decoded.size(), qt.size());
        QVERIFY(mean_difference(decoded, qt) < 0.01);
    }

    void files_that_are_no_picture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        scene({64, 48}).save(&buffer, "PNG");
        QTest::newRow("a PNG's first half") << png.left(png.size() / 2);
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end after four of the ten.
        QTest::newRow("a JPEG's header alone") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    }
    void files_that_are_no_picture() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        // The name ends in .png for each row, the JPEG header included, so the extension does not
        // tell what the file holds.
        const QString path = folder.filePath("512.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QString why;
        // Two outcomes pass: a picture of exactly the size asked for, or none together with a
        // reason. A failure that leaves the reason empty does not.
        const QImage decoded = decode_picture(path, {32, 24}, 1, &why);
        // Qt's reader shows what it can of a PNG cut short; nothing else decodes.
        if (!decoded.isNull())
            QCOMPARE(decoded.size(), QSize(32, 24));
        else
            QVERIFY(!why.isEmpty());
    }
};

// Painting on a QImage works without a GUI application as long as no text is drawn, so scene()
// must stay with shapes and colours.
QTEST_GUILESS_MAIN(TestPictureDecoder)
#include "test_picture_decoder.moc"
