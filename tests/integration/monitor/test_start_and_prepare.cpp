// The start request and the prepare command against a simulated PLC that serves one client.
#include "monitor_fixture.h"

using namespace tolvar;
using namespace tolvar::testing;

// The tests give the station a command and then judge it from two sides: what the operator sees
// (popup, message line, run button, run state) and what the simulated PLC logged (writes as
// "device=value", connections accepted or refused). A command returns before its traffic is
// finished, so expected results are awaited with the QTRY macros, while a result that must not
// come gets a fixed wait before the check. M104 is the device behind the "sw" setting, and a start
// is one pulse on it, 1 and then 0.
class TestStartAndPrepare : public QObject {
    Q_OBJECT

private slots:
    void start_request_pulses_the_start_switch() {
        MonitorFixture f;
        f.start_ready();
        const auto asked = plcsim::Clock::now();
        f.press_start();
        QVERIFY(f.diag.contains("Ctrl+Enter triggered"));
        // Read straight after the press: asking for a start does not itself change the run state.
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
        QTRY_COMPARE(f.s().popups()->popup_message(), QString("Start running..."));
        QVERIFY(!f.s().popups()->popup_show_btn());
        QTRY_COMPARE_WITH_TIMEOUT(f.writes().size(), qsizetype(2), 4000);
        QCOMPARE(f.writes(), QStringList({"M104=1", "M104=0"}));
        const auto writes = f.plc.writes();
        // Seconds from the press to M104=1, about one by design: a write at 1.02 s passes, one
        // sent at once fails the lower bound.
        const double to_pulse = std::chrono::duration<double>(writes[0].at - asked).count();
        QVERIFY2(to_pulse >= 0.95 && to_pulse < 1.5, qPrintable(QString::number(to_pulse)));
        const double width = seconds_between(writes[0], writes[1]);
        QVERIFY2(width >= 0.95 && width < 1.3, qPrintable(QString::number(width)));
        // Press and release travel on separate connections. As the PLC serves one client, zero
        // refusals also shows that neither of them overlapped another connection of the station.
        QVERIFY(writes[0].connection != writes[1].connection);
        QCOMPARE(f.plc.sim.connections_refused(), 0);
    }

    // One press, one start: a second press while the first is pending sends nothing and
    // says why.
    void a_second_press_sends_nothing() {
        MonitorFixture f;
        f.start_ready();
        f.press_start();
        // 150 ms is well inside the second that passes before the first write, so the second press
        // meets a start that is still pending.
        QTest::qWait(150);
        f.press_start();
        QTRY_VERIFY(f.s().message_line()->text().contains("A start is already under way"));
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->load_state(), RunState::running, 4000);
        // A stray second pulse would need about 2 s, one before the press and one until the
        // release, so it would be in the log by now.
        QTest::qWait(2500);
        QCOMPARE(f.writes(), QStringList({"M104=1", "M104=0"}));
    }

    void closing_during_the_start_pulse_releases_the_switch() {
        MonitorFixture f;
        f.start_ready();
        f.s().program_call()->plc_run();
        // The switch goes on at about 1 s and off at about 2 s, so 1.5 s lands in the middle of
        // the pulse; the next check proves it did.
        QTest::qWait(1500);
        QCOMPARE(f.plc.sim.device(f.device("sw")), 1);
        // The device is read with no wait afterwards, so the release must be finished before the
        // application's destruction returns. The write list then shows that it was released once,
        // not twice.
        f.screen.app.reset();
        QCOMPARE(f.plc.sim.device(f.device("sw")), 0);
        QCOMPARE(f.writes(), QStringList({"M104=1", "M104=0"}));
    }

    // The PLC refuses the press: the operator is told, and nothing is left pressed.
    void failed_start_pulse_says_so() {
        MonitorFixture f;
        f.start_ready();
        // Set before the command, so that the refusal is in place when the press is written.
        f.plc.sim.fail_write(1, plcsim::WriteFault::end_code);
        f.s().program_call()->plc_run();
        // Both messages are awaited in turn, which shows that the error replaces the progress
        // message instead of never following it.
        QTRY_COMPARE(f.s().popups()->popup_message(), QString("Start running..."));
        QTRY_COMPARE_WITH_TIMEOUT(f.s().popups()->popup_message(),
                                  f.screen.app->get_lang("plc_error"), 6000);
        QVERIFY(f.s().popups()->popup_show_btn());
        QVERIFY(f.s().run_monitor()->load_state() != RunState::running);
        QCOMPARE(f.plc.sim.device(f.device("sw")), 0);
    }

    // A start request after a finished run that the machine does not follow (it is not
    // ready) leaves the verdict standing: "OK!" does not take turns with "Waiting...".
    void verdict_stays_after_a_start_not_followed() {
        plcsim::MachineOptions machine;
        machine.total_cp = 2;
        machine.step = std::chrono::milliseconds(1000); // the run is seen by two polls or more
        MonitorFixture f(machine);
        f.start_ready();
        f.s().program_call()->plc_run();
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("OK!"), 12000);
        // Lets the verdict settle, so that the samples below show only the effect of the second
        // request.
        QTest::qWait(1500);
        f.s().program_call()->plc_run();
        QStringList looks;
        // 35 samples over 3.5 s. Without duplicates a steady verdict leaves one entry; a single
        // "Waiting..." among them would leave two and fail the comparison.
        for (int i = 0; i < 35; ++i) {
            QTest::qWait(100);
            looks << f.s().run_monitor()->btn_run_text();
        }
        looks.removeDuplicates();
        QCOMPARE(looks, QStringList{"OK!"});
    }

    void start_request_without_plc_settings_sends_nothing() {
        MonitorFixture f;
        f.screen.start(); // no plc.ini
        // Captured only after start-up, which logs the same text and opens the same popup. The
        // fixture has closed that popup, so what is found below comes from the command.
        DiagnosticCapture diag;
        f.s().program_call()->plc_run();
        QTRY_VERIFY(f.s().popups()->popup_open());
        QCOMPARE(f.s().popups()->popup_message(), QString("No PLC setting."));
        QVERIFY(diag.contains("no plc setting"));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
        QTest::qWait(1500);
        QCOMPARE(f.plc.sim.connections_accepted(), 0);
    }

    void prepare_puts_the_machine_in_auto_mode() {
        MonitorFixture f;
        f.start();
        // Drops what start-up wrote, so the three writes counted next belong to the prepare
        // command alone.
        f.plc.sim.clear_log();
        f.s().program_call()->prepare_btn();
        QTRY_COMPARE_WITH_TIMEOUT(f.writes().size(), qsizetype(3), 4000);
        // The order matters: M100 is switched on first and stays on, then M103 is pulsed.
        QCOMPARE(f.writes(), QStringList({"M100=1", "M103=1", "M103=0"}));
        QVERIFY(f.diag.contains("plc config exist"));
    }

    void prepare_with_the_plc_unreachable_says_so() {
        MonitorFixture f;
        PlcConfig config = f.plc.config;
        // Only the port of the copy changes, so the command finds complete settings and fails at
        // the connection, not earlier.
        config["port"] = QString::number(unused_port());
        f.start(config);
        f.s().program_call()->prepare_btn();
        QTRY_VERIFY_WITH_TIMEOUT(f.s().popups()->popup_open(), 6000);
        QCOMPARE(f.s().popups()->popup_message(), f.screen.app->get_lang("plc_error"));
        QVERIFY(f.s().popups()->popup_show_btn());
        const QStringList lines = f.diag.lines();
        const int failure = int(lines.indexOf("connect error"));
        // Rules out both -1 (not logged) and 0 (no line before it), since the next check reads the
        // line just before, where the cause is logged.
        QVERIFY(failure > 0);
        QVERIFY(lines[failure - 1].startsWith(QString::fromUtf8("Lỗi khi giao tiếp với PLC: ")));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
    }
};

QTEST_MAIN(TestStartAndPrepare)
#include "test_start_and_prepare.moc"
