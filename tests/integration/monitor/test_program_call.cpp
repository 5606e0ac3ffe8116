// The program call task on the operator screen against a simulated PLC: a new program,
// the same program again while ready and while not ready, an unreachable PLC.
#include "monitor_fixture.h"
#include "screens/image_loader/popup_slot.h"

#include <QElapsedTimer>

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

class TestProgramCall : public QObject {
    Q_OBJECT

    // Starts the station with the image of program 12 and the PLC's program taken over.
    static void start(MonitorFixture& f, const std::optional<PlcConfig>& config = std::nullopt) {
        f.screen.add_image("12.png");
        f.start(config);
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->prg() == 0 || config, 3000);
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
        QTRY_VERIFY(f.s().popups()->popup_open());
        QCOMPARE(f.s().popups()->popup_message(), QString("Calling PLC program..."));
        QVERIFY(!f.s().popups()->popup_show_btn());
        QCOMPARE(f.s().run_monitor()->btn_run_text(), QString("Waiting..."));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::calling);
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 12"), 6000);
        QCOMPARE(f.s().run_monitor()->prg(), std::optional<int>(12));
        QCOMPARE(f.writes(), QStringList({"M100=0", "D100=12", "M101=1", "M101=0", "M100=1",
                                          "M103=1", "M103=0"}));
        const auto writes = f.plc.writes();
        QVERIFY(std::chrono::duration<double>(writes[0].at - asked).count() >= 0.45);
        QSet<int> connections;
        for (const auto& w : writes)
            connections << w.connection;
        QCOMPARE(connections.size(), 1);
        // The next applied poll result closes the popup and shows the machine's state.
        QTRY_VERIFY_WITH_TIMEOUT(!f.s().popups()->popup_open(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"),
                                  3000);
    }

    void same_program_while_ready_sends_nothing() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->load_state(), RunState::ready, 8000);
        f.plc.sim.clear_log();
        // Timed from the popup's opening, which comes just before the hold's start, not from
        // when the test sees it: on a busy machine that may be a few hundred ms later.
        QElapsedTimer held;
        QObject::connect(f.s().popups(), &PopupSlot::popup_opened, f.s().popups(),
                         [&held](const QString& message) {
                             if (message == "Program already called")
                                 held.start();
                         });
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().popups()->popup_message(), QString("Program already called"));
        QVERIFY(f.s().popups()->popup_show_btn());
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::already_called);
        QVERIFY(held.isValid());
        QTest::qWait(3000); // poll results during the hold change neither button nor popup
        QVERIFY(f.s().popups()->popup_open());
        QCOMPARE(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"));
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->load_state() != RunState::already_called,
                                 4000);
        QVERIFY2(held.elapsed() >= 4800, qPrintable(QString::number(held.elapsed())));
        QVERIFY(f.writes().isEmpty());
    }

    void same_program_not_ready_gets_the_enable_only_call() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 12"), 6000);
        f.set("ready", 0);
        f.set("running", 0); // the machine reports an error
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->load_state(), RunState::error, 4000);
        f.plc.sim.clear_log();
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().run_monitor()->load_state(), RunState::calling);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->load_state(), RunState::already_called,
                                  4000);
        QCOMPARE(f.writes(), QStringList({"M100=1", "M103=1", "M103=0"}));
        const auto writes = f.plc.writes();
        QVERIFY(seconds_between(writes[0], writes[1]) >= 0.95);
        QVERIFY(seconds_between(writes[1], writes[2]) >= 0.045);
    }

    // Closing the station mid-call puts every bit the call had set back to rest, whatever
    // step the call was in, and does not wait for the rest of the call.
    void closing_during_a_call_releases_the_machine_data() {
        QTest::addColumn<int>("after_ms");
        QTest::newRow("in manual mode") << 1000;
        QTest::newRow("at the call pulse") << 1500;
        QTest::newRow("in auto mode") << 3000;
    }
    void closing_during_a_call_releases_the_machine() {
        QFETCH(int, after_ms);
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTest::qWait(after_ms);
        QVERIFY(!f.writes().isEmpty()); // the call is under way
        QElapsedTimer closing;
        closing.start();
        f.screen.app.reset();
        QVERIFY2(closing.elapsed() < 1500, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(!f.diag.lines().join('\n').contains("Called prg"));
        QCOMPARE(f.plc.sim.device(f.device("manual_mode")), 1);
        QCOMPARE(f.plc.sim.device(f.device("call_btn")), 0);
        QCOMPARE(f.plc.sim.device(f.device("servo_on")), 0);
        QCOMPARE(f.writes().last(), QString("M100=1"));
    }

    // A refused call leaves the screen as it was before it: the next Enter calls the
    // program in full, and the operator is told.
    void failed_call_is_not_counted() {
        MonitorFixture f;
        start(f);
        plcsim::Faults refusing;
        refusing.end_code = 0xC059;
        f.plc.sim.set_faults(refusing);
        look_up_with_plc_call(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().popups()->popup_message(),
                                  f.screen.app->get_lang("plc_error"), 4000);
        QVERIFY(f.s().popups()->popup_show_btn());
        QCOMPARE(f.s().run_monitor()->prg(), std::optional<int>(0));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
        QVERIFY(!f.diag.lines().join('\n').contains("Called prg"));

        f.plc.sim.set_faults({});
        f.s().popups()->acknowledge_popup();
        f.plc.sim.clear_log();
        look_up_with_plc_call(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 12"), 6000);
        QVERIFY(f.writes().contains("D100=12"));
        QCOMPARE(f.plc.sim.device(f.device("program_data")), 12);
    }

    void unreachable_plc_fails_the_call() {
        MonitorFixture f;
        PlcConfig config = f.plc.config;
        config["port"] = QString::number(unused_port());
        start(f, config);
        look_up_with_plc_call(f);
        QTRY_COMPARE(f.s().run_monitor()->load_state(), RunState::calling);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().popups()->popup_message(),
                                  f.screen.app->get_lang("plc_error"), 6000);
        QVERIFY(f.s().popups()->popup_show_btn());
        QVERIFY(!f.diag.lines().join('\n').contains("Called prg"));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
        QCOMPARE(f.s().run_monitor()->prg(), std::nullopt);
    }

    // A second Enter during a call waits for it: the calls never interleave on the wire.
    void calls_run_one_at_a_time() {
        MonitorFixture f;
        start(f);
        look_up_with_plc_call(f);
        QTest::qWait(100);
        look_up_with_plc_call(f); // the same program: its enable-only call comes after
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->load_state(), RunState::already_called,
                                  9000);
        QCOMPARE(f.writes(), QStringList({"M100=0", "D100=12", "M101=1", "M101=0", "M100=1",
                                          "M103=1", "M103=0", "M100=1", "M103=1", "M103=0"}));
        const auto writes = f.plc.writes();
        QCOMPARE(writes[6].connection, writes[0].connection);
        QVERIFY(writes[7].connection != writes[0].connection);
    }
};

QTEST_MAIN(TestProgramCall)
#include "test_program_call.moc"
