#include "history/history_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace tolvar {
namespace {

constexpr int header_size = 100;
constexpr char sqlite_magic[] = "SQLite format 3"; // and its terminating zero

quint32 big_endian_at(const QByteArray& bytes, int at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The table as formats 2 and 3 have it; `name` lets an upgrade build it beside the old one.
QString runs_table_2(const QString& name) {
    return QStringLiteral("CREATE TABLE %1 ("
                          " id INTEGER PRIMARY KEY,"
                          " program INTEGER NOT NULL,"
                          " product_name TEXT NOT NULL,"
                          " line TEXT NOT NULL,"
                          " started_at INTEGER NOT NULL,"
                          " ended_at INTEGER NOT NULL,"
                          " duration_ms INTEGER NOT NULL,"
                          " result TEXT NOT NULL CHECK (result IN ('OK', 'NG', 'interrupted')),"
                          " checkpoints TEXT NOT NULL,"
                          " ok_bit INTEGER,"
                          " ng_bit INTEGER)")
        .arg(name);
}

// Format 3 (docs/history.md): the station and the program on screen, the expected
// checkpoints, starts and durations that may be unknown, a uid per run, more results, and
// numbers that are never used again (AUTOINCREMENT), so that a run keeps its number.
QString runs_table_3(const QString& name) {
    return QStringLiteral("CREATE TABLE %1 ("
                          " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                          " uid TEXT UNIQUE,"
                          " station TEXT,"
                          " program INTEGER NOT NULL,"
                          " screen_program INTEGER,"
                          " product_name TEXT NOT NULL,"
                          " line TEXT NOT NULL,"
                          " started_at INTEGER,"
                          " ended_at INTEGER NOT NULL,"
                          " duration_ms INTEGER,"
                          " result TEXT NOT NULL CHECK (result IN ('OK', 'NG', 'interrupted',"
                          " 'verdict not seen', 'error')),"
                          " checkpoints TEXT NOT NULL,"
                          " expected_checkpoints INTEGER,"
                          " ok_bit INTEGER,"
                          " ng_bit INTEGER)")
        .arg(name);
}

// The columns of the runs table in formats 1 and 2, which carry no application id.
const QSet<QString>& format_columns(int format) {
    static const QSet<QString> first = {"id",          "program",    "product_name",
                                        "line",        "started_at", "ended_at",
                                        "duration_ms", "result",     "checkpoints"};
    static const QSet<QString> second = first + QSet<QString>{"ok_bit", "ng_bit"};
    return format == 1 ? first : second;
}

QString next_probe_connection() {
    static std::atomic<int> serial{0};
    return QStringLiteral("tolvar-history-probe-%1").arg(++serial);
}

struct Schema {
    quint32 application_id = 0;
    int version = 0;
    QStringList tables;
    QSet<QString> runs_columns;
};

// The file's schema through a read-only connection: it writes nothing to the file.
HistoryFileKind read_schema(const QString& path, Schema& schema) {
    HistoryFileKind kind;
    const QString name = next_probe_connection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        QSqlQuery q(db);
        const auto failed = [&](const QSqlError& error) {
            kind.busy = error.nativeErrorCode() == QLatin1String("5") ||
                        error.nativeErrorCode() == QLatin1String("6");
            kind.why =
                kind.busy
                    ? QStringLiteral("locked by another program")
                    : QStringLiteral("cannot be read as a database: %1").arg(error.databaseText());
        };
        if (!db.isValid())
            kind.why = QStringLiteral("the SQLite driver of Qt SQL is not installed");
        else if (!db.open())
            failed(db.lastError());
        else if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next())
            failed(q.lastError());
        else {
            schema.application_id = quint32(q.value(0).toLongLong());
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
                failed(q.lastError());
            else
                schema.version = q.value(0).toInt();
            if (kind.why.isEmpty() &&
                q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                while (q.next())
                    schema.tables << q.value(0).toString();
            else if (kind.why.isEmpty())
                failed(q.lastError());
            if (kind.why.isEmpty() && q.exec(QStringLiteral("PRAGMA table_info(runs)")))
                while (q.next())
                    schema.runs_columns << q.value(1).toString();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    kind.usable = kind.why.isEmpty();
    return kind;
}

HistoryFileKind judge(const Schema& schema) {
    HistoryFileKind kind;
    kind.format = schema.version;
    const bool ours = schema.application_id == history_application_id;
    const bool older_ours = schema.application_id == 0 &&
                            (schema.version == 1 || schema.version == 2) &&
                            schema.runs_columns == format_columns(schema.version);
    const bool blank = schema.application_id == 0 && schema.version == 0 && schema.tables.isEmpty();
    if (ours && schema.version > history_format) {
        kind.newer = true;
        kind.why = QStringLiteral("written by a newer station (format %1)").arg(schema.version);
    } else if (!ours && !older_ours && !blank) {
        kind.why = schema.application_id != 0
                       ? QStringLiteral("not this station's database (application id %1)")
                             .arg(schema.application_id)
                       : QStringLiteral("not this station's database (format %1, tables: %2)")
                             .arg(schema.version)
                             .arg(schema.tables.isEmpty() ? QStringLiteral("none")
                                                          : schema.tables.join(", "));
    }
    kind.usable = kind.why.isEmpty();
    return kind;
}

} // namespace

bool history_header_sound(const QString& path, QString* why) {
    QFile file(path);
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    const QByteArray header = file.read(header_size);
    if (header.size() < header_size || !header.startsWith(QByteArray(sqlite_magic, 16)))
        return refuse(QStringLiteral("not an SQLite database"));
    const quint32 application_id = big_endian_at(header, 68);
    if (application_id != 0 && application_id != history_application_id)
        return refuse(
            QStringLiteral("not this station's database (application id %1)").arg(application_id));
    return true;
}

HistoryFileKind identify_history_file(const QString& path) {
    const QFileInfo info(path);
    HistoryFileKind kind;
    kind.usable = !info.exists() || (info.isFile() && info.size() == 0);
    if (kind.usable)
        return kind;
    if (!info.isFile()) {
        kind.why = QStringLiteral("not a file");
        return kind;
    }
    if (!history_header_sound(path, &kind.why))
        return kind;
    Schema schema;
    HistoryFileKind read = read_schema(path, schema);
    return read.usable ? judge(schema) : read;
}

const QStringList& history_upgrade_to(int version) {
    static const QList<QStringList> steps = {
        // 1: a new file.
        {QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY, program INTEGER NOT NULL,"
                        " product_name TEXT NOT NULL, line TEXT NOT NULL, started_at INTEGER"
                        " NOT NULL, ended_at INTEGER NOT NULL, duration_ms INTEGER NOT NULL,"
                        " result TEXT NOT NULL CHECK (result IN ('OK', 'NG')), checkpoints"
                        " TEXT NOT NULL)"),
         QStringLiteral("CREATE INDEX runs_by_start ON runs (started_at)")},
        // 2: the result may be "interrupted", and the ok and ng words are kept. SQLite
        // cannot change a CHECK, so the table is built anew beside the old one.
        {runs_table_2(QStringLiteral("runs_2")),
         QStringLiteral("INSERT INTO runs_2 (id, program, product_name, line, started_at,"
                        " ended_at, duration_ms, result, checkpoints) SELECT id, program,"
                        " product_name, line, started_at, ended_at, duration_ms, result,"
                        " checkpoints FROM runs"),
         QStringLiteral("DROP TABLE runs"), QStringLiteral("ALTER TABLE runs_2 RENAME TO runs"),
         QStringLiteral("CREATE INDEX runs_by_start ON runs (started_at)")},
        // 3: see runs_table_3; the runs are listed by their start, or their end when the
        // start is unknown. The application id marks the file as the station's.
        {runs_table_3(QStringLiteral("runs_3")),
         QStringLiteral("INSERT INTO runs_3 (id, program, product_name, line, started_at,"
                        " ended_at, duration_ms, result, checkpoints, ok_bit, ng_bit) SELECT"
                        " id, program, product_name, line, started_at, ended_at, duration_ms,"
                        " result, checkpoints, ok_bit, ng_bit FROM runs"),
         QStringLiteral("DROP TABLE runs"), QStringLiteral("ALTER TABLE runs_3 RENAME TO runs"),
         QStringLiteral("CREATE INDEX runs_by_time ON runs (COALESCE(started_at, ended_at))"),
         QStringLiteral("PRAGMA application_id=%1").arg(history_application_id)},
        // 4: the plant outbox (src/plant/plant_outbox.h): each run for the plant database
        // with its run id, waiting until the plant has committed it.
        {QStringLiteral("CREATE TABLE plant_outbox ("
                        " seq INTEGER PRIMARY KEY AUTOINCREMENT," // the order of recording
                        " local_key TEXT NOT NULL," // the uid of the run it was made from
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

} // namespace tolvar
