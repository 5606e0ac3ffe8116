#pragma once
// One run of the machine as the status monitor saw it: from the poll that first showed
// it running to the poll that showed its verdict.
#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>

namespace tolvar {

struct RunRecord {
    int program = 0;
    QString product_name; // from the catalogue; empty when it has no record of the program
    QString line;
    QDateTime started; // UTC
    QDateTime ended;   // UTC
    bool ok = false;
    QList<int> checkpoints; // the checkpoints (from 1) that passed, ascending

    qint64 duration_ms() const { return started.msecsTo(ended); }
    // Not defaulted: Qt 6.4 compares two empty lists by passing memcmp a null pointer.
    bool operator==(const RunRecord& o) const {
        return program == o.program && product_name == o.product_name && line == o.line &&
               started == o.started && ended == o.ended && ok == o.ok &&
               std::equal(checkpoints.begin(), checkpoints.end(), o.checkpoints.begin(),
                          o.checkpoints.end());
    }
};

} // namespace tolvar
