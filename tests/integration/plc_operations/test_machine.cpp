// A whole job through the station's operations against the simulated machine, and a
// station that closes in the middle of a program call.
#include "plc/device_operations.h"
#include "plc/status_snapshot.h"
#include "plc_test_support.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"

#include <QTest>
#include <thread>

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

namespace {

// The status snapshot as key -> value.
QMap<QString, int> snapshot(const PlcConfig& config) {
    QStringList devices;
    for (const QString& key : status_snapshot_keys())
        devices << config.value(key);
    const std::vector<int> values = plc_read(config, devices);
    QMap<QString, int> out;
    for (int i = 0; i < devices.size(); ++i)
        out.insert(status_snapshot_keys()[i], values[std::size_t(i)]);
    return out;
}

} // namespace

class TestMachine : public QObject {
    Q_OBJECT
private slots:
    void an_idle_machine_reports_running_2() {
        SimulatedPlc plc({.program = 4, .total_cp = 6});
        const auto s = snapshot(plc.config);
        QCOMPARE(s["running"], 2);
        QCOMPARE(s["ready"], 0);
        QCOMPARE(s["program_data"], 4);
        QCOMPARE(s["total_cp"], 6);
    }

    void a_job_runs_through_its_checkpoints_data() {
        QTest::addColumn<bool>("ng");
        QTest::newRow("good") << false;
        QTest::newRow("bad") << true;
    }
    void a_job_runs_through_its_checkpoints() {
        QFETCH(bool, ng);
        SimulatedPlc plc({.total_cp = 3, .step = 400ms, .ng = ng});
        plc.sim.set_device("D111", 1); // a checkpoint left over from an earlier run
        calling_program(plc.config, 9, true);
        QCOMPARE(snapshot(plc.config)["ready"], 31);

        run_job(plc.config); // the run starts with the press, a second before this returns
        auto s = snapshot(plc.config);
        QCOMPARE(s["running"], 1);
        QCOMPARE(s["ready"], 0);
        QCOMPARE(s["started"], 1);
        QCOMPARE(s["p1"], 1);
        QCOMPARE(s["p3"], 0);
        QCOMPARE(s["ok"] + s["ng"], 0);

        QTRY_COMPARE_WITH_TIMEOUT(snapshot(plc.config)["running"], 2, 3000);
        s = snapshot(plc.config);
        QCOMPARE(s["ok"], ng ? 0 : 1);
        QCOMPARE(s["ng"], ng ? 1 : 0);
        QCOMPARE(s["p3"], 1);
        QCOMPARE(s["p4"], 0);
    }

    // A stop in the middle of a call ends it at once, and manual mode goes back to auto.
    void closing_the_station_interrupts_a_call() {
        SimulatedPlc plc;
        DiagnosticCapture diagnostics;
        std::stop_source stop;
        std::jthread closer([&] {
            std::this_thread::sleep_for(300ms);
            stop.request_stop();
        });
        // The analyzer does not follow exceptions, so it takes the macro's catch for dead
        // code and `begin` for never read.
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
        const auto begin = std::chrono::steady_clock::now();
        QVERIFY_THROWS_EXCEPTION(TaskInterrupted,
                                 calling_program(plc.config, 7, false, stop.get_token()));
        QVERIFY(std::chrono::steady_clock::now() - begin < 900ms); // before the 1 s wait ended
        QCOMPARE(write_summary(plc.writes()), QStringList({"M100=0", "M100=1"}));
        for (const QString& line : diagnostics.lines())
            QVERIFY(!line.startsWith("Lỗi"));
    }
};

QTEST_GUILESS_MAIN(TestMachine)
#include "test_machine.moc"
