#include "plc/run_state.h"

namespace tolvar {

QString run_state_name(RunState state) {
    switch (state) {
    case RunState::normal:
        return QStringLiteral("normal");
    case RunState::ready:
        return QStringLiteral("ready");
    case RunState::running:
        return QStringLiteral("running");
    case RunState::ok:
        return QStringLiteral("ok");
    case RunState::ng:
        return QStringLiteral("ng");
    case RunState::error:
        return QStringLiteral("error");
    case RunState::calling:
        return QStringLiteral("calling");
    case RunState::already_called:
        return QStringLiteral("already_called");
    case RunState::sw_on:
        return QStringLiteral("sw_on");
    }
    return QString();
}

} // namespace tolvar
