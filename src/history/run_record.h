#pragma once
// One run of the machine as the status monitor saw it: from the poll that first showed
// it running to the poll that showed its verdict.
#include <QDateTime>
#include <QList>
#include <QString>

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
    bool operator==(const RunRecord&) const = default;
};

} // namespace tolvar
