#include "history/history_store.h"

#include "shell/file_locations.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <limits>

namespace tolvar {
namespace {

// 1: the runs with their OK or NG; 2: runs whose verdict was not seen ("interrupted") and
// the ok and ng words that ended each run; 3: the plant outbox.
constexpr int schema_version = 3;

// The table as version 2 has it; `name` lets an upgrade build it beside the old one.
QString runs_table(const QString& name) {
    return QStringLiteral("CREATE TABLE %1 ("
                          " id INTEGER PRIMARY KEY,"
                          " program INTEGER NOT NULL,"
                          " product_name TEXT NOT NULL,"
                          " line TEXT NOT NULL,"
                          " started_at INTEGER NOT NULL," // ms since the epoch, UTC
                          " ended_at INTEGER NOT NULL,"
                          " duration_ms INTEGER NOT NULL,"
                          " result TEXT NOT NULL CHECK (result IN ('OK', 'NG', 'interrupted')),"
                          " checkpoints TEXT NOT NULL," // the passed checkpoints, "1 2 5"
                          " ok_bit INTEGER,"            // NULL: recorded before they were kept
                          " ng_bit INTEGER)")
        .arg(name);
}

// Each entry takes a file from the version before it to its own; all of it in one
// transaction, so that a file is either upgraded or left as it was.
const QStringList& upgrade_to(int version) {
    static const QList<QStringList> steps = {
        // 1: a new file.
        {runs_table(QStringLiteral("runs")),
         QStringLiteral("CREATE INDEX runs_by_start ON runs (started_at)")},
        // 2: the result may be "interrupted", and the ok and ng words are kept. SQLite
        // cannot change a CHECK, so the table is built anew beside the old one.
        {runs_table(QStringLiteral("runs_2")),
         QStringLiteral("INSERT INTO runs_2 (id, program, product_name, line, started_at,"
                        " ended_at, duration_ms, result, checkpoints) SELECT id, program,"
                        " product_name, line, started_at, ended_at, duration_ms, result,"
                        " checkpoints FROM runs"),
         QStringLiteral("DROP TABLE runs"), QStringLiteral("ALTER TABLE runs_2 RENAME TO runs"),
         QStringLiteral("CREATE INDEX runs_by_start ON runs (started_at)")},
        // 3: the plant outbox (src/plant/plant_outbox.h): each run for the plant database
        // with its run id, waiting until the plant has committed it.
        {QStringLiteral("CREATE TABLE plant_outbox ("
                        " seq INTEGER PRIMARY KEY AUTOINCREMENT," // the order of recording
                        " local_key TEXT NOT NULL," // the run of this database it was made from
                        " station TEXT NOT NULL,"
                        " run_id INTEGER NOT NULL,"      // the station's sequence in the plant
                        " payload TEXT,"                 // the run as JSON, while it waits
                        " recorded_at INTEGER NOT NULL," // ms since the epoch, UTC
                        " delivered_at INTEGER,"         // the plant committed it then
                        " set_aside TEXT,"               // the plant database's refusal
                        " set_aside_at INTEGER)"),
         QStringLiteral("CREATE INDEX plant_outbox_waiting ON plant_outbox (seq)"
                        " WHERE delivered_at IS NULL AND set_aside IS NULL"),
         QStringLiteral("CREATE INDEX plant_outbox_by_key ON plant_outbox (local_key)"),
         QStringLiteral("CREATE INDEX plant_outbox_by_station ON plant_outbox (station, run_id)")},
    };
    return steps[version - 1];
}

QString next_connection_name() {
    static std::atomic<int> serial{0};
    return QStringLiteral("tolvar-history-%1").arg(++serial);
}

// The columns are NOT NULL: an empty text (a program the catalogue does not know, a run
// with no checkpoint passed) is stored as "", not as SQL's NULL.
QVariant text_value(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString checkpoint_text(const QList<int>& checkpoints) {
    QStringList parts;
    for (int c : checkpoints)
        parts << QString::number(c);
    return parts.join(' ');
}

QList<int> checkpoint_list(const QString& text) {
    QList<int> checkpoints;
    for (const QString& part : text.split(' ', Qt::SkipEmptyParts))
        checkpoints << part.toInt();
    return checkpoints;
}

std::optional<int> bit_value(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

RunRecord record_of(const QSqlQuery& q) {
    RunRecord r;
    r.program = q.value(0).toInt();
    r.product_name = q.value(1).toString();
    r.line = q.value(2).toString();
    r.started = QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong(), Qt::UTC);
    r.ended = QDateTime::fromMSecsSinceEpoch(q.value(4).toLongLong(), Qt::UTC);
    r.result = result_of(q.value(5).toString()).value_or(RunResult::ng);
    r.checkpoints = checkpoint_list(q.value(6).toString());
    r.ok_bit = bit_value(q.value(7));
    r.ng_bit = bit_value(q.value(8));
    return r;
}

} // namespace

QString history_path() {
    return get_app_data_path(QStringLiteral("history.sqlite"));
}

HistoryStore::HistoryStore()
    : connection_(next_connection_name()) {}

HistoryStore::~HistoryStore() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool HistoryStore::fail(const QString& what) {
    error_ = what;
    return false;
}

bool HistoryStore::open(const QString& path, bool read_only) {
    open_ = false;
    if (read_only && !QFileInfo(path).isFile())
        return fail(QStringLiteral("no history database at %1").arg(path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    if (!db.isValid())
        return fail(QStringLiteral("the SQLite driver of Qt SQL is not installed"));
    db.setDatabaseName(path);
    // A busy file (the writer's commit) is waited for, not reported.
    db.setConnectOptions(read_only
                             ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000")
                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        return fail(db.lastError().text());
    if (!prepare_schema(read_only)) {
        db.close();
        return false;
    }
    open_ = true;
    return true;
}

// Checks the file before anything is written to it: one that is not SQLite, is damaged
// or comes from a newer station is left as it is.
bool HistoryStore::prepare_schema(bool read_only) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail(q.lastError().text());
    version_ = q.value(0).toInt();
    if (version_ > schema_version)
        return fail(QStringLiteral("written by a newer station (format %1)").arg(version_));
    // A reader meets damage in its queries; the writer looks at the whole file first (it
    // takes a few tens of milliseconds on a year of runs, on the writer's thread).
    if (read_only)
        return true;
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return fail(q.lastError().text());
    if (q.value(0).toString() != QLatin1String("ok"))
        return fail(QStringLiteral("the file is damaged: %1").arg(q.value(0).toString()));
    // Every commit reaches the disk before it counts: a run stored is a run kept.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        if (!q.exec(QString::fromLatin1(statement)))
            return fail(q.lastError().text());
    return upgrade();
}

bool HistoryStore::upgrade() {
    if (version_ == schema_version)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    QStringList statements;
    for (int v = version_ + 1; v <= schema_version; ++v)
        statements << upgrade_to(v);
    statements << QStringLiteral("PRAGMA user_version=%1").arg(schema_version);
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            const QString why = q.lastError().text();
            db.rollback();
            return fail(why);
        }
    }
    if (!db.commit())
        return fail(db.lastError().text());
    version_ = schema_version;
    return true;
}

QString HistoryStore::select_columns() const {
    // A file of version 1 has no ok and ng words.
    return QStringLiteral("SELECT program, product_name, line, started_at, ended_at, result,"
                          " checkpoints, %1 FROM runs ")
        .arg(version_ >= 2 ? QStringLiteral("ok_bit, ng_bit") : QStringLiteral("NULL, NULL"));
}

bool HistoryStore::append(const RunRecord& run) {
    if (!open_)
        return fail(QStringLiteral("the history database is not open"));
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral(
        "INSERT INTO runs (program, product_name, line, started_at, ended_at, duration_ms,"
        " result, checkpoints, ok_bit, ng_bit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(run.program);
    q.addBindValue(text_value(run.product_name));
    q.addBindValue(text_value(run.line));
    q.addBindValue(run.started.toMSecsSinceEpoch());
    q.addBindValue(run.ended.toMSecsSinceEpoch());
    q.addBindValue(run.duration_ms());
    q.addBindValue(result_text(run.result));
    q.addBindValue(text_value(checkpoint_text(run.checkpoints)));
    q.addBindValue(run.ok_bit ? QVariant(*run.ok_bit) : QVariant(QMetaType(QMetaType::Int)));
    q.addBindValue(run.ng_bit ? QVariant(*run.ng_bit) : QVariant(QMetaType(QMetaType::Int)));
    if (!q.exec())
        return fail(q.lastError().text());
    return true;
}

QList<RunRecord> HistoryStore::latest(int count) {
    QList<RunRecord> runs;
    if (!open_)
        return runs;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(select_columns() + QStringLiteral("ORDER BY id DESC LIMIT ?"));
    q.addBindValue(count);
    if (!q.exec())
        fail(q.lastError().text());
    while (q.next())
        runs << record_of(q);
    return runs;
}

QList<RunRecord> HistoryStore::runs_since(const std::optional<QDateTime>& since) {
    QList<RunRecord> runs;
    if (!open_)
        return runs;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(select_columns() + QStringLiteral("WHERE started_at >= ? ORDER BY started_at, id"));
    q.addBindValue(since ? since->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    if (!q.exec())
        fail(q.lastError().text());
    while (q.next())
        runs << record_of(q);
    return runs;
}

QList<HourOfRuns> HistoryStore::hours_of(QDate day) {
    QList<HourOfRuns> hours(24);
    for (int h = 0; h < 24; ++h)
        hours[h].hour = h;
    if (!open_)
        return hours;
    // Summed by SQLite over the index, an hour at a time: the hours' limits come from the
    // local time zone, so a day on which daylight saving time changes is counted right.
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT COUNT(*), TOTAL(result = 'OK'), TOTAL(result = 'NG'),"
                       " TOTAL(duration_ms) FROM runs WHERE started_at >= ? AND started_at < ?"));
    for (int h = 0; h < 24; ++h) {
        const QDateTime from(day, QTime(h, 0));
        const QDateTime to =
            h == 23 ? day.addDays(1).startOfDay() : QDateTime(day, QTime(h + 1, 0));
        q.addBindValue(from.toMSecsSinceEpoch());
        q.addBindValue(to.toMSecsSinceEpoch());
        if (!q.exec() || !q.next()) {
            fail(q.lastError().text());
            return hours;
        }
        const int runs = q.value(0).toInt();
        hours[h].ok = int(q.value(1).toLongLong());
        hours[h].ng = int(q.value(2).toLongLong());
        hours[h].mean_cycle_ms = runs ? qint64(q.value(3).toDouble()) / runs : 0;
        q.finish();
    }
    return hours;
}

} // namespace tolvar
