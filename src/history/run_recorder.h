#pragma once
// Turns the status words of the polls into the runs the machine made, whatever the run
// button showed meanwhile (a call, a start request or a hold over it).
//
// A run begins at the first poll that reads running 1 or 3 and ends at the first that
// reads anything else: ok 1 makes it OK (also with ng 1), ng 1 NG, running 0 without
// either an error; with neither ok nor ng and running not 0, the next poll may still bring
// the verdict, and without it the run is stored as "verdict not seen".
//
// A run is replaced before its verdict was seen ("verdict not seen") when, while it runs,
// the program word changes, a checkpoint it had passed reads 0 again, or ok or ng read 1
// and then 0; or when its end shows another run's end (the program word changed, or a
// checkpoint it had passed reads 0 while another reads 1): that other run is stored too,
// seen only at its end. A verdict that appears between two polls of an idle machine is a
// run seen only at its end. Two runs of one program that end within one poll, the second
// passing at least the checkpoints the first had shown, read as one run: the words tell
// them apart no better.
//
// Runs under way at the station's first poll, or first seen after polls failed, have no
// known start. A run whose end fell while polls failed is stored as "interrupted", with
// the ok and ng words read when the PLC answered again.
#include "history/run_record.h"
#include "plc/status_snapshot.h"

#include <QDateTime>
#include <QList>
#include <bitset>
#include <chrono>
#include <optional>

namespace tolvar {

class RunRecorder {
public:
    using Clock = std::chrono::steady_clock;

    // One poll that read the status, with what the screen showed at that moment.
    struct Poll {
        StatusSnapshot words;
        std::optional<int> screen_program;
        QDateTime at; // UTC, the wall clock
        Clock::time_point mono;
    };

    // The runs that ended at this poll, in the order they ended (their uid, station and
    // product still to be filled in).
    QList<RunRecord> poll(const Poll& poll);
    // A poll that did not read the status.
    void poll_failed() { gap_ = true; }

    bool run_open() const { return open_.has_value(); }

private:
    using Checkpoints = std::bitset<StatusSnapshot::checkpoints>;
    struct OpenRun {
        RunRecord record;
        std::optional<Clock::time_point> mono_start;
        Checkpoints passed;                 // every checkpoint read 1 during the run
        Checkpoints last;                   // those read 1 at its latest poll
        bool verdict_while_running = false; // ok or ng read 1 at its latest poll
    };
    struct EndedRun {
        OpenRun run;
        QDateTime at;
        Clock::time_point mono;
    };

    OpenRun begin(const Poll& poll, bool start_seen) const;
    static void follow(OpenRun& run, const Poll& poll);
    static bool replaced_while_running(const OpenRun& run, const Poll& poll);
    static bool end_of_another(const OpenRun& run, const Poll& poll);
    static RunRecord finish(const OpenRun& run, RunResult result, const QDateTime& at,
                            Clock::time_point mono, const StatusSnapshot& words);
    void conclude_after_gap(const Poll& poll, bool running, QList<RunRecord>& out);
    void end_open_run(const Poll& poll, QList<RunRecord>& out);
    void end_with_words(const OpenRun& run, const Poll& poll, QList<RunRecord>& out);
    bool verdict_appeared(const Poll& poll) const;

    std::optional<OpenRun> open_;
    std::optional<EndedRun> awaiting_verdict_; // left running without ok or ng, a poll ago
    std::optional<StatusSnapshot> last_words_;
    bool gap_ = false; // polls failed since the last that read the status
};

} // namespace tolvar
