/*
 * Converts run results to their stored texts and back, and makes the uid of a run.
 */
#include "history/run_record.h"

#include <QUuid>

namespace tolvar {

QString result_text(RunResult result) {
    switch (result) {
    case RunResult::ok:
        return QStringLiteral("OK");
    case RunResult::ng:
        return QStringLiteral("NG");
    case RunResult::interrupted:
        return QStringLiteral("interrupted");
    case RunResult::verdict_not_seen:
        return QStringLiteral("verdict not seen");
    case RunResult::error:
        return QStringLiteral("error");
    }
    return QString();
}

std::optional<RunResult> result_of(const QString& text) {
    // Compares through result_text(), so both directions agree; a new RunResult must join this
    // list too. The match is exact: "ok" gives nullopt.
    for (const RunResult r : {RunResult::ok, RunResult::ng, RunResult::interrupted,
                              RunResult::verdict_not_seen, RunResult::error})
        if (text == result_text(r))
            return r;
    return std::nullopt;
}

QString new_run_uid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace tolvar
