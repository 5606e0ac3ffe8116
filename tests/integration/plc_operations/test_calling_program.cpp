// A program call as the machine sees it: which bits and words, in which order, with which
// pulse widths, on how many connections; and what the operator's log says.
#include "plc/device_operations.h"
#include "plc_test_support.h"
#include "shell/diagnostics.h"

#include <QTest>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// The cause of a failed call appears only in the log, behind this prefix. The exception itself
// says just "connect error", so the tests below check both.
const QString failure_prefix = QStringLiteral("Lỗi khi giao tiếp với PLC: ");

// Gaps between consecutive writes, each within [expected - 10 ms, expected + 150 ms].
void check_gaps(const std::vector<plcsim::LoggedRequest>& writes,
                const std::vector<double>& expected) {
    // N writes have N - 1 gaps. A mismatch returns here, before the loop could index past the end
    // of the writes.
    QCOMPARE(writes.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double gap = seconds_between(writes[i], writes[i + 1]);
        // The tolerance is absolute, not a share of the gap: an expected 0.05 s accepts 0.04 to
        // 0.20 s, and an expected 1.0 s accepts 0.99 to 1.15 s.
        QVERIFY2(
            gap >= expected[i] - 0.010 && gap <= expected[i] + 0.150,
            qPrintable(QString("gap %1 is %2 s, expected %3 s").arg(i).arg(gap).arg(expected[i])));
    }
}

// The accepted count alone would not show which connection carried a request, so every log entry,
// reads included, must also bear number 1, the first connection.
void check_one_connection(const SimulatedPlc& plc) {
    QCOMPARE(plc.sim.connections_accepted(), 1);
    for (const auto& entry : plc.sim.log())
        QCOMPARE(entry.connection, 1);
}

} // namespace

// Each test builds its own SimulatedPlc, so the port, the request log and the connection count
// start afresh and no test depends on another.
class TestCallingProgram : public QObject {
    Q_OBJECT
private slots:
    void full_call_selects_and_enables_the_program() {
        SimulatedPlc plc;
        DiagnosticCapture diagnostics;
        calling_program(plc.config, 7);

        const auto writes = plc.writes();
        // Manual mode comes first, then the number, the M101 pulse, auto mode and the M103 pulse.
        // A mismatch ends the test, so the indexes 0 to 6 used below are in range.
        QCOMPARE(write_summary(writes), (QStringList{"M100=0", "D100=7", "M101=1", "M101=0",
                                                     "M100=1", "M103=1", "M103=0"}));
        // In order: 1 s in manual mode, the call bit right after the number, a 50 ms M101 pulse, 1
        // s before auto mode, 1 s before servo-on, and a 50 ms M103 pulse.
        check_gaps(writes, {1.0, 0.0, 0.05, 1.0, 1.0, 0.05});
        check_one_connection(plc);
        QCOMPARE(writes[1].subcommand, std::uint16_t{0x0002}); // the program number is a word
        for (std::size_t i : {0, 2, 3, 4, 5, 6})
            QCOMPARE(writes[i].subcommand, std::uint16_t{0x0003});
        // Seven writes give six lines after the connection line, because the release of M103 is
        // not logged while the release of M101 is.
        QCOMPARE(diagnostics.lines(),
                 (QStringList{
                     QString("Kết nối thành công với PLC tại 127.0.0.1:%1!").arg(plc.sim.port()),
                     "Đặt M100 = 0 (Manual mode) thành công!",
                     "Ghi giá trị 7 vào D100 (Program number) thành công!",
                     "Kích hoạt bit M101 (Calling program) thành công!",
                     "Tắt bit M101 (Calling program) thành công!",
                     "Đặt M100 = 1 (Auto mode) thành công!",
                     "Đặt M103 = 1 (Servo ON) thành công!",
                 }));
        // These read the simulated machine's memory directly, so they show the effect of the
        // writes and add nothing to the request log.
        QCOMPARE(plc.sim.device("D100"), 7);
        QCOMPARE(plc.sim.device("D102"), 31); // ready
    }

    // With the third argument true, the first four writes of the full call drop out and its last
    // three remain, with the same waits between them.
    void enable_only_switches_to_auto_and_pulses_servo_on() {
        SimulatedPlc plc;
        DiagnosticCapture diagnostics;
        calling_program(plc.config, 7, true);

        const auto writes = plc.writes();
        QCOMPARE(write_summary(writes), (QStringList{"M100=1", "M103=1", "M103=0"}));
        check_gaps(writes, {1.0, 0.05});
        check_one_connection(plc);
        QCOMPARE(diagnostics.lines(),
                 (QStringList{
                     QString("Kết nối thành công với PLC tại 127.0.0.1:%1!").arg(plc.sim.port()),
                     "Đặt M100 = 1 (Auto mode) thành công!",
                     "Đặt M103 = 1 (Servo ON) thành công!",
                 }));
        QCOMPARE(plc.sim.device("D100"), 0); // the program word was left alone
    }

    void incomplete_settings_fail_before_connecting_data() {
        QTest::addColumn<QString>("missing");
        // One row per setting, named after its key so that a failing row identifies it. "sw" is
        // not among them; run_job has its own test for that.
        for (const char* key : {"ip_address", "port", "manual_mode", "program_data", "call_btn",
                                "rst_btn", "servo_on"})
            QTest::newRow(key) << QString(key);
    }
    void incomplete_settings_fail_before_connecting() {
        QFETCH(QString, missing);
        SimulatedPlc plc;
        plc.config.remove(missing);
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { calling_program(plc.config, 7); }), QString("connect error"));
        // A single line means the connection line is missing too: the settings are checked before
        // the PLC is contacted.
        QCOMPARE(diagnostics.lines().size(), 1);
        QVERIFY(diagnostics.lines()[0].startsWith(failure_prefix));
        QVERIFY(diagnostics.lines()[0].contains(missing));
        QCOMPARE(plc.sim.connections_accepted(), 0);
    }

    void a_bad_device_name_fails_before_connecting() {
        SimulatedPlc plc;
        // Here the setting is present but its value does not parse as a device, so the logged
        // cause quotes the value and not the key.
        plc.config["call_btn"] = "Q12";
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { calling_program(plc.config, 7); }), QString("connect error"));
        QCOMPARE(diagnostics.lines(), QStringList{failure_prefix + "unknown device \"Q12\""});
        QCOMPARE(plc.sim.connections_accepted(), 0);
    }

    void an_unreachable_plc_gets_nothing() {
        SimulatedPlc plc;
        // Only the configured port changes. The simulator still listens on its own port, which is
        // why its log can be checked at the end.
        plc.config["port"] = QString::number(unused_port());
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { calling_program(plc.config, 7); }), QString("connect error"));
        QCOMPARE(diagnostics.lines().size(), 1);
        QVERIFY2(diagnostics.lines()[0].startsWith(failure_prefix + "cannot connect"),
                 qPrintable(diagnostics.lines()[0]));
        QVERIFY(plc.sim.log().empty());
    }

    void a_refused_write_stops_the_call_where_it_is() {
        SimulatedPlc plc;
        // The simulator now answers with this end code, so the connection succeeds and the first
        // write, M100, is the one refused.
        plc.sim.set_faults({.end_code = 0xC061});
        DiagnosticCapture diagnostics;
        QCOMPARE(failure_text([&] { calling_program(plc.config, 7); }), QString("connect error"));
        // A refused request is still logged, so a retry or a later write would raise this count
        // above 1.
        QCOMPARE(plc.sim.log().size(), std::size_t{1}); // nothing retried, nothing after it
        QCOMPARE(diagnostics.lines(),
                 (QStringList{
                     QString("Kết nối thành công với PLC tại 127.0.0.1:%1!").arg(plc.sim.port()),
                     failure_prefix + "PLC end code 0xC061 for M100: the request's length does "
                                      "not match its content (report this to the station's "
                                      "developers)",
                 }));
    }
};

// Builds a main with a QCoreApplication and no GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCallingProgram)
#include "test_calling_program.moc"
