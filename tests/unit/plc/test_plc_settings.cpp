// What plc.ini's settings say about each other: every role on a device of its own, the
// PLC's address one that can be, and the end codes the station meets told in plain words.
#include "plc/device_name.h"
#include "plc/end_codes.h"
#include "plc/plc_settings.h"
#include "plc/status_snapshot.h"

#include <QTest>

using namespace tolvar;

namespace {

// The demo machine's settings: every role on a device of its own.
PlcConfig demo_settings() {
    // The rows of roles_data() rely on these numbers: a row that moves one role to M101 or D100
    // clashes with exactly the role placed there here.
    PlcConfig config{{"ip_address", "127.0.0.1"},
                     {"port", "5000"},
                     {"manual_mode", "M100"},
                     {"call_btn", "M101"},
                     {"rst_btn", "M102"},
                     {"servo_on", "M103"},
                     {"sw", "M104"},
                     {"program_data", "D100"}};
    // The order fixes the devices: started is D101, ready D102, running D103, ok D104, ng D105 and
    // total_cp D106. Reordering the list changes which roles the expected texts must name.
    const QStringList words{"started", "ready", "running", "ok", "ng", "total_cp"};
    for (int i = 0; i < words.size(); ++i)
        config.insert(words[i], QString("D%1").arg(101 + i));
    // The checkpoints start at D110, clear of total_cp at D106, so p5 is D114. The count comes
    // from StatusSnapshot, so the settings stay complete when it changes.
    for (int i = 1; i <= StatusSnapshot::checkpoints; ++i)
        config.insert(QString("p%1").arg(i), QString("D%1").arg(109 + i));
    return config;
}

} // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once for
// each row, so the column names and types in both must agree.
class TestPlcSettings : public QObject {
    Q_OBJECT

private slots:
    void addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("fault"); // empty: an address that can be one
        QTest::newRow("IPv4") << "192.168.3.39"
                              << "";
        QTest::newRow("IPv4 edges") << "0.0.0.255"
                                    << "";
        QTest::newRow("IPv6") << "fd00::39"
                              << "";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "";
        QTest::newRow("host name") << "press-line-plc.example"
                                   << "";
        QTest::newRow("single label") << "plc1"
                                      << "";
        QTest::newRow("beyond 255") << "192.168.3.300"
                                    << "is not an IPv4 address";
        QTest::newRow("three numbers") << "192.168.3"
                                       << "is not an IPv4 address";
        QTest::newRow("five numbers") << "192.168.3.39.1"
                                      << "is not an IPv4 address";
        // 010 is 8 to a resolver that reads octal: never guessed.
        QTest::newRow("leading zero") << "192.168.010.1"
                                      << "without leading zeros";
        QTest::newRow("one decimal number") << "3232236327"
                                            << "is not an IPv4 address";
        QTest::newRow("empty number") << "192..3.39"
                                      << "is not an IPv4 address";
        QTest::newRow("IPv6 in brackets") << "[fd00::39]"
                                          << "without brackets";
        QTest::newRow("IPv6 with a port") << "[fd00::39]:5000"
                                          << "without brackets";
        // The double colon stands for a run of zero groups and may appear only once, or the length
        // of each run would be open.
        QTest::newRow("not IPv6") << "fd00::39::1"
                                  << "is not an IPv6 address";
        QTest::newRow("a space") << "plc 1"
                                 << "neither an IP address nor a host name";
        QTest::newRow("an underscore") << "plc_1"
                                       << "neither an IP address nor a host name";
        // The text expected is the IPv6 one, not the host name one that the space and the
        // underscore get.
        QTest::newRow("a URL") << "http://plc"
                               << "is not an IPv6 address";
    }
    void addresses() {
        QFETCH(QString, address);
        QFETCH(QString, fault);
        const QString found = address_fault(address);
        // A fault must also quote the address, so that the reader sees which text was refused.
        if (fault.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(fault) && found.contains(address), qPrintable(found));
    }

    // Each row moves one role of demo_settings() to another device. Faults and warnings are
    // separate: a warning leaves writing on, while a fault stops it only when it concerns a bit
    // the station writes.
    void roles_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("fault");   // settings_faults(), empty: none
        QTest::addColumn<QString>("warning"); // settings_warnings(), empty: none
        QTest::addColumn<bool>("writes");     // whether the station still writes
        // M104 is already the device of sw, so this row checks the demo settings unchanged.
        QTest::newRow("sound") << "sw"
                               << "M104"
                               << ""
                               << "" << true;
        QTest::newRow("start switch on the call button")
            << "sw"
            << "M101"
            << "PLC settings \"call_btn\" = M101 and \"sw\" = M101 name one device: each bit the "
               "station writes needs a device of its own"
            << "" << false;
        // Neither letter case nor leading zeros make another device, but the message keeps each
        // name as it was typed, so it can be found in the settings.
        QTest::newRow("one device, two spellings")
            << "servo_on"
            << "m00101"
            << "\"call_btn\" = M101 and \"servo_on\" = m00101"
            << "" << false;
        QTest::newRow("reset button on manual mode")
            << "rst_btn"
            << "M100"
            << "\"manual_mode\" = M100 and \"rst_btn\" = M100"
            << "" << false;
        // One of the two roles is only read, yet writing is refused, since the write would change
        // the word.
        QTest::newRow("a status word on a bit the station writes")
            << "ready"
            << "M104"
            << "\"sw\" = M104 and \"ready\" = M104 name one device: the station would write a "
               "bit of a status word it reads"
            << "" << false;
        // The wrong kind of device is a fault, but no bit the station writes is involved, so
        // writing goes on.
        QTest::newRow("a status word on a bit device") << "p5"
                                                       << "M114"
                                                       << "\"p5\" names bit device \"M114\""
                                                       << "" << true;
        // Both roles are only read, so sharing D104 can mislead the screen but not the machine: a
        // warning, not a fault.
        QTest::newRow("two status words on one device")
            << "p5"
            << "D104"
            << ""
            << "PLC settings \"ok\" = D104 and \"p5\" = D104 name one device: the screen shows "
               "one value for both"
            << true;
        QTest::newRow("the program word as a status word")
            << "total_cp"
            << "D100"
            << ""
            << "\"program_data\" = D100 and \"total_cp\" = D100" << true;
        QTest::newRow("a bit on a word device") << "call_btn"
                                                << "W1F"
                                                << "\"call_btn\" names word device \"W1F\""
                                                << "" << false;
        // Hexadecimal X: XA0 is X160, not X0A0's neighbour.
        QTest::newRow("X in hexadecimal") << "sw"
                                          << "X0A0"
                                          << ""
                                          << "" << true;
    }
    void roles() {
        QFETCH(QString, key);
        QFETCH(QString, device);
        QFETCH(QString, fault);
        QFETCH(QString, warning);
        QFETCH(bool, writes);
        PlcConfig config = demo_settings();
        config.insert(key, device);
        // This row needs a second change, since a clash between two spellings takes two roles.
        if (key == "sw" && device == "X0A0")
            config.insert("p1", "XA0"); // the same device in another spelling: a clash
        const QStringList faults = settings_faults(config);
        const QStringList warnings = settings_warnings(config);
        // The added p1 brings faults of its own, so this row is checked here and returns before
        // its fault, warning and writes columns are compared.
        if (device == "X0A0") {
            QCOMPARE(faults.size(), 2); // p1 on a bit device, and p1 on sw's bit
            QVERIFY(faults.last().contains("\"sw\" = X0A0 and \"p1\" = XA0 name one device"));
            return;
        }
        // Every text contains the empty one, so this line proves nothing for a row without a
        // fault; the isEmpty() comparison below covers that case. The warnings are checked in the
        // same two steps.
        QCOMPARE(faults.join('\n').contains(fault), true);
        QCOMPARE(faults.isEmpty(), fault.isEmpty());
        QVERIFY2(warnings.join('\n').contains(warning), qPrintable(warnings.join('\n')));
        QCOMPARE(warnings.isEmpty(), warning.isEmpty());
        // An empty refusal means the station may write.
        QCOMPARE(write_refusal(config).isEmpty(), writes);
    }

    void end_codes_in_plain_words_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // This row and the unknown code spell out the start of the message, with the device name;
        // the two between them check only the part that tells the codes apart.
        QTest::newRow("online change")
            << 0x0055
            << "PLC end code 0x0055 for M104: the CPU is in RUN and this port does not allow "
               "writing during RUN (online change)";
        QTest::newRow("ASCII port") << 0xC050 << "the port is set to ASCII code";
        QTest::newRow("remote password") << 0xC201 << "locked with a remote password";
        QTest::newRow("unknown") << 0xC0FF
                                 << "PLC end code 0xC0FF for M104: a code the station does not "
                                    "know; look it up in the CPU's MC protocol (SLMP) error codes";
    }
    void end_codes_in_plain_words() {
        // The column is an int, and QFETCH needs the same type; the cast to 16 bits comes at the
        // call.
        QFETCH(int, code);
        QFETCH(QString, text);
        const QString said = end_code_failure(std::uint16_t(code), "M104");
        QVERIFY2(said.contains(text), qPrintable(said));
        QVERIFY(said.startsWith(QString("PLC end code %1").arg(end_code_hex(std::uint16_t(code)))));
    }

    // The table is ordered, each code once, each with its meaning and what to do.
    void end_code_table_is_complete() {
        // Starting below zero lets the first entry have any code, even 0. The strict comparison
        // then fails on a repeated code as well as on one out of order.
        int last = -1;
        for (const EndCodeMeaning& m : known_end_codes()) {
            QVERIFY(int(m.code) > last);
            last = m.code;
            // Each dereference reads the first character, so an empty text fails.
            QVERIFY(*m.meaning && *m.what_to_do);
        }
    }

    void device_text_names_the_device() {
        // Parsing and printing give one spelling for a device: capitals, no leading zeros, and
        // hexadecimal digits kept where the device counts in them, as in XA0 and SB1F.
        QCOMPARE(device_text(parse_device_name("xa0")), QString("XA0"));
        QCOMPARE(device_text(parse_device_name("M0100")), QString("M100"));
        QCOMPARE(device_text(parse_device_name("ZR100")), QString("ZR100"));
        QCOMPARE(device_text(parse_device_name("SB1F")), QString("SB1F"));
    }
};

QTEST_GUILESS_MAIN(TestPlcSettings)
#include "test_plc_settings.moc"
