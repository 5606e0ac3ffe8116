// The size a setup picture is decoded at for its box: a JPEG at libjpeg's smallest scale
// m/8 that covers the shown size (whole picture, aspect kept), other formats at the shown
// size, small pictures at their own; and Qt's JPEG reader, asked for that size, gives
// libjpeg's scaled decode without scaling again.
#include "widgets/picture_load_size.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <cstdio> // jpeglib.h needs it first
#include <jpeglib.h>

using namespace tolvar;

namespace {

// libjpeg's decode of `jpeg` at scale m/8 with its default methods, as 32-bit pixels.
QImage libjpeg_decode(const QByteArray& jpeg, unsigned m) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = m;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

} // namespace

class TestPictureLoadSize : public QObject {
    Q_OBJECT

private slots:
    void load_size_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("expected");
        // 6000 x 4000 shown at 1280 x 853: 2/8 gives 1500 x 1000.
        QTest::newRow("24 MP JPEG, wide box")
            << QSize(6000, 4000) << QByteArray("jpeg") << QSizeF(1280, 1000) << QSize(1500, 1000);
        // Shown at 1000 x 667, the height rules: 1/8 (750 x 500) is too small.
        QTest::newRow("24 MP JPEG, tall box")
            << QSize(6000, 4000) << QByteArray("jpeg") << QSizeF(1000, 1600) << QSize(1500, 1000);
        QTest::newRow("24 MP JPEG, 3/8")
            << QSize(6000, 4000) << QByteArray("jpeg") << QSizeF(2000, 1500) << QSize(2250, 1500);
        // libjpeg rounds a scaled side up.
        QTest::newRow("odd JPEG sides")
            << QSize(4033, 3025) << QByteArray("jpeg") << QSizeF(1000, 1000) << QSize(1009, 757);
        QTest::newRow("JPEG a little larger than its box")
            << QSize(1600, 1000) << QByteArray("jpeg") << QSizeF(1280, 1000) << QSize(1400, 875);
        QTest::newRow("fractional box") << QSize(6000, 4000) << QByteArray("jpeg")
                                        << QSizeF(1499.5, 999.2) << QSize(1500, 1000);
        QTest::newRow("PNG at the shown size")
            << QSize(6000, 4000) << QByteArray("png") << QSizeF(1280, 1000) << QSize(1280, 853);
        QTest::newRow("picture smaller than its box")
            << QSize(800, 600) << QByteArray("jpeg") << QSizeF(1280, 1000) << QSize(800, 600);
        QTest::newRow("unknown picture size")
            << QSize() << QByteArray("jpeg") << QSizeF(1280, 1000) << QSize(1280, 1000);
        QTest::newRow("box not laid out yet")
            << QSize(6000, 4000) << QByteArray("jpeg") << QSizeF(0, 0) << QSize(6000, 4000);
    }
    void load_size() {
        QFETCH(QSize, picture);
        QFETCH(QByteArray, format);
        QFETCH(QSizeF, box);
        QFETCH(QSize, expected);
        QCOMPARE(picture_load_size(picture, format, box), expected);
    }

    // Qt's reader, asked for the load size, gives libjpeg's own decode at that scale pixel
    // for pixel: no second scaling after the inverse DCT.
    void jpeg_read_at_its_scale() {
        QImage original(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                original.setPixel(
                    x, y, qRgb((x * 7 + y) & 255, (x / 8 + y / 8) % 2 ? 240 : 20, (x ^ y) & 255));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(original.save(&buffer, "JPEG", 90));
        buffer.close();

        const QSize size = picture_load_size(original.size(), "jpeg", QSizeF(380, 380));
        QCOMPARE(size, QSize(400, 300));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(size);
        const QImage read = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(read.size(), size);
        QCOMPARE(read, libjpeg_decode(jpeg, 2));
    }
};

QTEST_GUILESS_MAIN(TestPictureLoadSize)
#include "test_picture_load_size.moc"
