// Every bit back at rest after a link that breaks: a fault (connection dropped, garbage, a
// stalled answer, an end code) at each write of the program call, the start pulse and Servo
// ON, against a simulated PLC that serves one client. After each, the failed sequence has
// put its bits back within 5 s of the fault, and the next sequence makes its edges.
#include "plc/device_operations.h"
#include "plc/plc_link.h"
#include "plc_test_support.h"
#include "shell/diagnostics.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <mutex>
#include <thread>

using namespace tolvar;
using namespace tolvar::testing;

Q_DECLARE_METATYPE(tolvar::plcsim::WriteFault)

namespace {

using Sequence = std::function<void(const PlcConfig&)>;

const QStringList full_call{"M100=0", "D100=7", "M101=1", "M101=0", "M100=1", "M103=1", "M103=0"};
const QStringList pulse_writes{"M104=1", "M104=0"};
const QStringList servo_on_writes{"M100=1", "M103=1", "M103=0"};

// A row for each fault at each of `writes`, from `first` to `last` (counted from 1).
void fault_rows(const QStringList& writes, int first, int last) {
    QTest::addColumn<int>("nth");
    QTest::addColumn<plcsim::WriteFault>("fault");
    const std::pair<const char*, plcsim::WriteFault> faults[] = {
        {"dropped", plcsim::WriteFault::drop},
        {"garbage", plcsim::WriteFault::garbage},
        {"stalled", plcsim::WriteFault::stall},
        {"end code", plcsim::WriteFault::end_code}};
    for (int nth = first; nth <= last; ++nth)
        for (const auto& [name, fault] : faults)
            QTest::addRow("%d %s %s", nth, qPrintable(writes[nth - 1]), name) << nth << fault;
}

// The bits of the machine at rest: auto mode, every pulse off.
QString away_from_rest(const SimulatedPlc& plc) {
    QStringList away;
    for (const auto& [device, rest] : {std::pair{"M100", 1}, {"M101", 0}, {"M103", 0}, {"M104", 0}})
        if (plc.sim.device(device) != rest)
            away << QString("%1=%2").arg(device).arg(plc.sim.device(device));
    return away.join(' ');
}

void check_put_back(const Sequence& run, const QStringList& writes) {
    QFETCH(int, nth);
    QFETCH(plcsim::WriteFault, fault);
    SimulatedPlc plc;
    plc.sim.set_device("M100", 1);
    plc.sim.fail_write(nth, fault);
    DiagnosticCapture diagnostics;
    QVERIFY(failure_text([&] { run(plc.config); }) != "no failure");
    const auto done = plcsim::Clock::now();
    QCOMPARE(away_from_rest(plc), QString());
    const auto tried = plc.writes();
    QVERIFY(int(tried.size()) >= nth);
    const double took = std::chrono::duration<double>(done - tried[size_t(nth - 1)].at).count();
    QVERIFY2(took < 5.0, qPrintable(QString("back at rest %1 s after the fault").arg(took)));
    QVERIFY(PlcLink::to("127.0.0.1", plc.sim.port()).pending().empty());
    QCOMPARE(plc.sim.connections_refused(), 0);

    // The next sequence starts from rest and makes every edge of its own.
    plc.sim.clear_log();
    run(plc.config);
    QCOMPARE(write_summary(plc.writes()), writes);
    QCOMPARE(away_from_rest(plc), QString());
}

void call(const PlcConfig& config) {
    calling_program(config, 7);
}

void pulse(const PlcConfig& config) {
    run_job(config);
}

} // namespace

class TestPutBack : public QObject {
    Q_OBJECT

private slots:
    void program_call_select_data() { fault_rows(full_call, 1, 4); }
    void program_call_select() { check_put_back(call, full_call); }

    void program_call_enable_data() { fault_rows(full_call, 5, 7); }
    void program_call_enable() { check_put_back(call, full_call); }

    void start_pulse_data() { fault_rows(pulse_writes, 1, 2); }
    void start_pulse() { check_put_back(pulse, pulse_writes); }

    void servo_on_data() { fault_rows(servo_on_writes, 1, 3); }
    void servo_on() {
        QTemporaryDir dir;
        check_put_back([&](const PlcConfig& config) { prepare(write_plc_ini(dir, config)); },
                       servo_on_writes);
    }

    // While the PLC refuses every connection, the bit waits, listed on the link, and is put
    // back once the PLC answers again; a closing station gives up after 5 s and says so.
    void a_bit_waits_until_the_plc_answers() {
        SimulatedPlc plc;
        PlcLink& link = PlcLink::to("127.0.0.1", plc.sim.port());
        std::vector<PendingRelease> seen;
        std::mutex seen_mutex;
        const int id = link.add_listener([&](const std::vector<PendingRelease>& pending) {
            std::lock_guard lock(seen_mutex);
            if (!pending.empty())
                seen = pending;
        });
        plcsim::Faults refusing;
        refusing.refuse_connections = true;
        // Unplugged while the switch is pressed: its release finds no PLC.
        std::thread unplug([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            plc.sim.set_faults(refusing);
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            plc.sim.set_faults({});
        });
        QCOMPARE(failure_text([&] { run_job(plc.config); }), QString("connect error"));
        unplug.join();
        link.remove_listener(id);
        QCOMPARE(plc.sim.device("M104"), 0);
        QVERIFY(link.pending().empty());
        std::lock_guard lock(seen_mutex);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].device, QString("M104"));
        QCOMPARE(seen[0].key, QString("sw"));
        QVERIFY(seen[0].tries >= 1);
    }

    void a_closing_station_gives_up_after_five_seconds() {
        SimulatedPlc plc;
        std::stop_source stop;
        plcsim::Faults refusing;
        refusing.refuse_connections = true;
        // The station closes while the switch is pressed and the PLC is unplugged.
        std::thread unplug([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            plc.sim.set_faults(refusing);
            stop.request_stop();
        });
        DiagnosticCapture diagnostics;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(failure_text([&] { run_job(plc.config, stop.get_token()); }) == "interrupted");
        unplug.join();
        QVERIFY2(clock.elapsed() > 5400 && clock.elapsed() < 7500,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(plc.sim.device("M104"), 1);
        QVERIFY(!diagnostics.lines()
                     .filter(QRegularExpression("^Stopping: M104 \\(sw\\) could not be put back "
                                                "to 0: "))
                     .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPutBack)
#include "test_put_back.moc"
