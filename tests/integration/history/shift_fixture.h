#pragma once
// A shift against the simulated machine: the operator screen of a station that polls it,
// runs started from the screen (the operator's Enter and Ctrl+Enter) or from the machine's
// own panel, the machine's own log of its runs, and the station's history beside it.
#include "history/history_spool.h"
#include "history/history_store.h"
#include "integration/monitor/monitor_fixture.h"

#include <atomic>
#include <mutex>

namespace tolvar::testing {

inline ProductList shift_catalogue() {
    return {{"P300", "512", "Bracket"}, {"P750", "513", "Plate"}, {"P110", "7", "Cover"}};
}

inline void remove_history() {
    for (const char* part : {"", "-wal", "-shm"})
        QFile::remove(history_path() + part);
    QFile::remove(history_spool_path(history_path()));
}

struct ShiftFixture {
    using Clock = plcsim::Clock;

    explicit ShiftFixture(plcsim::MachineOptions machine = {.program = 512,
                                                            .total_cp = 3,
                                                            .step = std::chrono::milliseconds(400),
                                                            .ng = false})
        : f(machine) {
        remove_history();
        for (const char* image : {"512.png", "513.png", "7.png"})
            f.screen.add_image(image);
        // A poll ends with the read of its last word: the moments of the polls, as the
        // machine saw them.
        const QString last_word = f.plc.config.value("p20");
        f.plc.sim.set_log_listener([this, last_word](const plcsim::LoggedRequest& r) {
            if (r.command != 0x0401 || r.device != last_word)
                return;
            std::lock_guard lock(polls_mutex);
            polls.push_back(r.at);
        });
    }

    // Starts (or starts again) the station; it takes over the PLC's program.
    void start() {
        f.start();
        f.screen.app->catalogue().replace(shift_catalogue());
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->prg().has_value(), 4000);
    }

    // The station closed and started again, as an operator does.
    void restart() {
        f.s().run_history()->flush();
        f.screen.app.reset();
        start();
    }

    int polls_seen() {
        std::lock_guard lock(polls_mutex);
        return int(polls.size());
    }
    std::vector<Clock::time_point> poll_moments() {
        std::lock_guard lock(polls_mutex);
        return polls;
    }
    // Waits until `n` more polls have read the status (and been applied).
    void wait_polls(int n) {
        const int until = polls_seen() + n;
        QTRY_VERIFY_WITH_TIMEOUT(polls_seen() >= until, 3000 * n);
        QTest::qWait(50);
    }

    // The machine made ready for a run of `program`, shown on screen: Enter calls it when
    // the PLC holds another; otherwise the machine's own reset makes it ready again.
    void make_ready(int program) {
        f.s().popups()->acknowledge_popup(); // as the operator closes a message first
        if (f.plc.sim.device(f.device("program_data")) != program) {
            f.scan(QString::number(program));
        } else {
            if (f.s().image_name() != QString::number(program)) {
                f.s().set_image_name(QString::number(program));
                f.s().load_image(false);
            }
            f.set("ready", 31);
        }
        // The button may still say "NG!" (an NG stays NG until the next run): what counts is
        // that a poll saw the machine ready for the program on screen.
        QTRY_VERIFY_WITH_TIMEOUT(f.plc.sim.device(f.device("ready")) == 31 &&
                                     f.plc.sim.device(f.device("program_data")) == program,
                                 9000);
        wait_polls(1);
        const MachineView view = f.s().machine_view();
        QCOMPARE(view.plc_program, std::optional<int>(program));
        QCOMPARE(view.screen_program, std::optional<int>(program));
        QVERIFY(!view.machine_running);
        QTRY_VERIFY_WITH_TIMEOUT(!f.s().popups()->popup_open(), 3000);
    }

    // Ctrl+Enter; returns once the machine runs.
    void start_run() const {
        const std::size_t before = f.plc.sim.machine_runs().size();
        f.press_start();
        QTRY_VERIFY_WITH_TIMEOUT(f.plc.sim.device(f.device("running")) == 1, 5000);
        QCOMPARE(f.plc.sim.machine_runs().size(), before);
    }

    // Waits until the machine has ended `count` runs in all and two polls have seen it.
    void wait_machine_runs(std::size_t count) {
        QTRY_VERIFY_WITH_TIMEOUT(f.plc.sim.machine_runs().size() >= count, 15000);
        wait_polls(2);
    }

    QList<RunRecord> history() const {
        f.s().run_history()->flush();
        HistoryStore store;
        if (!store.open(history_path(), true))
            return {};
        QList<RunRecord> runs = store.latest(100000);
        std::reverse(runs.begin(), runs.end());
        return runs;
    }

    MonitorFixture f;
    std::mutex polls_mutex;
    std::vector<Clock::time_point> polls;
};

// The machine's verdict as the history stores it.
inline QString machine_result(const plcsim::MachineRun& run) {
    return !run.ok ? "verdict not seen" : *run.ok ? "OK" : "NG";
}

// "program result" of each run, for comparing the history with the machine's own log.
inline QStringList summary(const std::vector<plcsim::MachineRun>& runs) {
    QStringList out;
    for (const auto& r : runs)
        out << QStringLiteral("%1 %2").arg(r.program).arg(machine_result(r));
    return out;
}
inline QStringList summary(const QList<RunRecord>& runs) {
    QStringList out;
    for (const auto& r : runs)
        out << QStringLiteral("%1 %2").arg(r.program).arg(result_text(r.result));
    return out;
}

} // namespace tolvar::testing
