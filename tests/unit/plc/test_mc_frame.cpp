// The frame codec against the byte sequences of the MC protocol notes, and every way an
// answer can be malformed.
#include "plc/mc_frame.h"
#include "plc/plc_error.h"

#include <QTest>

using namespace tolvar;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Spaces are dropped first, so a frame can be written byte by byte. Each pair of digits gives one
// byte, and an empty text gives an empty frame.
Bytes hex(const char* text) {
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

// The device code comes first, then the device number: D100 goes into a frame as 64 00 00 00 A8
// 00.
constexpr DeviceAddress D100{0xA8, 100};
constexpr DeviceAddress M10{0x90, 10};
constexpr DeviceAddress D200{0xA8, 200};

// The 13 header bytes end in the length, 04 00, which counts what follows it: two bytes of end
// code and one data word, 34 12, low byte first, so 0x1234.
const char* read_d100_answer = "D4 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 34 12";
const char* write_answer = "D4 00 01 00 00 00 00 FF FF 03 00 02 00 00 00";
// The length 0B 00 is 11: the end code 56 C0, read as 0xC056, and nine bytes that repeat the
// route, command and subcommand of a word read.
const char* end_code_answer =
    "D4 00 01 00 00 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 01 04 02 00";

// Calls `decode` and returns the failure text; fails the test when it returns a value.
template <class F> QString failure_of(F&& decode) {
    try {
        decode();
    } catch (const PlcError& e) {
        return QString::fromStdString(e.what());
    }
    // Nothing was thrown. The empty text matches none of the failures the callers expect, so their
    // own check fails the test.
    return {};
}

} // namespace

class TestMcFrame : public QObject {
    Q_OBJECT
private slots:
    void requests_match_the_notes() {
        // The length 0E 00 is 14: timer 2, command 2, subcommand 2, device number 4, device code 2
        // and point count 2. Written data adds to it, so one byte of bits makes 0F and one word
        // makes 10.
        QCOMPARE(mc::encode_read_words(1, 4, D100, 1),
                 hex("54 00 01 00 00 00 00 FF FF 03 00 0E 00 04 00 01 04 02 00 64 00 00 00 A8 00 "
                     "01 00"));
        const bool one[] = {true};
        QCOMPARE(mc::encode_write_bits(1, 4, M10, one),
                 hex("54 00 01 00 00 00 00 FF FF 03 00 0F 00 04 00 01 14 03 00 0A 00 00 00 90 00 "
                     "01 00 10"));
        const std::uint16_t word[] = {512};
        QCOMPARE(mc::encode_write_words(1, 4, D200, word),
                 hex("54 00 01 00 00 00 00 FF FF 03 00 10 00 04 00 01 14 02 00 C8 00 00 00 A8 00 "
                     "01 00 00 02"));
    }

    void fields_beyond_the_notes_are_encoded() {
        // Serial and timer little-endian, all four bytes of the device number, bits packed
        // two per byte with the odd one in the high nibble.
        const bool bits[] = {true, false, false, true, true};
        // Five points take three data bytes, so the length is 14 + 3 = 17, hex 11. The unused low
        // nibble of the last byte is 0.
        const Bytes frame = mc::encode_write_bits(0xBEEF, 0x0010, {0xB0, 0x12345678}, bits);
        QCOMPARE(frame, hex("54 00 EF BE 00 00 00 FF FF 03 00 11 00 10 00 01 14 03 00 78 56 34 12 "
                            "B0 00 05 00 10 01 10"));
    }

    void answers_decode_to_values() {
        QCOMPARE(mc::decode_read_words(hex(read_d100_answer), 1, 1),
                 std::vector<std::uint16_t>{0x1234});
        // There is no value to compare: the check is that nothing is thrown.
        mc::decode_write(hex(write_answer), 1);
        // Words above 32767 are ordinary values: the wire word is unsigned.
        QCOMPARE(
            mc::decode_read_words(hex("D4 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 FF FF"), 1, 1),
            std::vector<std::uint16_t>{0xFFFF});
    }

    void malformed_answers_fail_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("points"); // 0: the answer to a write
        QTest::addColumn<QString>("failure");
        auto row = [](const char* name, const char* bytes, int points, const char* failure) {
            QTest::newRow(name) << QByteArray(bytes) << points << QString(failure);
        };
        row("end code", end_code_answer, 1, "PLC end code 0xC056");
        row("end code to a write", "D4 00 01 00 00 00 00 FF FF 03 00 02 00 59 C0", 0,
            "PLC end code 0xC059");
        row("request subheader", "54 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 34 12", 1,
            "subheader");
        row("3E subheader", "D0 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 34 12", 1, "subheader");
        row("wrong serial", "D4 00 02 00 00 00 00 FF FF 03 00 04 00 00 00 34 12", 1, "serial");
        row("wrong network", "D4 00 01 00 00 00 01 FF FF 03 00 04 00 00 00 34 12", 1, "route");
        row("wrong PC", "D4 00 01 00 00 00 00 01 FF 03 00 04 00 00 00 34 12", 1, "route");
        row("wrong module", "D4 00 01 00 00 00 00 FF FE 03 00 04 00 00 00 34 12", 1, "route");
        row("wrong station", "D4 00 01 00 00 00 00 FF FF 03 01 04 00 00 00 34 12", 1, "route");
        row("length longer than bytes", "D4 00 01 00 00 00 00 FF FF 03 00 06 00 00 00 34 12", 1,
            "length");
        row("length shorter than bytes", "D4 00 01 00 00 00 00 FF FF 03 00 03 00 00 00 34 12", 1,
            "length");
        // The length agrees with the single byte that follows, but an end code takes two.
        row("no room for end code", "D4 00 01 00 00 00 00 FF FF 03 00 01 00 00", 1, "length");
        row("truncated header", "D4 00 01 00 00 00 00 FF FF 03", 1, "header");
        row("empty", "", 1, "header");
        // Header and length agree here; only the number of points asked for shows that a word is
        // absent.
        row("too few words", "D4 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 34 12", 2, "data bytes");
        // Length 5 leaves three data bytes after the end code, where one word takes two.
        row("odd data", "D4 00 01 00 00 00 00 FF FF 03 00 05 00 00 00 34 12 00", 1, "data bytes");
        row("write answer with data", "D4 00 01 00 00 00 00 FF FF 03 00 04 00 00 00 34 12", 0,
            "unexpected data");
    }
    void malformed_answers_fail() {
        QFETCH(QByteArray, answer);
        QFETCH(int, points);
        QFETCH(QString, failure);
        const Bytes bytes = hex(answer.constData());
        const QString text = failure_of([&] {
            if (points == 0)
                mc::decode_write(bytes, 1);
            else
                mc::decode_read_words(bytes, 1, static_cast<std::uint16_t>(points));
        });
        QVERIFY2(text.contains(failure), qPrintable("failure text: \"" + text + "\""));
    }

    // Bit-unit reads: two points a byte, the first in the high nibble, as bit writes.
    void bit_reads() {
        QCOMPARE(mc::encode_read_bits(1, 4, M10, 3),
                 hex("54 00 01 00 00 00 00 FF FF 03 00 0E 00 04 00 01 04 03 00 0A 00 00 00 90 00 "
                     "03 00"));
        // The body starts at the end code, 00 00. The data 10 10 holds the nibbles 1, 0, 1, 0, and
        // the fourth is padding when three points are read.
        const Bytes body = hex("00 00 10 10");
        QCOMPARE(mc::read_bits_from_body(body, 3), (std::vector<bool>{true, false, true}));
        // Five points round up to three bytes, and the body carries two.
        QCOMPARE(failure_of([&] { mc::read_bits_from_body(body, 5); }),
                 QString("answer carries 2 data bytes, expected 3"));
        QCOMPARE(failure_of([&] { mc::read_bits_from_body(hex("00 00 20"), 1); }),
                 QString("answer carries bit value 2, not 0 or 1"));
    }

    void header_check_returns_the_announced_length() {
        const Bytes answer = hex(end_code_answer);
        // The header check passes although the answer reports an error: it gives the number of
        // bytes still to read, and the end code is raised only when the body is decoded.
        QCOMPARE(mc::check_answer_header(std::span(answer).first(mc::header_size), 1), 11u);
        QCOMPARE(failure_of([&] { mc::answer_data(std::span(answer).subspan(mc::header_size)); }),
                 QString("PLC end code 0xC056"));
    }
};

QTEST_APPLESS_MAIN(TestMcFrame)
#include "test_mc_frame.moc"
