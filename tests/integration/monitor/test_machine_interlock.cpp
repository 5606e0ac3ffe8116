// The interlock at the machine, as a table of states × actions against a simulated PLC that
// serves one client: each row brings the station and the machine into a state, does what
// an operator does, and compares every write the PLC received with the writes that state
// allows. Then a shift on the one-client port, a run cut off by a link loss, a bit left away
// from rest, and a link that stops answering.
#include "history/history_store.h"
#include "monitor_fixture.h"

#include <QRegularExpression>
#include <functional>

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

namespace {

const QStringList nothing;
const QStringList pulse{"M104=1", "M104=0"};
const QStringList enable_only{"M100=1", "M103=1", "M103=0"};
const QStringList servo_on = enable_only; // the same three writes
QStringList full_call(int program) {
    return {"M100=0", QString("D100=%1").arg(program), "M101=1", "M101=0", "M100=1", "M103=1",
            "M103=0"};
}

enum class State {
    idle,    // 12 on the PLC and on screen, the machine not ready
    ready,   // the same, ready
    calling, // a full call of 12 under way, the PLC still on 7
    already_called,
    running,
    ok,
    ng,
    error,         // running 0 without a result
    offline,       // the PLC refuses every connection
    stalled,       // the PLC has answered nothing for 2.5 s
    stalling,      // the PLC has just stopped answering: the link still looks up
    other_panel,   // ready at 12, then another panel writes program 7
    settings_open, // the settings dialog over the screen
    mark_dialog,   // a checkpoint dialog in the dialog slot
    history_open,
    other_screen,
};

enum class Action {
    enter_same,
    enter_other, // a scan of 13
    ctrl_enter,
    ctrl_enter_twice,
    servo_on,
    servo_on_twice,
    scan_after_ctrl_enter, // Ctrl+Enter, then a scan of 13 before the pulse
};

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Action)

namespace {

using Row = std::tuple<const char*, State, Action, QStringList>;

void add_rows(std::initializer_list<Row> rows) {
    QTest::addColumn<State>("state");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("allowed");
    for (const auto& [name, state, action, allowed] : rows)
        QTest::newRow(name) << state << action << allowed;
}

// A run of one checkpoint: short, and still seen running by a poll.
plcsim::MachineOptions short_runs(bool ng = false) {
    return {.program = 0, .total_cp = 1, .step = 800ms, .ng = ng};
}

// A run that lasts through a row's action: 6 s.
plcsim::MachineOptions long_runs() {
    return {.program = 0, .total_cp = 5, .step = 1000ms, .ng = false};
}

plcsim::MachineOptions machine_for(State state) {
    switch (state) {
    case State::ok:
    case State::ng:
        return short_runs(state == State::ng);
    case State::running:
        return long_runs();
    default:
        return {};
    }
}

void wait_for_state(MonitorFixture& f, RunState state, int ms = 6000) {
    QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->load_state() == state, ms);
}

void run_to_the_end(MonitorFixture& f, const char* verdict) {
    f.press_start();
    wait_for_state(f, RunState::running);
    QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString(verdict), 8000);
    QTest::qWait(1200); // the verdict is in force at a poll
}

// Brings `f` into `state`; the log holds what the PLC received from the action on (and, for
// a call under way, the call).
void enter(MonitorFixture& f, State state) {
    f.screen.add_image("13.png");
    f.screen.add_image("7.png");
    switch (state) {
    case State::idle:
        f.start_ready();
        f.set("ready", 0);
        wait_for_state(f, RunState::normal);
        break;
    case State::ready:
    case State::ok:
    case State::ng:
    case State::running:
    case State::other_panel:
    case State::settings_open:
    case State::mark_dialog:
    case State::history_open:
    case State::other_screen:
        f.start_ready();
        break;
    case State::calling:
        f.start_ready(7);
        f.screen.add_image("12.png");
        f.scan("12");
        wait_for_state(f, RunState::calling);
        f.plc.sim.clear_log();
        return;
    case State::already_called:
        f.start_ready();
        f.scan("12");
        QTRY_COMPARE(f.s().popups()->popup_message(), QString("Program already called"));
        break;
    case State::error:
        f.start_ready();
        f.set("running", 0);
        wait_for_state(f, RunState::error);
        break;
    case State::offline:
    case State::stalled:
    case State::stalling: {
        f.start_ready();
        plcsim::Faults faults;
        faults.refuse_connections = state == State::offline;
        faults.answer_delay = state == State::offline ? 0ms : 6000ms;
        f.plc.sim.set_faults(faults);
        if (state != State::stalling)
            QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->link_status()->stale(), 5000);
        break;
    }
    }
    switch (state) {
    case State::ok:
        run_to_the_end(f, "OK!");
        break;
    case State::ng:
        f.plc.sim.set_ng(true);
        run_to_the_end(f, "NG!");
        break;
    case State::running:
        f.press_start();
        wait_for_state(f, RunState::running);
        break;
    case State::other_panel:
        f.set("program_data", 7);
        QTRY_VERIFY_WITH_TIMEOUT(f.s().machine_view().plc_program == 7, 3000);
        break;
    case State::settings_open:
        f.s().settings_room()->open_settings_dialog();
        break;
    case State::mark_dialog:
        f.s().popups()->open_dialog();
        break;
    case State::history_open:
        f.s().run_history()->open_view();
        break;
    case State::other_screen:
        f.screen.app->go_to("select_category");
        break;
    default:
        break;
    }
    QTest::qWait(100);
    f.plc.sim.clear_log();
}

void act(MonitorFixture& f, Action action) {
    switch (action) {
    case Action::enter_same:
        return f.scan("12");
    case Action::enter_other:
        return f.scan("13");
    case Action::ctrl_enter:
        return f.press_start();
    case Action::ctrl_enter_twice:
        f.press_start();
        QTest::qWait(150);
        return f.press_start();
    case Action::servo_on:
        return f.s().program_call()->prepare_btn();
    case Action::servo_on_twice:
        f.s().program_call()->prepare_btn();
        QTest::qWait(150);
        return f.s().program_call()->prepare_btn();
    case Action::scan_after_ctrl_enter:
        f.press_start();
        QTest::qWait(500);
        return f.scan("13");
    }
}

void check_row() {
    QFETCH(State, state);
    QFETCH(Action, action);
    QFETCH(QStringList, allowed);
    MonitorFixture f(machine_for(state));
    enter(f, state);
    if (QTest::currentTestFailed())
        return;
    act(f, action);
    // Long enough for a full call, and for anything queued behind a stall to go out late.
    const bool faulty =
        state == State::stalled || state == State::stalling || state == State::offline;
    QTest::qWait(faulty ? 2000 : 4500);
    if (faulty) {
        f.plc.sim.set_faults({});
        QTest::qWait(4000);
    }
    QCOMPARE(f.writes(), allowed);
    QCOMPARE(f.plc.sim.connections_refused(), 0);
}

} // namespace

class TestMachineInterlock : public QObject {
    Q_OBJECT

private slots:
    void a_ready_machine_data() {
        add_rows({
            {"Enter on the same program: already called", State::ready, Action::enter_same,
             nothing},
            {"a scan of another program: its full call", State::ready, Action::enter_other,
             full_call(13)},
            {"Ctrl+Enter: one pulse", State::ready, Action::ctrl_enter, pulse},
            {"Ctrl+Enter twice: still one pulse", State::ready, Action::ctrl_enter_twice, pulse},
            {"Servo ON", State::ready, Action::servo_on, servo_on},
            {"Servo ON twice: one sequence", State::ready, Action::servo_on_twice, servo_on},
            {"a scan in the second after Ctrl+Enter: nothing", State::ready,
             Action::scan_after_ctrl_enter, nothing},
            {"idle, Enter on the same program: enable only", State::idle, Action::enter_same,
             enable_only},
            {"idle, Ctrl+Enter: the pulse the machine may ignore", State::idle, Action::ctrl_enter,
             pulse},
            {"already called, Ctrl+Enter over its message: nothing", State::already_called,
             Action::ctrl_enter, nothing},
        });
    }
    void a_ready_machine() { check_row(); }

    void a_busy_machine_data() {
        add_rows({
            {"running, Enter on the same program", State::running, Action::enter_same, nothing},
            {"running, a scan of another", State::running, Action::enter_other, nothing},
            {"running, Ctrl+Enter", State::running, Action::ctrl_enter, nothing},
            {"running, Servo ON", State::running, Action::servo_on, nothing},
            {"calling, Ctrl+Enter: the call alone", State::calling, Action::ctrl_enter,
             full_call(12)},
            {"offline, Ctrl+Enter", State::offline, Action::ctrl_enter, nothing},
            {"offline, Enter", State::offline, Action::enter_same, nothing},
            {"stalled, Ctrl+Enter twice: nothing, also later", State::stalled,
             Action::ctrl_enter_twice, nothing},
            {"stalling, Ctrl+Enter twice: nothing, also later", State::stalling,
             Action::ctrl_enter_twice, nothing},
        });
    }
    void a_busy_machine() { check_row(); }

    void after_a_run_data() {
        add_rows({
            {"OK, Ctrl+Enter: the next run", State::ok, Action::ctrl_enter, pulse},
            {"OK, Enter on the same program: enable only", State::ok, Action::enter_same,
             enable_only},
            {"NG, Ctrl+Enter", State::ng, Action::ctrl_enter, pulse},
            {"NG, a scan of another", State::ng, Action::enter_other, full_call(13)},
            {"ERROR, Ctrl+Enter", State::error, Action::ctrl_enter, pulse},
            {"another panel's program, Ctrl+Enter", State::other_panel, Action::ctrl_enter,
             nothing},
            {"another panel's program, Enter: the full call", State::other_panel,
             Action::enter_same, full_call(12)},
        });
    }
    void after_a_run() { check_row(); }

    void a_covered_screen_data() {
        add_rows({
            {"settings dialog, Ctrl+Enter", State::settings_open, Action::ctrl_enter, nothing},
            {"checkpoint dialog, Ctrl+Enter", State::mark_dialog, Action::ctrl_enter, nothing},
            {"history view, Ctrl+Enter", State::history_open, Action::ctrl_enter, nothing},
            {"line selection, Ctrl+Enter", State::other_screen, Action::ctrl_enter, nothing},
        });
    }
    void a_covered_screen() { check_row(); }

    // Twenty call + start cycles with the polls running, on a port that serves one client:
    // no connection refused, no exchange failed.
    void a_shift_on_one_client() {
        MonitorFixture f(short_runs());
        for (int p = 20; p <= 21; ++p)
            f.screen.add_image(QStringLiteral("%1.png").arg(p));
        f.start();
        for (int cycle = 0; cycle < 20; ++cycle) {
            const int program = 20 + cycle % 2;
            f.scan(QString::number(program));
            QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"),
                                      9000);
            QTRY_VERIFY(!f.s().popups()->popup_open()); // the state closes the call's message
            f.press_start();
            QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("OK!"), 9000);
            QTRY_VERIFY_WITH_TIMEOUT(!f.s().popups()->popup_open(), 3000);
        }
        QCOMPARE(f.plc.sim.connections_refused(), 0);
        QCOMPARE(f.diag.lines().filter("PLC read error").size(), 0);
        QCOMPARE(f.diag.lines().filter(QString::fromUtf8("Lỗi khi giao tiếp")).size(), 0);
        QCOMPARE(f.writes().filter("M104=1").size(), 20);
    }

    // The link is lost while the machine runs and comes back after the run has ended: the
    // station does not say OK, nor celebrate, and records the run as interrupted.
    void a_run_cut_off_by_a_link_loss_data() {
        QTest::addColumn<int>("ok_after");
        QTest::newRow("back idle") << 0;
        QTest::newRow("back with ok 1") << 1;
    }
    void a_run_cut_off_by_a_link_loss() {
        QFETCH(int, ok_after);
        MonitorFixture f({.program = 0, .total_cp = 10, .step = 700ms, .ng = false});
        f.start_ready();
        int celebrations = 0;
        connect(f.s().celebration(), &Celebration::fireworks_requested, this,
                [&] { ++celebrations; });
        f.press_start();
        wait_for_state(f, RunState::running);
        plcsim::Faults refusing;
        refusing.refuse_connections = true;
        f.plc.sim.set_faults(refusing);
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->link_status()->stale(), 4000);
        QVERIFY(f.s().run_monitor()->link_status()->stale_text().startsWith("PLC offline since "));
        // The machine ends the run while no poll gets through.
        f.set("running", 2);
        f.set("ok", ok_after);
        f.plc.sim.set_faults({});
        QTRY_VERIFY_WITH_TIMEOUT(f.s().message_line()->text().contains(
                                     "The run of 12 was interrupted by the link loss at"),
                                 4000);
        QVERIFY(f.s().message_line()->text().endsWith(", result unknown."));
        QTest::qWait(2500);
        QVERIFY(f.s().run_monitor()->btn_run_text() != "OK!");
        QCOMPARE(celebrations, 0);
        f.s().run_history()->flush();
        HistoryStore store;
        QVERIFY(store.open(history_path(), true));
        const QList<RunRecord> runs = store.latest(1);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].result, RunResult::interrupted);
        QCOMPARE(runs[0].ok_bit, std::optional<int>(ok_after));
    }

    // A start switch that cannot be put back is shown until it is: a popup that stays, the
    // message line naming the device, and the link's list.
    void a_bit_left_away_is_shown() {
        MonitorFixture f;
        f.start_ready();
        f.press_start();
        QTest::qWait(1400); // the switch is pressed
        plcsim::Faults refusing;
        refusing.refuse_connections = true;
        f.plc.sim.set_faults(refusing);
        QTRY_VERIFY_WITH_TIMEOUT(f.s().popups()->popup_held(), 4000);
        QVERIFY(f.s().popups()->popup_message().startsWith("M104 (sw) is still 1 since "));
        QVERIFY(f.s().popups()->popup_message().contains("Retrying"));
        QVERIFY(f.s().message_line()->text().contains("M104 (sw) is still 1"));
        f.s().popups()->dismiss_popup(); // neither a poll nor the operator closes it
        f.s().popups()->acknowledge_popup();
        QTest::qWait(1500);
        QVERIFY(f.s().popups()->popup_held());
        QCOMPARE(f.plc.sim.device("M104"), 1);
        f.plc.sim.set_faults({});
        QTRY_COMPARE_WITH_TIMEOUT(f.plc.sim.device("M104"), 0, 4000);
        QTRY_VERIFY(!f.s().popups()->popup_held());
        QTRY_COMPARE_WITH_TIMEOUT(f.s().popups()->popup_message(),
                                  f.screen.app->get_lang("plc_error"), 3000);
    }

    // A PLC that stops answering: the link line says for how long, the run state and the
    // checkpoints are stale; all returns at the first good poll.
    void a_silent_plc_is_shown_stale() {
        MonitorFixture f;
        f.start_ready();
        PlcLinkStatus* link = f.s().run_monitor()->link_status();
        QVERIFY(!link->stale());
        plcsim::Faults slow;
        slow.answer_delay = 7000ms;
        f.plc.sim.set_faults(slow);
        QTRY_VERIFY_WITH_TIMEOUT(link->stale(), 4500);
        QTRY_VERIFY(link->text().contains(QRegularExpression("no answer for [2-4] s$")));
        QVERIFY(!f.s().machine_view().link_up);
        f.plc.sim.set_faults({});
        QTRY_VERIFY_WITH_TIMEOUT(!link->stale(), 12000);
        QVERIFY(link->text().contains("online"));
    }
};

QTEST_MAIN(TestMachineInterlock)
#include "test_machine_interlock.moc"
