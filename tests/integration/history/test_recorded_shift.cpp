// A shift against the simulated machine, compared with the machine's own log of its runs:
// every run in the history once, with the PLC's program and the machine's verdict, whatever
// the run button showed meanwhile: the next product scanned at every moment of a run,
// runs started at the machine's own panel, two runs ending between two polls, and the
// station closed and started again during a run. The verdict of each run is shown, on the
// run button or on the message line.
#include "history/history_export.h"
#include "integration/history/shift_fixture.h"

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

namespace {

// What the run button and the message line showed since it was cleared.
struct Shown {
    QStringList texts;
    void watch(ImageLoaderScreen& s) {
        QObject::connect(s.run_monitor(), &RunMonitor::btn_run_changed, s.run_monitor(),
                         [this, &s] { texts << s.run_monitor()->btn_run_text(); });
        QObject::connect(s.message_line(), &MessageLine::changed, s.message_line(),
                         [this, &s] { texts << s.message_line()->text(); });
    }
    bool showed(const QString& verdict) const {
        return texts.contains(verdict + "!") ||
               !texts.filter(QString("The run of 512 ended %1 at ").arg(verdict)).isEmpty();
    }
};

bool any_poll_between(const std::vector<plcsim::Clock::time_point>& polls,
                      plcsim::Clock::time_point from, plcsim::Clock::time_point to) {
    return std::any_of(polls.begin(), polls.end(), [&](auto at) { return at > from && at < to; });
}

} // namespace

class TestRecordedShift : public QObject {
    Q_OBJECT

private slots:
    // The next product is scanned (Enter on 513) at a moment of the run that moves on by a
    // quarter of a second each time, from the start pulse to after the end: during the
    // run it calls nothing; at or after the end it calls 513, so that the run's end may
    // fall in the call's hold, over which the button shows no verdict.
    void scans_at_every_moment_of_a_run() {
        ShiftFixture s;
        s.start();
        Shown shown;
        shown.watch(s.f.s());
        constexpr int runs = 12;
        const QDateTime shift_start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < runs; ++i) {
            s.f.plc.sim.set_ng(i % 3 == 2);
            s.make_ready(512);
            shown.texts.clear();
            s.start_run();
            QTest::qWait(250 * i);
            s.f.scan("513");
            s.wait_machine_runs(std::size_t(i) + 1);
            s.wait_polls(1); // the verdict said on the message line when the button did not
            const QString verdict = i % 3 == 2 ? "NG" : "OK";
            QVERIFY2(
                shown.showed(verdict),
                qPrintable(
                    QString("run %1 (%2): %3").arg(i).arg(verdict).arg(shown.texts.join(" | "))));
        }
        const QList<RunRecord> recorded = s.history();
        QCOMPARE(summary(recorded), summary(s.f.plc.sim.machine_runs()));
        for (qsizetype i = 0; i < recorded.size(); ++i) {
            const RunRecord& r = recorded[i];
            QVERIFY(r.started && *r.started >= shift_start);
            // The program on screen at the poll that saw the run begin: 513 when the scan
            // came before that poll, 512 when it came more than a poll after the start.
            QVERIFY(r.screen_program == 512 || r.screen_program == 513);
            if (i >= 5)
                QCOMPARE(r.screen_program, std::optional<int>(512));
            QCOMPARE(r.product_name, QString("Bracket"));
            QCOMPARE(r.checkpoints, QList<int>({1, 2, 3}));
            QCOMPARE(r.expected_checkpoints, std::optional<int>(3));
            QCOMPARE(r.station, std::optional<QString>(Tolvar::default_station_name()));
            QVERIFY2(r.duration_ms && *r.duration_ms > 500 &&
                         *r.duration_ms < 2700, // 1.6 s, to a poll
                     qPrintable(QString::number(r.duration_ms.value_or(-1))));
        }

        const QString csv = s.f.screen.folder.filePath("shift.csv");
        const ExportResult result = export_history(history_path(), csv, shift_start);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.runs, runs);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), history_csv(recorded));
    }

    // Runs from the machine's own panel are stored under the PLC's program, beside the
    // program the screen showed; two runs that end between two polls are two rows, never
    // the first one's OK merged into the second one's NG.
    void other_panels_and_two_ends_in_a_poll() {
        ShiftFixture s;
        s.start();
        s.wait_polls(1);
        s.f.plc.sim.start_from_panel({.program = 7, .total_cp = 2, .step = 300ms, .ng = false});
        s.wait_machine_runs(1);
        s.f.plc.sim.start_from_panel({.program = 513, .total_cp = 2, .step = 300ms, .ng = true});
        s.wait_machine_runs(2);

        // Right after a poll: a run that the next poll sees, then, after its end, a short
        // one that ends before the poll after.
        const int polls = s.polls_seen();
        QTRY_VERIFY_WITH_TIMEOUT(s.polls_seen() > polls, 3000);
        s.f.plc.sim.start_from_panel({.program = 512, .total_cp = 3, .step = 300ms, .ng = false});
        QTest::qWait(1250);
        s.f.plc.sim.start_from_panel({.program = 512, .total_cp = 1, .step = 150ms, .ng = true});
        s.wait_machine_runs(4);

        const auto machine = s.f.plc.sim.machine_runs();
        const QList<RunRecord> recorded = s.history();
        QCOMPARE(recorded.size(), 4);
        QCOMPARE(recorded[0].program, 7);
        QCOMPARE(recorded[0].screen_program, std::optional<int>(512));
        QCOMPARE(recorded[0].product_name, QString("Cover"));
        QCOMPARE(recorded[1].program, 513);
        QCOMPARE(recorded[1].result, RunResult::ng);
        QStringList expected = summary(machine);
        const bool ends_apart =
            any_poll_between(s.poll_moments(), machine[2].ended, machine[3].ended);
        if (!ends_apart) // the words never showed the first one's verdict
            expected[2] = "512 verdict not seen";
        QCOMPARE(summary(recorded), expected);
        QCOMPARE(recorded[3].started.has_value(), ends_apart);
        QCOMPARE(recorded[3].checkpoints, QList<int>({1}));
    }

    // A verdict whose poll falls in a hold of the run button is stored and said on the
    // message line: the next product scanned just after the poll that saw a run's end (the
    // button would have shown it a poll later, after the call), and a run from the panel
    // that ends while a start request of the station is pending ("Start running...").
    void verdicts_that_fall_in_a_hold() {
        ShiftFixture s;
        s.start();
        Shown shown;
        shown.watch(s.f.s());
        s.wait_polls(1);
        s.f.plc.sim.start_from_panel({.program = 512, .total_cp = 3, .step = 300ms, .ng = false});
        s.wait_polls(2); // the first saw it running, the second its end
        s.f.scan("513");
        QTRY_VERIFY_WITH_TIMEOUT(shown.showed("OK"), 6000);
        QVERIFY(!shown.texts.contains("OK!"));

        s.make_ready(512);
        shown.texts.clear();
        s.wait_polls(1);
        s.f.plc.sim.start_from_panel({.program = 512, .total_cp = 1, .step = 200ms, .ng = true});
        s.f.press_start();
        QTRY_VERIFY_WITH_TIMEOUT(shown.showed("NG"), 6000);
        QVERIFY(!shown.texts.contains("NG!"));
        s.wait_polls(2);
        const QList<RunRecord> recorded = s.history();
        QCOMPARE(summary(recorded), summary(s.f.plc.sim.machine_runs()));
        QVERIFY(!recorded[1].started); // begun and ended between two polls
    }

    // Closed and started again while the machine runs: the run is stored once, by the
    // station that saw its end, with its start unknown; the shift goes on.
    void a_restart_mid_run() {
        ShiftFixture s;
        s.start();
        s.make_ready(512);
        s.f.set("total_cp", 8); // 3.6 s: still running when the new station first polls
        s.start_run();
        s.wait_polls(1);
        s.restart();
        s.wait_machine_runs(1);
        s.f.set("total_cp", 3);
        s.make_ready(512);
        s.start_run();
        s.wait_machine_runs(2);
        const QList<RunRecord> recorded = s.history();
        QCOMPARE(summary(recorded), summary(s.f.plc.sim.machine_runs()));
        QVERIFY(!recorded[0].started);
        QVERIFY(!recorded[0].duration_ms);
        QCOMPARE(recorded[0].checkpoints.size(), 8);
        QVERIFY(recorded[1].started);
    }
};

QTEST_MAIN(TestRecordedShift)
#include "test_recorded_shift.moc"
