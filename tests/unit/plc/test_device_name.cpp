// Device names as plc.ini writes them, and names that must be refused.
#include "plc/device_name.h"
#include "plc/plc_error.h"

#include <QTest>

using namespace tolvar;

// Checks parse_device_name in both directions: names that must split into a device code and a
// number, and names that must raise PlcError. The prefix sets the number's base, so the same
// digits can give different values: B100 is 256 while D100 is 100. Each data method fills the
// table for the test method of the same name.
class TestDeviceName : public QObject {
    Q_OBJECT
private slots:
    void parses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<qlonglong>("number");
        auto row = [](const char* name, int code, qlonglong number) {
            QTest::newRow(name) << QString(name) << code << number;
        };
        // Hexadecimal numbers.
        row("X10", 0x9C, 0x10);
        row("XA0", 0x9C, 0xA0);
        row("Y1F", 0x9D, 0x1F);
        row("B100", 0xA0, 0x100);
        row("W1FF", 0xB4, 0x1FF);
        row("SB1F", 0xA1, 0x1F);
        row("SW10", 0xB5, 0x10);
        // D is a device too, so the longer prefix DX has to be recognised before the rest is read
        // as a number.
        row("DX1A", 0xA2, 0x1A);
        row("DY20", 0xA3, 0x20);
        // Decimal numbers, ZR included.
        row("D100", 0xA8, 100);
        row("M10", 0x90, 10);
        row("ZR100", 0xB0, 100);
        row("R32767", 0xAF, 32767);
        row("SM400", 0x91, 400);
        row("SD0", 0xA9, 0);
        row("L7", 0x92, 7);
        row("F9", 0x93, 9);
        row("V3", 0x94, 3);
        row("TS1", 0xC1, 1);
        row("TC2", 0xC0, 2);
        row("TN3", 0xC2, 3);
        row("STS5", 0xC7, 5);
        row("STC6", 0xC6, 6);
        row("STN7", 0xC8, 7);
        row("CS1", 0xC4, 1);
        row("CC2", 0xC3, 2);
        row("CN3", 0xC5, 3);
        row("Z5", 0xCC, 5);
        row("LTN4", 0x52, 4);
        row("LCN8", 0x56, 8);
        row("LZ1", 0x62, 1);
        row("RD12", 0x2C, 12);
        // Lower case, leading zeros, the largest 4-byte number.
        row("d100", 0xA8, 100);
        row("xa0", 0x9C, 0xA0);
        row("sb1f", 0xA1, 0x1F);
        // A leading zero does not switch to octal, which would give 64.
        row("D0100", 0xA8, 100);
        // This is 2^32 - 1, too large for an int, hence the qlonglong column.
        row("ZR4294967295", 0xB0, 4294967295LL);
    }
    void parses() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(qlonglong, number);
        const DeviceAddress parsed = parse_device_name(name);
        QCOMPARE(int(parsed.code), code);
        QCOMPARE(qlonglong(parsed.number), number);
    }

    void refuses_data() {
        QTest::addColumn<QString>("name");
        // D4294967296 and X100000000 are both 2^32, one past the largest number. The long s in the
        // last two names upper-cases to a plain S, so folding case without care would turn them
        // into SD100 and SM400. Full-width digits count as digits in Unicode but are refused here.
        for (const char* name :
             {"",        " ",     "Q12",         "D",          "DX",
              "SB",      "XG1",   "D-1",         "D+1",        "D 100",
              " D100",   "D100 ", "DA0",         "ZR1F",       "M1.5",
              "0x10",    "100",   "D4294967296", "X100000000", "D99999999999999999999",
              "D１００", "T1",    "C1",          "S1",         "ſD100",
              "ſM400"})
            QTest::newRow(name[0] ? name : "empty") << QString::fromUtf8(name);
    }
    void refuses() {
        QFETCH(QString, name);
        try {
            const DeviceAddress parsed = parse_device_name(name);
            QFAIL(qPrintable(
                QString("parsed as code %1 number %2").arg(parsed.code).arg(parsed.number)));
        } catch (const PlcError& e) {
            // The message must quote the refused name; for the empty name this holds for any
            // message.
            QVERIFY(QString(e.what()).contains(name));
        }
    }
};

QTEST_APPLESS_MAIN(TestDeviceName)
#include "test_device_name.moc"
