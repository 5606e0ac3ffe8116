#pragma once
// One run of the machine as the station's status polls saw it: from the poll that first
// showed it running to the poll that showed how it ended. docs/history.md describes
// every field as the database stores it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

namespace tolvar {

enum class RunResult {
    ok,
    ng,
    // The run ended while the PLC did not answer: its verdict was never seen.
    interrupted,
    // Another run began (or the machine cleared its result) before a verdict was seen.
    verdict_not_seen,
    // The machine left the run reporting neither ok nor ng, with its running word at 0.
    error,
};

// "OK", "NG", "interrupted", "verdict not seen" or "error", as the database and the
// export store it.
QString result_text(RunResult result);
// nullopt for a text that is none of them.
std::optional<RunResult> result_of(const QString& text);

struct RunRecord {
    // The run's number in the station's database, ascending in the order the runs were
    // recorded and never used again; set on the runs read back, not compared.
    std::optional<qint64> id;
    // Made when the run is recorded, so that a run written again after a failure is stored
    // once; empty in runs recorded before it was kept.
    QString uid;
    std::optional<QString> station;    // config.ini's `station`; unknown in older runs
    int program = 0;                   // the PLC's program word at the poll that saw the run begin
    std::optional<int> screen_program; // the program the operator screen showed then
    QString product_name; // from the catalogue; empty when it has no record of the program
    QString line;
    std::optional<QDateTime> started; // UTC; unknown for a run already under way when seen
    QDateTime ended;                  // UTC
    // Between the two polls on the monotonic clock, so that a step of the wall clock does
    // not change it; unknown with the start.
    std::optional<qint64> duration_ms;
    RunResult result = RunResult::ng;
    QList<int> checkpoints;                  // the checkpoints (from 1) that passed, ascending
    std::optional<int> expected_checkpoints; // the PLC's total_cp word during the run
    // The ok and ng words at the poll that ended the run; unknown for runs recorded by
    // stations that did not keep them.
    std::optional<int> ok_bit;
    std::optional<int> ng_bit;

    // Not defaulted: Qt 6.4 compares two empty lists by passing memcmp a null pointer.
    bool operator==(const RunRecord& o) const {
        return uid == o.uid && station == o.station && program == o.program &&
               screen_program == o.screen_program && product_name == o.product_name &&
               line == o.line && started == o.started && ended == o.ended &&
               duration_ms == o.duration_ms && result == o.result &&
               expected_checkpoints == o.expected_checkpoints && ok_bit == o.ok_bit &&
               ng_bit == o.ng_bit &&
               std::equal(checkpoints.begin(), checkpoints.end(), o.checkpoints.begin(),
                          o.checkpoints.end());
    }
};

// A fresh uid for a run being recorded.
QString new_run_uid();

} // namespace tolvar
