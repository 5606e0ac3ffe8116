#pragma once
// One run of the machine as the status monitor saw it: from the poll that first showed
// it running to the poll that showed its verdict.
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
};

// "OK", "NG" or "interrupted", as the database and the export store it.
QString result_text(RunResult result);
// nullopt for a text that is none of them.
std::optional<RunResult> result_of(const QString& text);

struct RunRecord {
    int program = 0;
    QString product_name; // from the catalogue; empty when it has no record of the program
    QString line;
    QDateTime started; // UTC
    QDateTime ended;   // UTC
    RunResult result = RunResult::ng;
    QList<int> checkpoints; // the checkpoints (from 1) that passed, ascending
    // The ok and ng words at the poll that ended the run; unknown for runs recorded by
    // stations that did not keep them.
    std::optional<int> ok_bit;
    std::optional<int> ng_bit;

    qint64 duration_ms() const { return started.msecsTo(ended); }
    // Not defaulted: Qt 6.4 compares two empty lists by passing memcmp a null pointer.
    bool operator==(const RunRecord& o) const {
        return program == o.program && product_name == o.product_name && line == o.line &&
               started == o.started && ended == o.ended && result == o.result &&
               ok_bit == o.ok_bit && ng_bit == o.ng_bit &&
               std::equal(checkpoints.begin(), checkpoints.end(), o.checkpoints.begin(),
                          o.checkpoints.end());
    }
};

} // namespace tolvar
