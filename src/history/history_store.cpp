/*
 * Stores runs in an SQLite file and reads them back as lists and hourly sums. open() identifies
 * the file, adds a Qt SQL connection under the store's own name and prepares the schema; for a
 * writer this includes a check of the file and the upgrade. append() then writes each batch in one
 * transaction, while the reading methods go by format_, so that an older file opened read-only can
 * still be listed. Failures pass through fail() and fail_sql(), which leave the text and the kind
 * for error() and failure().
 */
#include "history/history_store.h"

#include "history/history_file.h"
#include "shell/file_locations.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace tolvar {
namespace {

// Qt keeps connections by name for the whole process, so each store needs a name of its own; the
// counter is atomic because stores may be made on different threads.
QString next_connection_name() {
    static std::atomic<int> serial{0};
    return QStringLiteral("tolvar-history-%1").arg(++serial);
}

// The file's identity while it keeps its name: a file put in its place has another.
qint64 file_identity(const QString& path) {
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The device number is mixed in above the low 40 bits, so equal inodes on two devices differ:
    // inode 7 gives 1099511627783 on device 1 and 2199023255559 on device 2.
    return qint64(st.st_ino) ^ (qint64(st.st_dev) << 40);
#else
    Q_UNUSED(path);
    return 0;
#endif
}

// The columns are NOT NULL: an empty text (a program the catalogue does not know, a run
// with no checkpoint passed) is stored as "", not as SQL's NULL.
QVariant text_value(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

template <typename T> QVariant value_or_null(const std::optional<T>& value, QMetaType::Type type) {
    return value ? QVariant::fromValue(*value) : QVariant(QMetaType(type));
}

QVariant time_value(const std::optional<QDateTime>& time) {
    return time ? QVariant(time->toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

// Checkpoints 1, 2 and 5 are stored as "1 2 5"; an empty list becomes an empty text.
QString checkpoint_text(const QList<int>& checkpoints) {
    QStringList parts;
    for (int c : checkpoints)
        parts << QString::number(c);
    return parts.join(' ');
}

QList<int> checkpoint_list(const QString& text) {
    QList<int> checkpoints;
    // Skipping empty parts makes an empty text an empty list; without it the list would hold a
    // single 0.
    for (const QString& part : text.split(' ', Qt::SkipEmptyParts))
        checkpoints << part.toInt();
    return checkpoints;
}

template <typename T> std::optional<T> optional_of(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<T>(v.value<T>());
}

std::optional<QDateTime> time_of(const QVariant& v) {
    return v.isNull()
               ? std::nullopt
               : std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC));
}

// In the order of select_columns().
RunRecord record_of(const QSqlQuery& q) {
    // The numbers are positions in the SELECT, so a column added or moved there has to move here
    // too. NULLs become empty optionals, which is also how columns that an older format lacks
    // arrive.
    RunRecord r;
    r.id = q.value(0).toLongLong();
    r.uid = q.value(1).toString();
    r.station = optional_of<QString>(q.value(2));
    r.program = q.value(3).toInt();
    r.screen_program = optional_of<int>(q.value(4));
    r.product_name = q.value(5).toString();
    r.line = q.value(6).toString();
    r.started = time_of(q.value(7));
    r.ended = time_of(q.value(8)).value_or(QDateTime());
    r.duration_ms = optional_of<qint64>(q.value(9));
    r.result = result_of(q.value(10).toString()).value_or(RunResult::ng);
    r.checkpoints = checkpoint_list(q.value(11).toString());
    r.expected_checkpoints = optional_of<int>(q.value(12));
    r.ok_bit = optional_of<int>(q.value(13));
    r.ng_bit = optional_of<int>(q.value(14));
    return r;
}

// SQLite's primary result code of a failed statement (Qt reports the extended one, and
// for a failed commit only SQLite's text).
int sqlite_code(const QSqlError& error) {
    // The low byte of an extended code is the primary one: 517 gives 517 - 512 = 5, busy. Without
    // a number the text is searched, and when nothing matches the result is -1, which fail_sql()
    // treats as any other error.
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    if (number)
        return code & 0xff;
    const QString text = error.databaseText();
    for (const auto& [words, known] :
         {std::pair{"database is locked", 5}, std::pair{"database table is locked", 6},
          std::pair{"database or disk is full", 13}, std::pair{"disk image is malformed", 11},
          std::pair{"file is not a database", 26}})
        if (text.contains(QLatin1String(words)))
            return known;
    return -1;
}

// A run whose uid is stored already is left out before it is given a number, so that the
// numbers follow one another.
constexpr const char* insert_run =
    "INSERT INTO runs (uid, station, program, screen_program, product_name, line, started_at,"
    " ended_at, duration_ms, result, checkpoints, expected_checkpoints, ok_bit, ng_bit)"
    " SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"
    " WHERE NOT EXISTS (SELECT 1 FROM runs WHERE uid = ?)";

// Binding goes by position, so the order here has to match the columns in insert_run; the uid
// comes twice, as the first value and as the fifteenth, for the WHERE.
void bind_run(QSqlQuery& q, const RunRecord& run) {
    // An empty uid is bound as NULL. Since nothing equals NULL in SQL, the NOT EXISTS test holds,
    // and such runs are not taken for copies of each other.
    const QVariant uid = run.uid.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : run.uid;
    q.addBindValue(uid);
    q.addBindValue(value_or_null(run.station, QMetaType::QString));
    q.addBindValue(run.program);
    q.addBindValue(value_or_null(run.screen_program, QMetaType::Int));
    q.addBindValue(text_value(run.product_name));
    q.addBindValue(text_value(run.line));
    q.addBindValue(time_value(run.started));
    q.addBindValue(run.ended.toMSecsSinceEpoch());
    q.addBindValue(value_or_null(run.duration_ms, QMetaType::LongLong));
    q.addBindValue(result_text(run.result));
    q.addBindValue(text_value(checkpoint_text(run.checkpoints)));
    q.addBindValue(value_or_null(run.expected_checkpoints, QMetaType::Int));
    q.addBindValue(value_or_null(run.ok_bit, QMetaType::Int));
    q.addBindValue(value_or_null(run.ng_bit, QMetaType::Int));
    q.addBindValue(uid);
}

// The local midnight-based limits of an hour, so that a day on which daylight saving time
// changes is counted right.
std::pair<qint64, qint64> hour_limits(QDate day, int hour) {
    // Both limits are local wall-clock times turned into milliseconds since the epoch. The query
    // leaves the end out, so a run at 13:59:59.999 counts in hour 13 and one at 14:00 in hour 14.
    const QDateTime from(day, QTime(hour, 0));
    // 24:00 is not a valid QTime, so the last hour ends where the next day starts.
    const QDateTime to =
        hour == 23 ? day.addDays(1).startOfDay() : QDateTime(day, QTime(hour + 1, 0));
    return {from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()};
}

} // namespace

QString history_path() {
    return is_development_layout() ? resource_path(QStringLiteral("history.sqlite"))
                                   : get_app_data_path(QStringLiteral("history.sqlite"));
}

HistoryStore::HistoryStore()
    : connection_(next_connection_name()) {}

HistoryStore::~HistoryStore() {
    close();
}

// Leaves error_ and failure_ alone, so that open() and append() can close after a failure and the
// reason is still there.
void HistoryStore::close() {
    open_ = false;
    if (QSqlDatabase::contains(connection_)) {
        // The handle is a temporary that is gone before removeDatabase(), which wants no handle or
        // query still using the connection; the false keeps the lookup from opening it.
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool HistoryStore::fail(const QString& what, StoreFailure failure) {
    error_ = what;
    failure_ = failure;
    return false;
}

bool HistoryStore::fail_sql(const QString& what, const QSqlError& error) {
    switch (sqlite_code(error)) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return fail(QStringLiteral("locked by another program"), StoreFailure::busy);
    case 13: // SQLITE_FULL
        return fail(QStringLiteral("the file system is full"), StoreFailure::full);
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return fail(QStringLiteral("the file is damaged: %1").arg(error.databaseText()),
                    StoreFailure::refused);
    default:
        return fail(
            QStringLiteral("%1 while %2")
                .arg(error.databaseText().isEmpty() ? error.text() : error.databaseText(), what));
    }
}

bool HistoryStore::add_connection(const QString& path, bool read_only) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path);
    // A busy file (another connection's commit) is waited for, not reported.
    db.setConnectOptions(read_only
                             ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000")
                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        return fail_sql(QStringLiteral("opening"), db.lastError());
    return true;
}

// Closes what is open and starts on `path` afresh; false, with the reason, when Qt SQL has
// no SQLite driver.
bool HistoryStore::begin(const QString& path) {
    close();
    path_ = path;
    error_.clear();
    failure_ = StoreFailure::none;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("the SQLite driver of Qt SQL (libqt6sql6-sqlite) is not "
                                   "installed"),
                    StoreFailure::no_driver);
    return true;
}

bool HistoryStore::open(const QString& path, bool read_only) {
    if (!begin(path))
        return false;
    read_only_ = read_only;
    // A reader does not create the file, so a missing one is an error for it, while the writer
    // goes on and makes it.
    if (read_only && !QFileInfo(path).isFile())
        return fail(QStringLiteral("no history database at %1").arg(path));
    // Before anything is written: another program's file is left byte for byte.
    const HistoryFileKind kind = identify_history_file(path);
    if (!kind.usable)
        return fail(kind.why, kind.busy ? StoreFailure::busy : StoreFailure::refused);
    if (!add_connection(path, read_only) || !prepare_schema(read_only)) {
        close();
        return false;
    }
    // Taken last, when a file that was absent has been made by the upgrade and has an identity.
    file_id_ = file_identity(path);
    open_ = true;
    return true;
}

// The file was identified as the station's: a reader takes it as it is, the writer checks
// it whole (a few tens of milliseconds on a year of runs, on the writer's thread) and
// brings it to the station's format.
bool HistoryStore::prepare_schema(bool read_only) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail_sql(QStringLiteral("reading"), q.lastError());
    // A new or empty file gives 0 here, and the writer's upgrade then runs from step 1. A reader
    // keeps the 0, and the reading methods answer without a query, as there is no runs table.
    format_ = q.value(0).toInt();
    if (format_ > history_format)
        return fail(QStringLiteral("written by a newer station (format %1)").arg(format_),
                    StoreFailure::refused);
    if (read_only)
        return true;
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return fail_sql(QStringLiteral("checking"), q.lastError());
    if (q.value(0).toString() != QLatin1String("ok"))
        return fail(QStringLiteral("the file is damaged: %1").arg(q.value(0).toString()),
                    StoreFailure::refused);
    // Every commit reaches the disk before it counts: a run stored is a run kept.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        if (!q.exec(QString::fromLatin1(statement)))
            return fail_sql(QStringLiteral("preparing"), q.lastError());
    // The journal mode and the sync level cannot be changed inside a transaction, so both are set
    // before the upgrade begins one.
    return upgrade();
}

bool HistoryStore::upgrade() {
    if (format_ == history_format)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return fail_sql(QStringLiteral("upgrading"), db.lastError());
    QSqlQuery q(db);
    QStringList statements;
    // From format 2 the list holds steps 3 and 4 and then the version number. The number is
    // written in the same transaction, so after a rollback the tables and the number still agree.
    for (int v = format_ + 1; v <= history_format; ++v)
        statements << history_upgrade_to(v);
    statements << QStringLiteral("PRAGMA user_version=%1").arg(history_format);
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            const QSqlError why = q.lastError();
            db.rollback();
            return fail_sql(QStringLiteral("upgrading"), why);
        }
    }
    if (!db.commit()) {
        // The reason is copied before the rollback, which can replace the connection's last error.
        const QSqlError why = db.lastError();
        db.rollback();
        return fail_sql(QStringLiteral("upgrading"), why);
    }
    format_ = history_format;
    return true;
}

bool HistoryStore::still_sound() {
    QString why;
    if (!QFileInfo::exists(path_))
        return fail(QStringLiteral("the file has gone"), StoreFailure::refused);
    // On Unix a connection stays on the file it opened even when another is moved to its path, so
    // runs would go where no reader looks; a different identity shows it. An identity of 0 is
    // unknown and not compared.
    if (file_id_ != 0 && file_identity(path_) != file_id_)
        return fail(QStringLiteral("another file took its place"), StoreFailure::refused);
    if (!history_header_sound(path_, &why))
        return fail(QStringLiteral("the file is damaged: %1").arg(why), StoreFailure::refused);
    return true;
}

// Each variant gives the same fifteen columns in the same order, with NULL for those missing, so
// that record_of() need not know the format. Format 2 has the two bit columns that format 1 lacks.
QString HistoryStore::select_columns() const {
    // Older formats lack the later columns: they read as unknown.
    switch (format_) {
    case 1:
        return QStringLiteral(
            "SELECT id, NULL, NULL, program, NULL, product_name, line, started_at, ended_at,"
            " duration_ms, result, checkpoints, NULL, NULL, NULL FROM runs ");
    case 2:
        return QStringLiteral(
            "SELECT id, NULL, NULL, program, NULL, product_name, line, started_at, ended_at,"
            " duration_ms, result, checkpoints, NULL, ok_bit, ng_bit FROM runs ");
    default:
        return QStringLiteral(
            "SELECT id, uid, station, program, screen_program, product_name, line, started_at,"
            " ended_at, duration_ms, result, checkpoints, expected_checkpoints, ok_bit, ng_bit"
            " FROM runs ");
    }
}

bool HistoryStore::append(const QList<RunRecord>& runs) {
    if (!open_ || read_only_)
        return fail(QStringLiteral("the history database is not open for writing"));
    // A file found replaced or damaged is let go at once: later calls fail until open() succeeds
    // again.
    if (!still_sound()) {
        close();
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return fail_sql(QStringLiteral("writing"), db.lastError());
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(insert_run));
    for (const RunRecord& run : runs) {
        // The statement is prepared once, and after each exec() the binding starts again at the
        // first position. A uid that occurs twice in the list is stored once, since the second
        // insert already sees the first.
        bind_run(q, run);
        if (!q.exec()) {
            const QSqlError why = q.lastError();
            db.rollback();
            return fail_sql(QStringLiteral("writing"), why);
        }
    }
    if (!db.commit()) {
        const QSqlError why = db.lastError();
        db.rollback();
        return fail_sql(QStringLiteral("writing"), why);
    }
    return true;
}

QList<RunRecord> HistoryStore::latest(int count) {
    QList<RunRecord> runs;
    if (!open_ || format_ == 0)
        return runs;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    // The newest is the highest id, which follows the order of storing: a run that waited and was
    // stored late comes before runs stored earlier, whatever its start.
    q.prepare(select_columns() + QStringLiteral("ORDER BY id DESC LIMIT ?"));
    q.addBindValue(count);
    if (!q.exec())
        fail_sql(QStringLiteral("reading"), q.lastError());
    while (q.next())
        runs << record_of(q);
    return runs;
}

bool HistoryStore::each_run(const std::optional<QDateTime>& since,
                            const std::function<void(const RunRecord&)>& take) {
    if (!open_)
        return false;
    if (format_ == 0)
        return true; // an empty file: no runs yet
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(select_columns() + QStringLiteral("WHERE COALESCE(started_at, ended_at) >= ?"
                                                " ORDER BY COALESCE(started_at, ended_at), id"));
    q.addBindValue(since ? since->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    if (!q.exec())
        return fail_sql(QStringLiteral("reading"), q.lastError());
    while (q.next())
        take(record_of(q));
    // next() gives false at the end and on a failure alike; only the last error tells them apart.
    // Runs read before the failure have been passed to take already.
    if (q.lastError().isValid())
        return fail_sql(QStringLiteral("reading"), q.lastError());
    return true;
}

QList<RunRecord> HistoryStore::runs_since(const std::optional<QDateTime>& since) {
    QList<RunRecord> runs;
    each_run(since, [&runs](const RunRecord& run) { runs << run; });
    return runs;
}

QList<HourOfRuns> HistoryStore::hours_of(QDate day) {
    QList<HourOfRuns> hours(24);
    for (int h = 0; h < 24; ++h)
        hours[h].hour = h;
    if (!open_ || format_ == 0)
        return hours;
    // Summed by SQLite over the index, an hour at a time.
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT COUNT(duration_ms), TOTAL(result = 'OK'), TOTAL(result = 'NG'),"
                       " TOTAL(duration_ms) FROM runs WHERE COALESCE(started_at, ended_at) >= ? AND"
                       " COALESCE(started_at, ended_at) < ?"));
    for (int h = 0; h < 24; ++h) {
        const auto [from, to] = hour_limits(day, h);
        q.addBindValue(from);
        q.addBindValue(to);
        if (!q.exec() || !q.next()) {
            // Hours summed before the failure are returned as they are, and the rest stay at 0.
            fail_sql(QStringLiteral("reading"), q.lastError());
            return hours;
        }
        const qint64 timed = q.value(0).toLongLong();
        hours[h].ok = int(q.value(1).toLongLong());
        hours[h].ng = int(q.value(2).toLongLong());
        // COUNT passes over NULL durations: 1000, 2000 and an unknown one give 3000 / 2 = 1500.
        // For an hour without runs TOTAL gives 0 rather than NULL, and timed is 0, so no division
        // takes place.
        hours[h].mean_cycle_ms = timed ? qint64(q.value(3).toDouble()) / timed : 0;
        q.finish();
    }
    return hours;
}

} // namespace tolvar
