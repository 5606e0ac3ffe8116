// The program call task on the operator screen against a simulated PLC: a new program,
// the same program again while ready and while not ready, an unreachable PLC.
#include "monitor_fixture.h"

#include <QElapsedTimer>

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

class TestProgramCall : public QObject {
    Q_OBJECT

    // Starts the station with the image of program 12 and the PLC's program taken over.
    static void start(MonitorFixture& f, std::optional<PlcConfig> config = std::nullopt) {
        f.screen.add_image("12.png");
        f.start(config);
        QTRY_VERIFY_WITH_TIMEOUT(f.s().prg() == 0 || config, 3000);
        f.plc.sim.clear_log();
    }

    static void look_up_with_plc_call(MonitorFixture& f) {
        f.s().set_image_name("12");
        f.s().load_image(true);
    }

private slots:
    void new_program_gets_the_full_call() {
        MonitorFixture f;
        start(f);
        const auto asked = plcsim::Clock::now();
        look_up_with_plc_call(f);
        QTRY_VERIFY(f.s().popup_open());
        QCOMPARE(f.s().popup_message(), QString("Calling PLC program..."));
        QVERIFY(!f.s().popup_show_btn());
        QCOMPARE(f.s().btn_run_text(), QString("Waiting..."));
        QCOMPARE(f.s().load_state(), RunState::calling);
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 12"), 6000);
        QCOMPARE(f.s().prg(), std::optional<int>(12));
        QCOMPARE(f.writes(), QStringList({"M100=0", "D100=12", "M101=1", "M101=0", "M100=1",
                                          "M103=1", "M103=0"}));
        const auto writes = f.plc.writes();
        QVERIFY(std::chrono::duration<double>(writes[0].at - asked).count() >= 0.45);
        QSet<int> connections;
        for (const auto& w : writes)
            connections << w.connection;
        QCOMPARE(connections.size(), 1);
        // The next applied poll result closes the popup and shows the machine's state.
        QTRY_VERIFY_WITH_TIMEOUT(!f.s().popup_open(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().btn_run_text(), QString("Ready to Run"), 3000);
    }

    void same_program_while_ready_sends_nothing() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().load_state(), RunState::ready, 8000);
        f.plc.sim.clear_log();
        QElapsedTimer held;
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().popup_message(), QString("Program already called"));
        QVERIFY(f.s().popup_show_btn());
        QCOMPARE(f.s().load_state(), RunState::already_called);
        held.start();
        QTest::qWait(3000); // poll results during the hold change neither button nor popup
        QVERIFY(f.s().popup_open());
        QCOMPARE(f.s().btn_run_text(), QString("Ready to Run"));
        QTRY_VERIFY_WITH_TIMEOUT(f.s().load_state() != RunState::already_called, 4000);
        QVERIFY(held.elapsed() >= 4800);
        QVERIFY(f.writes().isEmpty());
    }

    void same_program_not_ready_gets_the_enable_only_call() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 12"), 6000);
        f.set("ready", 0);
        f.set("running", 0); // the machine reports an error
        QTRY_COMPARE_WITH_TIMEOUT(f.s().load_state(), RunState::error, 4000);
        f.plc.sim.clear_log();
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().load_state(), RunState::calling);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().load_state(), RunState::already_called, 4000);
        QCOMPARE(f.writes(), QStringList({"M100=1", "M103=1", "M103=0"}));
        const auto writes = f.plc.writes();
        QVERIFY(seconds_between(writes[0], writes[1]) >= 0.95);
        QVERIFY(seconds_between(writes[1], writes[2]) >= 0.045);
    }

    void closing_during_a_call_ends_promptly() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTRY_VERIFY_WITH_TIMEOUT(!f.writes().isEmpty(), 3000); // the call is under way
        QElapsedTimer closing;
        closing.start();
        f.screen.app.reset();
        // The call still had more than two seconds of waits ahead of it.
        QVERIFY2(closing.elapsed() < 1500, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(!f.diag.lines().join('\n').contains("Called prg"));
    }

    void unreachable_plc_leaves_the_call_state() {
        MonitorFixture f;
        PlcConfig config = f.plc.config;
        config["port"] = QString::number(unused_port());
        start(f, config);
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().load_state(), RunState::calling);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().prg(), std::optional<int>(12), 3000);
        QTest::qWait(2500);
        QVERIFY(!f.diag.lines().join('\n').contains("Called prg"));
        QCOMPARE(f.s().load_state(), RunState::calling);
        QVERIFY(f.s().popup_open());
        QCOMPARE(f.s().popup_message(), QString("Calling PLC program..."));
    }
};

QTEST_MAIN(TestProgramCall)
#include "test_program_call.moc"
