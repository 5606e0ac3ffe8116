// The run history as the station would write it: Qt SQL's SQLite driver, the database
// identified as the station's and taking a write (in a transaction that is rolled back),
// and the runs that still wait in the spool beside it.
#include "check/station_check.h"
#include "history/history_spool.h"
#include "history/history_store.h"

#include <QFileInfo>

namespace tolvar {

CheckResult check_history(const QString& database) {
    CheckResult r(QStringLiteral("history"));
    r.details["file"] = utf8(database);
    HistoryStore store;
    r.ok = store.try_write(database);
    const int waiting = int(HistorySpool(history_spool_path(database)).runs().size());
    r.details["waiting_runs"] = waiting;
    r.details["exists"] = QFileInfo::exists(database);
    QString line =
        !r.ok ? QStringLiteral("%1 cannot be written: %2").arg(database, store.error())
        : QFileInfo::exists(database)
            ? QStringLiteral("%1 takes a write").arg(database)
            : QStringLiteral("%1 does not exist yet; its folder takes a database").arg(database);
    if (waiting > 0)
        line += QStringLiteral("; %1 runs wait in %2 for it")
                    .arg(waiting)
                    .arg(history_spool_path(database));
    r.line = line;
    return r;
}

} // namespace tolvar
