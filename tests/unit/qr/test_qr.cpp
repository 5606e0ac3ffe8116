// The QR code of a program text: a 10-pixel-per-module picture with a 4-module quiet zone,
// black on white, that a real decoder (zbarimg) reads back as the same text and the same
// UTF-8 bytes; ASCII texts keep the symbol they had before non-ASCII ones named UTF-8.
#include "widgets/qr_code.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qrcodegen.hpp>

using namespace tolvar;

namespace {

// Side in pixels of a symbol of `version`: (4 * version + 17 modules + 2 * 4 quiet) * 10.
int side_of_version(int version) {
    return (4 * version + 17 + 8) * 10;
}

// The version whose side is `side`, or 0 when no version has that side.
int version_of_side(int side) {
    for (int version = 1; version <= 40; ++version)
        if (side_of_version(version) == side)
            return version;
    return 0;
}

// How zbarimg hands back a symbol's content.
enum class Output {
    text,  // as text in UTF-8, in the character set the symbol names or zbarimg guesses
    bytes, // "binary": the symbol's bytes as they are, with no guess of a character set
};

// Decodes `image` with zbarimg; `found` tells whether a symbol was found.
QByteArray decode(const QImage& image, Output output, bool* found) {
    QTemporaryDir dir;
    const QString path = dir.filePath("qr.png");
    if (!image.save(path, "PNG"))
        qFatal("could not save %s", qPrintable(path));
    QStringList arguments{"-q", "--raw"};
    if (output == Output::bytes)
        arguments << "-Sbinary";
    QProcess zbar;
    zbar.start("zbarimg", arguments << path);
    if (!zbar.waitForStarted(30000))
        qFatal("zbarimg could not be started (package zbar-tools): %s",
               qPrintable(zbar.errorString()));
    if (!zbar.waitForFinished(60000))
        qFatal("zbarimg did not finish");
    // zbarimg ends with 0 when it found a symbol, 4 when it found none.
    *found = zbar.exitStatus() == QProcess::NormalExit && zbar.exitCode() == 0;
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// The modules of the symbol in `image`, read at each module's centre: row by row, true
// for dark.
QList<QList<bool>> modules_of(const QImage& image) {
    const int size = image.width() / 10 - 8;
    QList<QList<bool>> modules(size, QList<bool>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            modules[y][x] = qGray(image.pixel((x + 4) * 10 + 5, (y + 4) * 10 + 5)) < 128;
    return modules;
}

QList<QList<bool>> modules_of(const qrcodegen::QrCode& qr) {
    QList<QList<bool>> modules(qr.getSize(), QList<bool>(qr.getSize()));
    for (int y = 0; y < qr.getSize(); ++y)
        for (int x = 0; x < qr.getSize(); ++x)
            modules[y][x] = qr.getModule(x, y);
    return modules;
}

// Every pixel pure black or pure white; the quiet zone white; the top-left finder pattern's
// outer ring black and its separator white.
void check_picture(const QImage& image) {
    QCOMPARE(image.width(), image.height());
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int black = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] != 0 && line[x] != 255)
                QFAIL(qPrintable(QString("grey pixel %1 at %2,%3").arg(line[x]).arg(x).arg(y)));
            black += line[x] == 0;
        }
    }
    QVERIFY(black > 0);
    const int side = grey.width();
    for (int i = 0; i < side; ++i) {
        for (int q = 0; q < 40; q += 13) {
            QCOMPARE(qGray(grey.pixel(i, q)), 255);
            QCOMPARE(qGray(grey.pixel(q, i)), 255);
            QCOMPARE(qGray(grey.pixel(i, side - 1 - q)), 255);
            QCOMPARE(qGray(grey.pixel(side - 1 - q, i)), 255);
        }
    }
    // Finder pattern: modules 4..10 of the picture; its outer ring black, ring 2 white, core black.
    QCOMPARE(qGray(grey.pixel(45, 45)), 0);
    QCOMPARE(qGray(grey.pixel(105, 45)), 0);
    QCOMPARE(qGray(grey.pixel(55, 55)), 255);
    QCOMPARE(qGray(grey.pixel(75, 75)), 0);
    QCOMPARE(qGray(grey.pixel(115, 115)), 255); // separator
}

// The picture of `text` as the station drew it before the 1-bit PNG: qrcodegen's own
// choice of symbol (segments as generate_qr makes them, its own mask search), one grey
// byte per pixel.
QImage picture_before(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    std::vector<qrcodegen::QrSegment> segments;
    if (utf8.size() != text.size())
        segments = {qrcodegen::QrSegment::makeEci(26), qrcodegen::QrSegment::makeBytes(bytes)};
    else if (text.isEmpty() || utf8.contains('\0'))
        segments = {qrcodegen::QrSegment::makeBytes(bytes)};
    else
        segments = qrcodegen::QrSegment::makeSegments(utf8.constData());
    const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeSegments(
        segments, qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION,
        qrcodegen::QrCode::MAX_VERSION, -1, false);
    const int side = (qr.getSize() + 8) * 10;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < qr.getSize(); ++y)
        for (int x = 0; x < qr.getSize(); ++x)
            if (qr.getModule(x, y))
                for (int row = (y + 4) * 10; row < (y + 5) * 10; ++row)
                    std::fill_n(image.scanLine(row) + std::ptrdiff_t(x + 4) * 10, 10, uchar(0));
    return image;
}

// A text of `length` characters from `alphabet`, the same every run.
QString text_of(int length, const QString& alphabet, quint32 seed) {
    QString text;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += alphabet[int((seed >> 16) % quint32(alphabet.size()))];
    }
    return text;
}

} // namespace

class TestQr : public QObject {
    Q_OBJECT

private slots:
    void program_512_is_a_version_1_symbol() {
        const QImage qr = generate_qr("512");
        QVERIFY(!qr.isNull());
        QCOMPARE(qr.size(), QSize(290, 290));
        check_picture(qr);
    }

    // Every text reads back right both as text, which is what a scanner shows, and as its
    // UTF-8 bytes. Short non-ASCII texts read as Shift JIS unless the symbol names UTF-8.
    void round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version"); // 0: any version above 1
        QTest::newRow("digits") << QString("512") << 1;
        QTest::newRow("leading zeros") << QString("007") << 1;
        QTest::newRow("letters, dash") << QString("ABC-12") << 1;
        QTest::newRow("lower case and blank") << QString("ab c") << 1;
        QTest::newRow("Japanese, kana") << QString::fromUtf8("ギア") << 1;
        QTest::newRow("Japanese, kanji and ASCII") << QString::fromUtf8("製品A-12") << 1;
        // 17 bytes fill version 1 but for the 12 bits that name UTF-8.
        QTest::newRow("Japanese, one byte over version 1")
            << QString::fromUtf8("ギア部品 A-12") << 2;
        QTest::newRow("Japanese product name")
            << QString::fromUtf8("高精度ギアボックス組立ユニット タイプB") << 0;
        QTest::newRow("Vietnamese") << QString::fromUtf8("Bắt đầu") << 1;
        QTest::newRow("Vietnamese product name")
            << QString::fromUtf8("Hộp số bánh răng loại B, đời 2") << 0;
        QString long_text;
        for (int i = 0; long_text.size() < 300; ++i)
            long_text += QString("P%1-step;").arg(i);
        QTest::newRow("long text") << long_text << 0;
    }
    void round_trip() {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QImage qr = generate_qr(text);
        QVERIFY(!qr.isNull());
        const int found_version = version_of_side(qr.width());
        QVERIFY2(found_version > 0, qPrintable(QString("side %1 is no symbol's").arg(qr.width())));
        if (version > 0)
            QCOMPARE(found_version, version);
        else
            QVERIFY2(found_version > 1, qPrintable(QString("version %1").arg(found_version)));
        check_picture(qr);
        for (const Output output : {Output::text, Output::bytes}) {
            const char* how = output == Output::text ? "as text" : "as bytes";
            bool found = false;
            const QByteArray decoded = decode(qr, output, &found);
            QVERIFY2(found, qPrintable(QString("zbarimg found no symbol %1").arg(how)));
            QVERIFY2(decoded == text.toUtf8(),
                     qPrintable(QString("read %1: %2").arg(how, QString::fromUtf8(decoded))));
        }
    }

    // ASCII texts keep the symbol they have always had, with no character set named, so
    // printed codes and the scanners set up for them stay as they are: digit and
    // alphanumeric texts in their compact modes, others as bytes, the smallest version.
    void ascii_symbol_unchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QString("512");
        QTest::newRow("letters, dash") << QString("ABC-12");
        QTest::newRow("lower case and blank") << QString("ab c");
        QTest::newRow("long text") << QString("P1-step;P2-step;P3-step;P4-step;P5-step;");
    }
    void ascii_symbol_unchanged() {
        QFETCH(QString, text);
        const QByteArray ascii = text.toLatin1();
        // The symbol as it was built before non-ASCII texts named UTF-8.
        const qrcodegen::QrCode before = qrcodegen::QrCode::encodeSegments(
            qrcodegen::QrSegment::makeSegments(ascii.constData()), qrcodegen::QrCode::Ecc::LOW,
            qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
        QCOMPARE(modules_of(generate_qr(text)), modules_of(before));
    }

    void empty_text() {
        QImage qr;
        try {
            qr = generate_qr(QString());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(qr.size(), QSize(290, 290));
        check_picture(qr);
        bool found = false;
        const QByteArray decoded = decode(qr, Output::bytes, &found);
        if (found)
            QCOMPARE(decoded, QByteArray());
    }

    // Every pixel as before, for texts of every mode and of versions up to 40: the mask the
    // station picks is the one qrcodegen's own search picks.
    void pictures_as_before_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QString("512");
        QTest::newRow("empty") << QString();
        QTest::newRow("Japanese info line")
            << QString::fromUtf8("(512)   高精度ギアボックス組立ユニット タイプB2 "
                                 "第二工場向け特別仕様 左右対称型精密加工部品一式\nP300t");
        for (const int length : {7, 41, 120, 400, 1100, 2100, 2900})
            QTest::addRow("bytes, %d", length)
                << text_of(length, "abcdefghijklmnopqrstuvwxyz ;-", quint32(length));
        for (const int length : {25, 300, 1500, 4200})
            QTest::addRow("alphanumerics, %d", length) << text_of(
                length, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:", quint32(length));
        for (const int length : {60, 900, 3000, 7089})
            QTest::addRow("digits, %d", length) << text_of(length, "0123456789", quint32(length));
        for (const int length : {10, 90, 300})
            QTest::addRow("Japanese and Vietnamese, %d", length)
                << text_of(length, QString::fromUtf8("ギア部品高精度組立ắđộố"), quint32(length));
    }
    void pictures_as_before() {
        QFETCH(QString, text);
        const QImage before = picture_before(text);
        const QImage now = generate_qr(text);
        QCOMPARE(now.size(), before.size());
        QVERIFY2(now.convertToFormat(QImage::Format_Grayscale8) == before,
                 "the picture differs from the one drawn before");
    }

    // Equal texts give equal pictures; a different text a different one.
    void same_text_same_picture() {
        QCOMPARE(generate_qr("512"), generate_qr("512"));
        QVERIFY(generate_qr("512") != generate_qr("513"));
    }
};

QTEST_GUILESS_MAIN(TestQr)
#include "test_qr.moc"
