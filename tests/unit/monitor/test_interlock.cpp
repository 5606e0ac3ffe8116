// The interlock's rules: when a start, a program call or Servo ON may go out, as pure
// functions of what the station knows of the machine and its screen.
#include "screens/image_loader/interlock.h"

#include <QTest>

using namespace tolvar;

Q_DECLARE_METATYPE(tolvar::MachineView)
Q_DECLARE_METATYPE(tolvar::Refusal)
Q_DECLARE_METATYPE(tolvar::Asked)

namespace {

// The operator screen shown with nothing over it, the link up, program 12 on the PLC and on
// screen, the machine idle: a start may go out.
MachineView clear() {
    MachineView v;
    v.link_up = true;
    v.plc_program = 12;
    v.screen_program = 12;
    v.entry_text = "12";
    v.entry_program = 12;
    return v;
}

MachineView with(const std::function<void(MachineView&)>& change) {
    MachineView v = clear();
    change(v);
    return v;
}

} // namespace

class TestInterlock : public QObject {
    Q_OBJECT

private slots:
    // The start rule: the PLC's program equal, different or unknown; the picture shown, not
    // found, or nothing looked up; the machine idle or running.
    void start_rule_data() {
        QTest::addColumn<std::optional<int>>("plc");
        QTest::addColumn<std::optional<int>>("shown");
        QTest::addColumn<bool>("running");
        QTest::addColumn<Refusal>("expected");
        const std::optional<int> none;
        struct Screen {
            const char* name;
            std::optional<int> program;
        };
        // A picture not found and an empty entry both leave no program on screen.
        const Screen screens[] = {{"picture 12", 12}, {"not found", none}, {"empty entry", none}};
        const std::pair<const char*, std::optional<int>> plcs[] = {
            {"plc 12", 12}, {"plc 7", 7}, {"plc unknown", none}};
        for (const auto& [plc_name, plc] : plcs) {
            for (const Screen& screen : screens) {
                for (const bool running : {false, true}) {
                    Refusal expected = Refusal::none;
                    if (running)
                        expected = Refusal::machine_running;
                    else if (!screen.program)
                        expected = Refusal::no_picture;
                    else if (!plc)
                        expected = Refusal::no_plc_program;
                    else if (*plc != *screen.program)
                        expected = Refusal::programs_differ;
                    QTest::addRow("%s, %s, %s", plc_name, screen.name, running ? "running" : "idle")
                        << plc << screen.program << running << expected;
                }
            }
        }
    }
    void start_rule() {
        QFETCH(std::optional<int>, plc);
        QFETCH(std::optional<int>, shown);
        QFETCH(bool, running);
        QFETCH(Refusal, expected);
        MachineView v = clear();
        v.plc_program = plc;
        v.screen_program = shown;
        v.entry_program = shown;
        v.machine_running = running;
        QCOMPARE(refusal(Command::start, v, std::nullopt, Asked::at_request), expected);
    }

    // What else keeps a start from going out, at the press and at its moment (when its own
    // popup is open and its own start under way).
    void start_covered_data() {
        QTest::addColumn<MachineView>("view");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<Refusal>("expected");
        const auto at_request = Asked::at_request;
        const auto at_moment = Asked::at_moment;
        QTest::newRow("clear") << clear() << at_request << Refusal::none;
        QTest::newRow("another screen")
            << with([](MachineView& v) { v.operator_screen_shown = false; }) << at_request
            << Refusal::covered;
        QTest::newRow("a dialog") << with([](MachineView& v) { v.overlay_open = true; })
                                  << at_request << Refusal::covered;
        QTest::newRow("a dialog opened before its moment")
            << with([](MachineView& v) { v.overlay_open = true; }) << at_moment << Refusal::covered;
        QTest::newRow("a popup") << with([](MachineView& v) { v.popup_open = true; }) << at_request
                                 << Refusal::popup_open;
        QTest::newRow("its own popup at its moment")
            << with([](MachineView& v) { v.popup_open = true; }) << at_moment << Refusal::none;
        QTest::newRow("a second press") << with([](MachineView& v) {
            v.start_under_way = true;
            v.popup_open = true;
        }) << at_request << Refusal::start_under_way;
        QTest::newRow("its own start at its moment")
            << with([](MachineView& v) { v.start_under_way = true; }) << at_moment << Refusal::none;
        QTest::newRow("offline") << with([](MachineView& v) { v.link_up = false; }) << at_request
                                 << Refusal::plc_offline;
        QTest::newRow("another panel started the machine")
            << with([](MachineView& v) { v.machine_running = true; }) << at_moment
            << Refusal::machine_running;
        QTest::newRow("a scan changed the screen before its moment") << with([](MachineView& v) {
            v.screen_program = 13;
            v.entry_program = 13;
        }) << at_moment << Refusal::programs_differ;
        QTest::newRow("a scan in the entry, not yet shown")
            << with([](MachineView& v) { v.entry_program = 13; }) << at_moment
            << Refusal::entry_differs;
        QTest::newRow("an entry that is no number")
            << with([](MachineView& v) { v.entry_program.reset(); }) << at_request
            << Refusal::entry_differs;
    }
    void start_covered() {
        QFETCH(MachineView, view);
        QFETCH(Asked, asked);
        QFETCH(Refusal, expected);
        QCOMPARE(refusal(Command::start, view, std::nullopt, asked), expected);
    }

    // Nothing goes into a running machine, from the start request to the end of its run; a
    // call at its moment is for the program still on screen.
    void calls_and_servo_on_data() {
        QTest::addColumn<MachineView>("view");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<Refusal>("call");
        QTest::addColumn<Refusal>("prepare");
        const auto at_request = Asked::at_request;
        QTest::newRow("idle") << clear() << at_request << Refusal::none << Refusal::none;
        QTest::newRow("running") << with([](MachineView& v) { v.machine_running = true; })
                                 << at_request << Refusal::machine_running
                                 << Refusal::machine_running;
        QTest::newRow("start under way")
            << with([](MachineView& v) { v.start_under_way = true; }) << at_request
            << Refusal::machine_running << Refusal::machine_running;
        QTest::newRow("other program on the PLC") << with([](MachineView& v) { v.plc_program = 7; })
                                                  << at_request << Refusal::none << Refusal::none;
        QTest::newRow("offline: tried, the link says the rest")
            << with([](MachineView& v) { v.link_up = false; }) << at_request << Refusal::none
            << Refusal::none;
        QTest::newRow("at its moment, another program on screen")
            << with([](MachineView& v) { v.screen_program = 13; }) << Asked::at_moment
            << Refusal::no_picture << Refusal::none;
    }
    void calls_and_servo_on() {
        QFETCH(MachineView, view);
        QFETCH(Asked, asked);
        QFETCH(Refusal, call);
        QFETCH(Refusal, prepare);
        QCOMPARE(refusal(Command::call, view, 12, asked), call);
        QCOMPARE(refusal(Command::prepare, view, std::nullopt, asked), prepare);
    }

    // The operator is told which program the PLC holds and which is shown.
    void refusals_name_the_programs() {
        MachineView v = with([](MachineView& m) { m.plc_program = 7; });
        QCOMPARE(refusal_text(Command::start, Refusal::programs_differ, v, std::nullopt, "English"),
                 QString("The PLC holds program 7 and the screen shows 12: no start was sent. "
                         "Enter calls 12."));
        v.machine_running = true;
        v.running_program = 13;
        QCOMPARE(refusal_text(Command::call, Refusal::machine_running, v, 12, "English"),
                 QString("The machine is running program 13: nothing was sent. Enter calls 12 "
                         "once the run has ended."));
        for (const char* language : {"English", "日本語", "Tiếng Việt"})
            QVERIFY(
                refusal_text(Command::start, Refusal::covered, v, 12, QString::fromUtf8(language))
                    .size() > 10);
    }

    // A start is under way from its request until the machine is seen running it, or seen
    // not to follow it; one that was not sent ends at once.
    void start_watch() {
        StartWatch w;
        QVERIFY(!w.under_way());
        w.requested();
        w.poll(false); // a poll before the pulse counts for nothing
        QVERIFY(w.under_way());
        w.sent();
        w.poll(true);
        QVERIFY(!w.under_way()); // the run is seen: the status words take over
        w.requested();
        w.sent();
        w.poll(false);
        QVERIFY(w.under_way());
        w.poll(false);
        QVERIFY(!w.under_way()); // the machine did not follow
        w.requested();
        w.not_sent();
        QVERIFY(!w.under_way());
    }
};

QTEST_GUILESS_MAIN(TestInterlock)
#include "test_interlock.moc"
