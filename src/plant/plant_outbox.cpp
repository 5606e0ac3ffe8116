/*
 * Keeps the runs meant for the plant database in a table of the local SQLite file and tracks what
 * became of each. add() numbers and stores them, waiting() hands out the oldest, and
 * mark_delivered() or set_aside() ends a run's wait. Rows are never deleted here, which is what
 * lets add() recognise a repeated key and keep run ids from being used twice. open() must succeed
 * first, since the other methods look up its connection by name. Failures come back as return
 * values, mostly with the text in error().
 */
#include "plant/plant_outbox.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace tolvar {
namespace {

QString next_connection_name() {
    // Qt keeps connections in one process-wide list by name, so each outbox needs its own. The
    // counter is atomic because outboxes may be made on different threads.
    static std::atomic<int> serial{0};
    return QStringLiteral("tolvar-outbox-%1").arg(++serial);
}

// A row waits while both columns are NULL. The queries share this text so that they agree on which
// runs wait.
constexpr const char* waiting_clause = "delivered_at IS NULL AND set_aside IS NULL";

} // namespace

PlantOutbox::PlantOutbox()
    : connection_(next_connection_name()) {}

PlantOutbox::~PlantOutbox() {
    if (QSqlDatabase::contains(connection_)) {
        // The handle is a temporary that is gone by the end of this line; removeDatabase() wants
        // no handle to the connection left in use.
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool PlantOutbox::fail(const QString& what) {
    error_ = what;
    return false;
}

bool PlantOutbox::open(const QString& path, bool read_only) {
    // Cleared first, so a failed reopening leaves the outbox closed and add() refuses to work.
    open_ = false;
    // SQLite would create an empty database at a path that does not exist, so the file is checked
    // before opening.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no history database at %1 yet").arg(path));
    QSqlDatabase db = QSqlDatabase::contains(connection_)
                          ? QSqlDatabase::database(connection_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    if (!db.isValid())
        return fail(QStringLiteral("the SQLite driver of Qt SQL is not installed"));
    db.setDatabaseName(path);
    // Another connection may hold the file's lock, as the history store writes to it too; SQLite
    // then tries for up to 5000 ms before it reports an error.
    db.setConnectOptions(read_only
                             ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                               "'plant_outbox'")))
        return fail(q.lastError().text());
    if (!q.next())
        return fail(QStringLiteral("the history database %1 has no outbox yet").arg(path));
    q.finish();
    // The history store commits with every change synced; the outbox does the same, so
    // that a run marked delivered or added is so after a power loss too.
    if (!read_only && !q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return fail(q.lastError().text());
    open_ = true;
    return true;
}

bool PlantOutbox::holds(const QString& key) {
    // An empty key identifies no run, so runs without one are never taken for repeats.
    if (key.isEmpty())
        return false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT 1 FROM plant_outbox WHERE local_key = ? LIMIT 1"));
    q.addBindValue(key);
    return q.exec() && q.next();
}

qint64 PlantOutbox::next_run_id(const QString& station) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Delivered and set-aside rows count too, so their ids are not given out again. With 41 as the
    // highest id the answer is 42, for a station without rows it is 1, and -1 means the query
    // failed.
    q.prepare(
        QStringLiteral("SELECT COALESCE(MAX(run_id), 0) FROM plant_outbox WHERE station = ?"));
    q.addBindValue(station);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong() + 1;
}

// All runs are added or none. An empty list is a success in which every key was already held,
// while nullopt is a failure.
std::optional<QList<PlantRun>> PlantOutbox::add(const QList<std::pair<QString, PlantRun>>& runs,
                                                qint64 recorded_ms) {
    if (!open_) {
        fail(QStringLiteral("the outbox is not open"));
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        fail(db.lastError().text());
        return std::nullopt;
    }
    QList<PlantRun> added;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO plant_outbox (local_key, station, run_id, payload,"
                             " recorded_at) VALUES (?, ?, ?, ?, ?)"));
    for (const auto& [key, given] : runs) {
        if (holds(key))
            continue; // handed over again: the history tried its spool once more
        PlantRun run = given;
        // Earlier inserts of this transaction are visible to the query, so two new runs of one
        // station get 42 and 43, not 42 twice.
        run.run_id = next_run_id(run.station);
        q.addBindValue(key);
        q.addBindValue(run.station);
        q.addBindValue(run.run_id);
        q.addBindValue(QString::fromStdString(plant_run_json(run).dump()));
        q.addBindValue(recorded_ms);
        // The -1 of a failed next_run_id() is caught here, before a row with that id can be
        // written.
        if (run.run_id <= 0 || !q.exec()) {
            fail(q.lastError().text());
            db.rollback();
            return std::nullopt;
        }
        added << run;
    }
    if (!db.commit()) {
        fail(db.lastError().text());
        db.rollback();
        return std::nullopt;
    }
    return added;
}

// May return fewer than `limit` runs although more are waiting, because unreadable rows use up
// places in the result. A failed query gives an empty list and sets error().
QList<PlantOutbox::Waiting> PlantOutbox::waiting(int limit) {
    QList<Waiting> found;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT seq, station, run_id, payload, recorded_at FROM plant_outbox"
                             " WHERE %1 ORDER BY seq LIMIT ?")
                  .arg(QLatin1String(waiting_clause)));
    q.addBindValue(limit);
    if (!q.exec()) {
        fail(q.lastError().text());
        return found;
    }
    while (q.next()) {
        Waiting w;
        w.seq = q.value(0).toLongLong();
        w.recorded_ms = q.value(4).toLongLong();
        const auto json =
            nlohmann::ordered_json::parse(q.value(3).toString().toStdString(), nullptr, false);
        const std::optional<PlantRun> run = plant_run_of_json(json);
        if (!run) {
            // Only this station writes the table; a copy that does not read is damage, and
            // it must not hold back the runs behind it.
            set_aside(w.seq, QStringLiteral("the outbox's copy of the run cannot be read"),
                      w.recorded_ms);
            continue;
        }
        w.run = *run;
        // The columns are the run's ids: a renumbering changes them, not the copy.
        w.run.station = q.value(1).toString();
        w.run.run_id = q.value(2).toLongLong();
        found << w;
    }
    return found;
}

// One transaction marks all the runs or none. The payload goes, but key and run id stay for
// holds() and next_run_id(). A seq without a row changes nothing and is no error.
bool PlantOutbox::mark_delivered(const QList<qint64>& seqs, qint64 at_ms) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("UPDATE plant_outbox SET delivered_at = ?, payload = NULL WHERE seq = ?"));
    for (qint64 seq : seqs) {
        q.addBindValue(at_ms);
        q.addBindValue(seq);
        if (!q.exec()) {
            const QString why = q.lastError().text();
            db.rollback();
            return fail(why);
        }
    }
    if (!db.commit()) {
        // Taken before the rollback, which can replace the connection's last error.
        const QString why = db.lastError().text();
        db.rollback();
        return fail(why);
    }
    return true;
}

bool PlantOutbox::set_aside(qint64 seq, const QString& reason, qint64 at_ms) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(
        QStringLiteral("UPDATE plant_outbox SET set_aside = ?, set_aside_at = ? WHERE seq = ?"));
    // A null string would be stored as NULL, and the run would go on waiting; the column must hold
    // some text.
    q.addBindValue(reason.isEmpty() ? QStringLiteral("refused") : reason);
    q.addBindValue(at_ms);
    q.addBindValue(seq);
    return q.exec() || fail(q.lastError().text());
}

bool PlantOutbox::renumber_waiting(const QString& station, qint64 first) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT MIN(run_id) FROM plant_outbox WHERE station = ? AND %1")
                  .arg(QLatin1String(waiting_clause)));
    q.addBindValue(station);
    if (!q.exec() || !q.next())
        return fail(q.lastError().text());
    // MIN over no rows gives one row holding NULL: nothing waits, so there is nothing to renumber.
    if (q.value(0).isNull())
        return true;
    // Waiting ids 3, 5 and 6 with `first` 101 give a shift of 98 and become 101, 103 and 104; gaps
    // stay. If the lowest is already 101 or more, the shift is not positive and the ids are left
    // alone.
    const qint64 shift = first - q.value(0).toLongLong();
    q.finish();
    if (shift <= 0)
        return true;
    // Ascending ids stay ascending, and nothing below `first` is used again.
    q.prepare(QStringLiteral("UPDATE plant_outbox SET run_id = run_id + ? WHERE station = ? AND %1")
                  .arg(QLatin1String(waiting_clause)));
    q.addBindValue(shift);
    q.addBindValue(station);
    return q.exec() || fail(q.lastError().text());
}

PlantOutbox::Summary PlantOutbox::summary() {
    Summary s;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT COUNT(*), MIN(recorded_at) FROM plant_outbox WHERE %1")
                   .arg(QLatin1String(waiting_clause))) &&
        q.next()) {
        s.waiting = q.value(0).toInt();
        if (!q.value(1).isNull())
            s.oldest_waiting_ms = q.value(1).toLongLong();
    }
    q.finish();
    if (q.exec(QStringLiteral("SELECT station, run_id, set_aside FROM plant_outbox WHERE "
                              "set_aside IS NOT NULL ORDER BY seq DESC"))) {
        // Every set-aside run is counted, but only the first ten rows, the newest, are listed.
        while (q.next()) {
            ++s.set_aside;
            if (s.latest_set_aside.size() < 10)
                s.latest_set_aside << SetAside{q.value(0).toString(), q.value(1).toLongLong(),
                                               q.value(2).toString()};
        }
    }
    return s;
}

// A key the outbox does not hold is missing from the result. If a key has several rows, the one
// with the highest seq counts.
QHash<QString, PlantOutbox::Standing> PlantOutbox::standings(const QStringList& keys) {
    QHash<QString, Standing> found;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT delivered_at, set_aside, set_aside_at FROM plant_outbox"
                             " WHERE local_key = ? ORDER BY seq DESC LIMIT 1"));
    for (const QString& key : keys) {
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            continue;
        Standing s;
        // Delivery is tested first, so a row with both marks reads as delivered.
        if (!q.value(0).isNull()) {
            s.delivery = Delivery::delivered;
            s.at_ms = q.value(0).toLongLong();
        } else if (!q.value(1).isNull()) {
            s.delivery = Delivery::set_aside;
            s.reason = q.value(1).toString();
            s.at_ms = q.value(2).toLongLong();
        } else {
            s.delivery = Delivery::waiting;
        }
        found.insert(key, s);
        // Ends this result so that the prepared statement can be run again with the next key.
        q.finish();
    }
    return found;
}

} // namespace tolvar
