#include "history/run_record.h"

namespace tolvar {

QString result_text(RunResult result) {
    switch (result) {
    case RunResult::ok:
        return QStringLiteral("OK");
    case RunResult::ng:
        return QStringLiteral("NG");
    case RunResult::interrupted:
        return QStringLiteral("interrupted");
    }
    return QString();
}

std::optional<RunResult> result_of(const QString& text) {
    for (const RunResult r : {RunResult::ok, RunResult::ng, RunResult::interrupted})
        if (text == result_text(r))
            return r;
    return std::nullopt;
}

} // namespace tolvar
