// The station's reads, writes, start pulse and preparation against the simulated PLC.
#include "plc/device_operations.h"
#include "plc/status_snapshot.h"
#include "plc_test_support.h"
#include "shell/diagnostics.h"

#include <QTest>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// In these tests the prefix goes with failures thrown as "connect error". Failures that carry
// their own text, such as a bad port in plc_read, log nothing.
const QString failure_prefix = QStringLiteral("Lỗi khi giao tiếp với PLC: ");

// The list follows status_snapshot_keys(), so index i here is the device of key i. A key absent
// from the config would give an empty string in its place and keep the other positions.
QStringList snapshot_devices(const PlcConfig& config) {
    QStringList devices;
    for (const QString& key : status_snapshot_keys())
        devices << config.value(key);
    return devices;
}

// The port differs from run to run, so the line is built from the running simulator. It fits only
// while the config still holds the simulator's own port.
QString connected_line(const SimulatedPlc& plc) {
    return QString("Kết nối thành công với PLC tại 127.0.0.1:%1!").arg(plc.sim.port());
}

} // namespace

class TestOperations : public QObject {
    Q_OBJECT
private slots:
    void snapshot_keys_are_in_poll_order() {
        const QStringList& keys = status_snapshot_keys();
        // 27 is the seven named keys plus p1 to p20. Callers match values to keys by position, so
        // a changed order would assign values to the wrong keys.
        QCOMPARE(keys.size(), 27);
        QCOMPARE(keys.mid(0, 8), (QStringList{"program_data", "started", "ready", "running", "ok",
                                              "ng", "total_cp", "p1"}));
        QCOMPARE(keys.last(), QString("p20"));
    }

    void status_poll_reads_each_device_once_in_order() {
        SimulatedPlc plc;
        const QStringList devices = snapshot_devices(plc.config);
        std::vector<int> expected;
        for (int i = 0; i < devices.size(); ++i) {
            // The values are 1000, 1001, 1002, 65535, 1004 and so on up to 1026. All differ, so
            // two swapped devices would show, and 65535 would come back as -1 if the word were
            // read as signed.
            expected.push_back(i == 3 ? 65535 : 1000 + i); // a word above 32767 stays unsigned
            plc.sim.set_device(devices[i], expected.back());
        }
        QCOMPARE(plc_read(plc.config, devices), expected);
        const auto log = plc.sim.log();
        // One request per device, not a block read: 27 devices give 27 log entries of one point
        // each, all on the same connection.
        QCOMPARE(log.size(), std::size_t{27});
        for (std::size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(log[i].connection, 1);
            // In SLMP, command 0x0401 reads devices, and this subcommand asks for word units.
            QCOMPARE(log[i].command, std::uint16_t{0x0401});
            QCOMPARE(log[i].subcommand, std::uint16_t{0x0002});
            QCOMPARE(log[i].points, 1u);
            QCOMPARE(log[i].device, devices[int(i)]);
        }
    }

    void a_write_sets_one_bit() {
        SimulatedPlc plc;
        plc_write(plc.config, "M5", 1);
        QCOMPARE(write_summary(plc.writes()), QStringList{"M5=1"});
        QCOMPARE(plc.writes()[0].subcommand, std::uint16_t{0x0003});
        QCOMPARE(plc.sim.device("M5"), 1);
        // 2 is not a bit value and D5 is not a bit device. Both calls fail with the same text as a
        // communication error.
        QCOMPARE(failure_text([&] { plc_write(plc.config, "M5", 2); }), QString("connect error"));
        QCOMPARE(failure_text([&] { plc_write(plc.config, "D5", 1); }), QString("connect error"));
        // The log would hold a request even if the PLC had refused it, so the unchanged list shows
        // that neither bad write was sent.
        QCOMPARE(write_summary(plc.writes()), QStringList{"M5=1"});
    }

    void run_job_pulses_the_start_switch_on_two_connections() {
        SimulatedPlc plc;
        run_job(plc.config);
        const auto writes = plc.writes();
        QCOMPARE(write_summary(writes), (QStringList{"M104=1", "M104=0"}));
        // Press and release each open a connection of their own. The simulator takes one client at
        // a time, so the first must be closed before the second is accepted.
        QCOMPARE(writes[0].connection, 1);
        QCOMPARE(writes[1].connection, 2);
        const double gap = seconds_between(writes[0], writes[1]);
        // The switch stays pressed for about a second. The window has the usual 10 ms below and
        // 150 ms above.
        QVERIFY2(gap >= 0.99 && gap <= 1.15, qPrintable(QString::number(gap)));
    }

    void run_job_without_a_start_switch_sends_nothing() {
        SimulatedPlc plc;
        plc.config.remove("sw");
        DiagnosticCapture diagnostics;
        // A missing "sw" is thrown with its own text naming the key, not as "connect error", and
        // leaves the log empty.
        QVERIFY(failure_text([&] { run_job(plc.config); }).contains("sw"));
        QVERIFY(diagnostics.lines().isEmpty());
        QCOMPARE(plc.sim.connections_accepted(), 0);
    }

    void run_job_does_not_release_after_a_failed_press() {
        SimulatedPlc plc;
        plc.config["port"] = QString::number(unused_port());
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { run_job(plc.config); }), QString("connect error"));
        // Each failed attempt to reach the PLC would log a line, so a release tried after the
        // failed press would make this 2.
        QCOMPARE(diagnostics.lines().size(), 1); // one attempt, no release
    }

    void address_and_port_failures_are_their_own_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // empty: the key is removed
        QTest::newRow("no address") << "ip_address"
                                    << "";
        QTest::newRow("no port") << "port"
                                 << "";
        QTest::newRow("port not a number") << "port"
                                           << "plc";
        // "502.5" begins like a valid port, so this row fails if the text is cut at the first
        // character that is not a digit.
        QTest::newRow("port with a fraction") << "port"
                                              << "502.5";
        // Port numbers are 16 bits wide, so 65535 is the highest. Cut down to 16 bits, 70000 would
        // turn into 4464 and pass as a port.
        QTest::newRow("port out of range") << "port"
                                           << "70000";
    }
    void address_and_port_failures_are_their_own() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        SimulatedPlc plc;
        // An empty value stands for a removed key, so no row tests a key that is present but
        // blank.
        if (value.isEmpty())
            plc.config.remove(key);
        else
            plc.config[key] = value;
        DiagnosticCapture diagnostics;
        const QString failure = failure_text([&] { plc_read(plc.config, {"D100"}); });
        // The device D100 is valid, so the key under test is the only cause. The exception names
        // it directly, unlike the read failures below, which throw "connect error" and log the
        // cause.
        QVERIFY2(failure.contains(key), qPrintable(failure));
        QVERIFY(diagnostics.lines().isEmpty());
        QCOMPARE(plc.sim.connections_accepted(), 0);
    }

    void read_failures_are_reported_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("close_mid_frame");
        QTest::addColumn<QString>("cause");
        // The three rows fail at different stages: this name cannot be parsed, D70000 is answered
        // with an end code, and for D100 the connection breaks during the reply.
        QTest::newRow("bad name") << "D-1" << false << "invalid device number in \"D-1\"";
        // An end code comes with the device asked and its meaning.
        QTest::newRow("out of range")
            << "D70000" << false
            << "PLC end code 0x4031 for D70000: the device lies outside the range allotted in the "
               "CPU's device parameters (name a device inside the range, or allot more points to "
               "the device in the CPU's parameters)";
        QTest::newRow("lost connection") << "D100" << true << "connection closed by the PLC";
    }
    void read_failures_are_reported() {
        QFETCH(QString, device);
        QFETCH(bool, close_mid_frame);
        QFETCH(QString, cause);
        SimulatedPlc plc;
        // The first two rows pass false here, so only the last one has a fault injected.
        plc.sim.set_faults({.close_mid_frame = close_mid_frame});
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] {
                     // D101 is valid and comes first, yet the read fails as a whole: the caller
                     // gets an exception and no partial values.
                     plc_read(plc.config, {"D101", device});
                 }),
                 QString("connect error"));
        // Exactly one line, even for D70000, where the PLC was reached and answered: unlike
        // calling_program, plc_read does not log the connection.
        QCOMPARE(diagnostics.lines(), QStringList{failure_prefix + cause});
    }

    void prepare_enables_the_machine() {
        SimulatedPlc plc;
        QTemporaryDir dir;
        DiagnosticCapture diagnostics;
        prepare(write_plc_ini(dir, plc.config));
        // The writes are those of an enable-only program call, but the log stops after the
        // connection line, with no line for M100 or M103.
        QCOMPARE(diagnostics.lines(), (QStringList{"plc config exist", connected_line(plc)}));
        const auto writes = plc.writes();
        QCOMPARE(write_summary(writes), (QStringList{"M100=1", "M103=1", "M103=0"}));
        QCOMPARE(plc.sim.connections_accepted(), 1);
        const double pulse = seconds_between(writes[1], writes[2]);
        // Only the lower bound of this wait is checked. A slow run may stretch it without failing
        // the test.
        QVERIFY(seconds_between(writes[0], writes[1]) >= 0.99);
        QVERIFY2(pulse >= 0.04 && pulse <= 0.2, qPrintable(QString::number(pulse)));
    }

    void prepare_without_settings_fails_data() {
        QTest::addColumn<QByteArray>("contents"); // empty: no file at all
        QTest::addColumn<QStringList>("lines");
        const QString no_address = failure_prefix + "missing PLC setting \"ip_address\"";
        // A missing file and a file without a [plc] section end alike: the settings count as
        // absent, and the first one reported missing is "ip_address".
        QTest::newRow("no file") << QByteArray() << QStringList{"no plc setting", no_address};
        // The address is present but in another section, so it must not be picked up.
        QTest::newRow("no plc section") << QByteArray("[other]\nip_address = 127.0.0.1\n")
                                        << QStringList{"no plc setting", no_address};
        // Every other setting a program call needs is given, so the section is accepted and
        // "rst_btn" alone is missing. The expected cause is that setting, not a failed connection
        // to port 1.
        QTest::newRow("without rst_btn")
            << QByteArray("[plc]\nip_address = 127.0.0.1\nport = 1\n"
                          "manual_mode = M100\nprogram_data = D100\n"
                          "call_btn = M101\nservo_on = M103\n")
            << QStringList{"plc config exist", failure_prefix + "missing PLC setting \"rst_btn\""};
    }
    void prepare_without_settings_fails() {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("plc.ini");
        if (!contents.isEmpty()) {
            // The block limits the file's lifetime: its destructor flushes and closes it before
            // prepare() reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { prepare(path); }), QString("connect error"));
        QCOMPARE(diagnostics.lines(), lines);
    }

    void an_unparseable_plc_ini_is_reported_not_fatal() {
        QTemporaryDir dir;
        const QString path = dir.filePath("plc.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ip_address = 127.0.0.1\n"); // a key outside any section
        // The QFile lives until the end of the test, so it is closed by hand. Otherwise the text
        // could still sit in its buffer when the settings are read.
        file.close();
        DiagnosticCapture diagnostics;
        // A file that cannot be parsed gives an empty optional and one log line, not an exception.
        // The line's wording is left open.
        QVERIFY(!read_plc_settings(path));
        QCOMPARE(diagnostics.lines().size(), 1);
        QVERIFY(!diagnostics.lines()[0].isEmpty());
    }

    void a_bit_setting_naming_a_word_device_is_refused_before_any_write_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("device");
        // The rows cover the five settings the station writes as bits, each on a different kind of
        // word device.
        QTest::newRow("manual mode on a data register") << "manual_mode"
                                                        << "D10";
        QTest::newRow("call button on a link register") << "call_btn"
                                                        << "W1F";
        QTest::newRow("reset button on a file register") << "rst_btn"
                                                         << "ZR5";
        QTest::newRow("servo-on on a special register") << "servo_on"
                                                        << "SD20";
        QTest::newRow("start switch on a file register") << "sw"
                                                         << "R3";
    }
    void a_bit_setting_naming_a_word_device_is_refused_before_any_write() {
        QFETCH(QString, key);
        QFETCH(QString, device);
        SimulatedPlc plc;
        plc.config[key] = device;
        QTemporaryDir dir;
        const QString path = write_plc_ini(dir, plc.config);
        const QString fault = QString("PLC setting \"%1\" names word device \"%2\", but the "
                                      "station writes it as a bit; the PLC refuses bit writes to "
                                      "word devices")
                                  .arg(key, device);
        DiagnosticCapture diagnostics;
        const std::optional<PlcConfig> read = read_plc_settings(path);
        // A fault in the roles is logged but the settings are still returned, because the status
        // poll must go on working with them.
        QVERIFY(read);
        QCOMPARE(diagnostics.lines(), QStringList{fault});
        // Only run_job writes "sw". It throws the fault text itself, while calling_program throws
        // "connect error" and logs the fault behind the prefix.
        if (key == "sw") {
            QCOMPARE(failure_text([&] { run_job(*read); }), fault);
        } else {
            QCOMPARE(failure_text([&] { calling_program(*read, 7); }), QString("connect error"));
            // Enable-only mode writes just the manual-mode and servo-on bits, yet it is refused
            // for a bad "call_btn" or "rst_btn" as well: the check covers the whole setup, not the
            // bits about to be written.
            QCOMPARE(failure_text([&] { calling_program(*read, 7, true); }),
                     QString("connect error"));
            QCOMPARE(diagnostics.lines().last(), failure_prefix + fault);
        }
        // This has to come before the plc_read below, which does open a connection.
        QCOMPARE(plc.sim.connections_accepted(), 0);
        // Reading the status words is no write: it still works.
        plc.sim.set_device("D103", 2);
        QCOMPARE(plc_read(*read, {"D103"}), std::vector<int>{2});
    }

    // A start pulse on the call button, a call pulse on a status word: a setup whose roles
    // share a device is refused before anything is sent, by every command, as a bit on a
    // word device is. The poll, which only reads, goes on.
    void bits_sharing_a_device_are_refused_before_any_write_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("fault");
        QTest::newRow("start switch on the call button")
            << "sw"
            << "M101"
            << "PLC settings \"call_btn\" = M101 and \"sw\" = M101 name one device: each bit "
               "the station writes needs a device of its own";
        // D104 is also the device of a status word, but the expected text is the word-device
        // fault, not the one about two settings sharing a device.
        QTest::newRow("call button on the ok word")
            << "call_btn"
            << "D104"
            << "PLC setting \"call_btn\" names word device \"D104\"";
        // Here only one of the two settings is written. The clash still counts, since servo-on
        // would change a bit inside the word read as "p3".
        QTest::newRow("a status word on the servo-on bit")
            << "p3"
            << "M103"
            << "PLC settings \"servo_on\" = M103 and \"p3\" = M103 name one device: the station "
               "would write a bit of a status word it reads";
    }
    void bits_sharing_a_device_are_refused_before_any_write() {
        QFETCH(QString, key);
        QFETCH(QString, device);
        QFETCH(QString, fault);
        SimulatedPlc plc;
        plc.config[key] = device;
        QTemporaryDir dir;
        const QString path = write_plc_ini(dir, plc.config);
        DiagnosticCapture diagnostics;
        const std::optional<PlcConfig> read = read_plc_settings(path);
        QVERIFY(read);
        // The fault column may hold just the beginning of the message, and the log may hold other
        // lines, so the text is searched for in the joined log.
        QVERIFY2(diagnostics.lines().join('\n').contains(fault),
                 qPrintable(diagnostics.lines().join('\n')));
        // run_job is refused in every row, even where the clash does not involve "sw", as with
        // "p3" on the servo-on bit.
        QVERIFY(failure_text([&] { run_job(*read); }).startsWith(fault));
        QCOMPARE(failure_text([&] { calling_program(*read, 7); }), QString("connect error"));
        // The last line belongs to the calling_program call just above. prepare() logs lines of
        // its own, so this check must come before it.
        QVERIFY(diagnostics.lines().last().startsWith(failure_prefix + fault));
        // prepare() takes the path and reads the file itself, so the refusal is shown to hold
        // without the settings read earlier.
        QCOMPARE(failure_text([&] { prepare(path); }), QString("connect error"));
        QCOMPARE(plc.sim.connections_accepted(), 0);
        plc.sim.set_device("D103", 2);
        QCOMPARE(plc_read(*read, {"D103"}), std::vector<int>{2});
    }

    void settings_without_rst_btn_still_read_and_start() {
        SimulatedPlc plc;
        // Without "rst_btn" both program calls and prepare() are refused, while polling and
        // run_job, which do not need it, keep working.
        plc.config.remove("rst_btn");
        QTemporaryDir dir;
        const QString path = write_plc_ini(dir, plc.config);
        const std::optional<PlcConfig> read = read_plc_settings(path);
        QVERIFY(read);
        // The settings survive the trip through the file unchanged: the spaces around "=" are
        // dropped and the missing key is neither added nor given a default.
        QCOMPARE(*read, plc.config);
        QCOMPARE(failure_text([&] { calling_program(*read, 7); }), QString("connect error"));
        QCOMPARE(failure_text([&] { prepare(path); }), QString("connect error"));
        QCOMPARE(plc.sim.connections_accepted(), 0);
        plc.sim.set_device("D103", 2);
        QCOMPARE(plc_read(*read, {"D103"}), std::vector<int>{2});
        run_job(*read);
        // The log covers the whole test, so a write from the refused calls would appear here ahead
        // of the start pulse.
        QCOMPARE(write_summary(plc.writes()), (QStringList{"M104=1", "M104=0"}));
    }
};

// The guiless main gives the tests a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestOperations)
#include "test_operations.moc"
