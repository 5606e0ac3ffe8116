// The status monitor against a simulated PLC: program take-over, the run button, a whole
// run, an unreachable or slow PLC, and a station without PLC settings.
#include "monitor_fixture.h"

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

// The tests set the simulated PLC's devices, or let its machine go through a run, and wait for the
// monitor's own polling to carry the change to the run button, checkpoint row, image and run
// state. None of them triggers a poll, so the timeouts have to cover the time until the next one.
// Where nothing may change, a fixed wait gives later polls their chance first. The last test has
// no PLC and builds the application itself, because the start-up popup is what it checks.
class TestStatusMonitor : public QObject {
    Q_OBJECT

private slots:
    void takes_over_the_plcs_program_once() {
        MonitorFixture f;
        f.screen.add_image("57.png");
        f.start();
        // prg() is an optional, so 0 means that a poll has been read, while an empty value would
        // not match. Program 0 is recorded but puts nothing in the image name.
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->prg() == 0, 3000);
        QVERIFY(f.s().image_name().isEmpty());
        f.set("program_data", 57);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().image_name(), QString("57"), 3000);
        QCOMPARE(f.screen.shown_file(), QString("57.png"));
        QVERIFY(f.diag.contains("image loaded using plc program"));
        QCOMPARE(f.s().run_monitor()->prg(), std::optional<int>(57));
        // With 57 taken over, a later change on the PLC must not replace the operator's image: 58
        // is ignored, and the log line still counts 1.
        f.set("program_data", 58);
        QTest::qWait(2200);
        QCOMPARE(f.s().run_monitor()->prg(), std::optional<int>(57));
        QCOMPARE(f.diag.count("image loaded using plc program"), 1);
    }

    void run_button_follows_the_machine() {
        MonitorFixture f;
        f.start();
        f.set("ready", 31);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"),
                                  3000);
        QCOMPARE(f.s().run_monitor()->btn_run_color(), QString("green"));
        // Opened so that the change to running has a popup to close.
        f.s().popups()->show_popup("a message");
        f.set("running", 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_color(), QString("orange"), 3000);
        QCOMPARE(f.s().run_monitor()->btn_run_text(), QString("On Running..."));
        QTRY_VERIFY(!f.s().popups()->popup_open()); // every state function closes the popup
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::running);
        // Running falls from 1 to 0 without this test having set a good result, so the run ends as
        // an error.
        f.set("running", 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("ERROR!"), 3000);
        QCOMPARE(f.s().run_monitor()->btn_run_color(), QString("red"));
        f.set("total_cp", 12);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->checkpoint_row()->n(), 12, 3000);
    }

    void a_run_ends_ok_with_one_celebration() {
        MonitorFixture f({.program = 0, .total_cp = 3, .step = 600ms, .ng = false});
        f.screen.add_image("512.png");
        f.start();
        int celebrations = 0;
        // Connected before the run starts, so that no celebration is missed by the counter.
        connect(f.s().celebration(), &Celebration::fireworks_requested, this,
                [&] { ++celebrations; });
        f.s().set_image_name("512");
        // With true the program is also called on the PLC, not just shown; the run button turns
        // ready after that.
        f.s().load_image(true);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"),
                                  9000);
        f.s().program_call()->plc_run();
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_color(), QString("orange"), 5000);
        // Has to be caught while the machine runs, because the green checkpoints are cleared once
        // the run has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!f.s().run_monitor()->checkpoint_row()->green().isEmpty(), 5000);
        QCOMPARE(f.s().run_monitor()->checkpoint_row()->colors()[0], CheckpointRow::green_colour);
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("OK!"), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(celebrations, 1, 3000);
        QCOMPARE(f.s().run_monitor()->checkpoint_row()->colors()[0], CheckpointRow::grey);
        QVERIFY(f.s().run_monitor()->checkpoint_row()->green().isEmpty());
        // Later polls still find the finished run; they must neither celebrate again nor take the
        // verdict away.
        QTest::qWait(1500);
        QCOMPARE(celebrations, 1);
        QCOMPARE(f.s().run_monitor()->btn_run_text(), QString("OK!"));
    }

    void unreachable_plc_changes_nothing() {
        MonitorFixture f;
        PlcConfig config = f.plc.config;
        config["port"] = QString::number(unused_port());
        f.start(config);
        // Serves as a marker: every state function closes the popup, so finding it still open
        // shows that no failed read ran one.
        f.s().popups()->show_popup("kept");
        // Waiting for two errors shows that polling goes on after the first failure.
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.count("PLC read error: connect error") >= 2, 5000);
        const QStringList lines = f.diag.lines();
        const int first = int(lines.indexOf("PLC read error: connect error"));
        // value() gives an empty string for an index outside the list, so a missing cause line
        // fails the check instead of reading out of range.
        QVERIFY(
            lines.value(first - 1).startsWith(QString::fromUtf8("Lỗi khi giao tiếp với PLC: ")));
        QCOMPARE(f.s().run_monitor()->btn_run_text(), QString("Waiting..."));
        QCOMPARE(f.s().run_monitor()->load_state(), RunState::normal);
        QVERIFY(f.s().popups()->popup_open());
        QCOMPARE(f.s().popups()->popup_message(), QString("kept"));
    }

    void slow_plc_keeps_one_read_in_flight() {
        MonitorFixture f;
        f.start();
        plcsim::Faults slow;
        slow.answer_delay = 3000ms;
        f.plc.sim.set_faults(slow);
        // Counted once the delay is set, so only connections made from here on matter.
        const int before = f.plc.sim.connections_accepted();
        // The answer takes 3 s, so a monitor that did not wait for it would open more connections
        // within these 4.5 s; exactly one is allowed.
        QTest::qWait(4500);
        QCOMPARE(f.plc.sim.connections_accepted() - before, 1);
    }

    void no_plc_settings() {
        ScreenFixture screen;
        // Removed before the application is built, as settings left from an earlier test would be
        // read at start-up.
        QFile::remove(station_plc_ini());
        DiagnosticCapture diag;
        QDir().mkpath(screen.images());
        // Built by hand because the fixture's start() ends by closing the start-up popup, which is
        // the one awaited here.
        screen.app = std::make_unique<Tolvar>(nullptr);
        screen.app->generate_screen();
        QTRY_VERIFY(screen.screen().popups()->popup_open());
        QCOMPARE(screen.screen().popups()->popup_message(), QString("No PLC setting."));
        QVERIFY(screen.screen().popups()->popup_show_btn());
        QVERIFY(diag.contains("no plc setting"));
        // Time for a poll to show itself: without settings there must be no checkpoint row and no
        // read error, so no read was tried and failed.
        QTest::qWait(1300);
        QVERIFY(!screen.screen().run_monitor()->checkpoint_row());
        QVERIFY(screen.screen().run_monitor()->plc_config().isEmpty());
        QCOMPARE(screen.screen().run_monitor()->load_state(), RunState::normal);
        QCOMPARE(diag.lines().filter("PLC read error").size(), 0);
    }
};

QTEST_MAIN(TestStatusMonitor)
#include "test_status_monitor.moc"
