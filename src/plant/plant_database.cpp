/*
 * Stores runs in the plant's PostgreSQL and keeps its tables up to date, over one non-blocking
 * libpq connection. Statements pass through exec, which sends, waits and collects under one
 * deadline and the stop token; exec_all and rolled_back build transactions on it. connect must
 * succeed first. When the link fails, exec drops the connection, and later statements answer "not
 * connected" until connect is called again. An error reported by the server leaves the connection
 * open, so whoever began a transaction must also end it. Failures are sorted into link, refused or
 * row, from the SQLSTATE or the message text.
 */
#include "plant/plant_database.h"

#include "plant/socket_wait.h"

#include <libpq-fe.h>

#include <QStringList>

namespace tolvar {
namespace {

using clock = std::chrono::steady_clock;

// The plant's tables, step by step; an earlier step is never changed. Every statement
// works on tables that exist already, so that a plant that made them itself (from
// docs/plant-schema.sql) is left as it is.
const std::vector<std::vector<const char*>>& plant_steps() {
    // Step n stands at index n - 1, and ensure_schema indexes up to plant_schema_version: a step
    // added here and that constant must change together.
    static const std::vector<std::vector<const char*>> steps = {
        // 1: the runs, one row per run of every station.
        {"CREATE TABLE IF NOT EXISTS runs ("
         " station text NOT NULL,"
         " run_id bigint NOT NULL,"
         " program integer NOT NULL,"
         " product_name text NOT NULL,"
         " line text NOT NULL,"
         " started timestamptz,"
         " ended timestamptz NOT NULL,"
         " duration_s double precision,"
         " result text NOT NULL,"
         " expected_checkpoints integer,"
         " passed_checkpoints integer[] NOT NULL,"
         " ok_bit integer,"
         " ng_bit integer,"
         " received_at timestamptz NOT NULL DEFAULT clock_timestamp(),"
         " PRIMARY KEY (station, run_id))",
         "CREATE INDEX IF NOT EXISTS runs_by_ended ON runs (ended)",
         "CREATE INDEX IF NOT EXISTS runs_by_line_ended ON runs (line, ended)"},
    };
    return steps;
}

// One key for every station's schema upgrade, so that they take turns.
constexpr const char* schema_lock = "SELECT pg_advisory_xact_lock(7310251)";

// The runs arrive as one JSON array, one bound value whatever their number.
constexpr const char* insert_runs =
    "INSERT INTO runs (station, run_id, program, product_name, line, started, ended,"
    " duration_s, result, expected_checkpoints, passed_checkpoints, ok_bit, ng_bit)"
    " SELECT station, run_id, program, product_name, line, started, ended, duration_s,"
    " result, expected_checkpoints, passed_checkpoints, ok, ng"
    " FROM jsonb_to_recordset($1::jsonb) AS r(station text, run_id bigint, program integer,"
    " product_name text, line text, started timestamptz, ended timestamptz,"
    " duration_s double precision, result text, expected_checkpoints integer,"
    " passed_checkpoints integer[], ok integer, ng integer)"
    " ORDER BY run_id"
    " ON CONFLICT (station, run_id) DO NOTHING"
    " RETURNING run_id";

// The end time comes back as whole milliseconds since the epoch, the unit in which find_existing
// compares it.
constexpr const char* existing_runs =
    "SELECT run_id, program, (extract(epoch FROM ended) * 1000)::bigint FROM runs"
    " WHERE station = $1 AND run_id = ANY($2::bigint[])";

// COALESCE turns the NULL of a station without rows into 0, so the answer is always a number.
constexpr const char* highest_run = "SELECT COALESCE(MAX(run_id), 0) FROM runs WHERE station = $1";

bool starts_with_any(const QString& text, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (text.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// A failure of a statement, by its SQLSTATE: data and constraint faults are the row's own;
// what says the server is going away or the link broke is the link's.
PlantFailure failure_of(const QString& sqlstate, bool connection_ok) {
    // A broken connection outranks whatever code came with it: the row is not to blame.
    if (!connection_ok || sqlstate.isEmpty())
        return PlantFailure::link;
    // For example 23502, a null in a NOT NULL column, or P0001, raised by a trigger of the plant's
    // own.
    if (starts_with_any(sqlstate, {"22", "23", "P0", "54"}))
        return PlantFailure::row;
    // Classes 40 (deadlock, serialization) and 55 (lock not available) can pass on another
    // attempt, so they count as link although the connection may still stand.
    if (starts_with_any(sqlstate, {"08", "57", "53", "58", "40", "55", "XX"}))
        return PlantFailure::link;
    // What remains needs a change at the plant, such as 42501 for a missing right or 42P01 for a
    // missing table.
    return PlantFailure::refused;
}

// A failed connection attempt: the server answered and refused (password, TLS, database,
// pg_hba), or it could not be reached.
PlantFailure connect_failure_of(const QString& why) {
    // Only the message text is at hand here, so its words decide: 'database "x" does not exist' is
    // refused, while "Connection refused" matches none of them and counts as link.
    for (const char* word : {"authentication", "password", "SSL", "certificate", "does not exist",
                             "pg_hba.conf", "permission", "server does not support"})
        if (why.contains(QLatin1String(word), Qt::CaseInsensitive))
            return PlantFailure::refused;
    return PlantFailure::link;
}

// Trimming comes first, so that a leading line break does not make the first line empty.
QString first_line(const char* text) {
    QString s = QString::fromUtf8(text).trimmed();
    // libpq's messages run over several lines ("DETAIL:", "HINT:"): the first tells.
    return s.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The keys that plant_run_json writes must match the column names in insert_runs:
// jsonb_to_recordset gives NULL for a key it does not find.
QByteArray runs_document(const QList<PlantRun>& runs) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const PlantRun& run : runs)
        all.push_back(plant_run_json(run));
    return QByteArray::fromStdString(all.dump());
}

// Builds a PostgreSQL array literal: ids 5 and 7 give {5,7}, and an empty list gives {}, which
// matches no row.
QByteArray id_array(const QList<PlantRun>& runs) {
    QStringList ids;
    for (const PlantRun& run : runs)
        ids << QString::number(run.run_id);
    return QStringLiteral("{%1}").arg(ids.join(QLatin1Char(','))).toUtf8();
}

} // namespace

// Values are held in PostgreSQL's text format; an SQL NULL arrives as an empty array, the same as
// an empty text. Check the outcome before the rows.
struct PlantDatabase::Result {
    PlantOutcome outcome;
    std::vector<std::vector<QByteArray>> rows;
};

PlantDatabase::PlantDatabase(DatabaseTarget target, QString ca_file, Timeouts timeouts)
    : target_(std::move(target))
    , ca_file_(std::move(ca_file))
    , timeouts_(timeouts) {}

PlantDatabase::~PlantDatabase() {
    disconnect();
}

bool PlantDatabase::connected() const {
    // This is what libpq has noticed so far, without asking the server: a link that died silently
    // still counts as connected until an exchange fails.
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

void PlantDatabase::disconnect() {
    if (conn_)
        PQfinish(conn_);
    // Clearing the pointer makes a second call harmless and keeps the destructor from freeing the
    // connection twice.
    conn_ = nullptr;
}

// Drives libpq's handshake step by step until it succeeds, fails, runs out of time or is stopped.
// Each failing way out disconnects, so no half-made connection stays behind.
PlantOutcome PlantDatabase::connect(const QByteArray& password, const std::stop_token& stop) {
    disconnect();
    // These arrays own the bytes that the value list points into, so they must live until
    // PQconnectStartParams has returned.
    const QByteArray host = target_.host.toUtf8(), port = QByteArray::number(target_.port),
                     dbname = target_.dbname.toUtf8(), user = target_.user.toUtf8(),
                     sslmode = target_.sslmode.toUtf8(), ca = ca_file_.toUtf8();
    // Keep-alives and the user time-out find a link that died without a word.
    std::vector<const char*> keys = {"host",
                                     "port",
                                     "dbname",
                                     "user",
                                     "application_name",
                                     "keepalives",
                                     "keepalives_idle",
                                     "keepalives_interval",
                                     "keepalives_count",
                                     "tcp_user_timeout",
                                     "gssencmode"};
    // Values pair with the keys by position. Probing starts after 10 s of silence and repeats
    // every 5 s; sent data may stay unacknowledged for 15000 ms.
    std::vector<const char*> values = {host.constData(),
                                       port.constData(),
                                       dbname.constData(),
                                       user.constData(),
                                       "tolvar",
                                       "1",
                                       "10",
                                       "5",
                                       "3",
                                       "15000",
                                       "disable"};
    // Settings left empty are not passed at all, so libpq's own defaults apply to them,
    // environment variables such as PGSSLMODE included.
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    if (!sslmode.isEmpty()) {
        keys.push_back("sslmode");
        values.push_back(sslmode.constData());
    }
    if (!ca.isEmpty()) {
        keys.push_back("sslrootcert");
        values.push_back(ca.constData());
    }
    // libpq reads the keys up to a null entry, so this must come after the last optional one.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 keeps dbname a plain name: it is not expanded as a connection string that could
    // override the other settings.
    conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        // The message belongs to the connection, so it is copied out before disconnect frees it.
        const QString why =
            conn_ ? first_line(PQerrorMessage(conn_)) : QStringLiteral("out of memory");
        disconnect();
        return {PlantFailure::link, why, {}};
    }
    // One deadline covers the whole handshake, however many waits it takes.
    const auto deadline = clock::now() + timeouts_.connect;
    // libpq asks for this start: before the first PQconnectPoll, wait as if it had asked to write.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            const QString why = first_line(PQerrorMessage(conn_));
            disconnect();
            return {connect_failure_of(why), why, {}};
        }
        // The socket is asked for on each pass, because libpq may change to another one during the
        // attempt, for instance for the host's next address.
        const SocketWait w =
            wait_socket(PQsocket(conn_), polling == PGRES_POLLING_WRITING, deadline, stop);
        if (w != SocketWait::ready) {
            disconnect();
            return {
                PlantFailure::link,
                w == SocketWait::stopped
                    ? QStringLiteral("stopped")
                    : QStringLiteral("no answer within %1 s").arg(timeouts_.connect.count() / 1000),
                {}};
        }
        polling = PQconnectPoll(conn_);
    }
    // Without this, sending a large batch could block inside libpq, beyond the reach of the
    // deadline and the stop token.
    if (PQsetnonblocking(conn_, 1) != 0) {
        const QString why = first_line(PQerrorMessage(conn_));
        disconnect();
        return {PlantFailure::link, why, {}};
    }
    return {};
}

// Runs one statement to its end and gathers its rows. A server error is reported with the
// connection kept and an open transaction left aborted; a lost link, a time-out or a stop closes
// the connection.
PlantDatabase::Result PlantDatabase::exec(const char* sql, const std::vector<QByteArray>& params,
                                          const std::stop_token& stop) {
    Result r;
    if (!connected()) {
        r.outcome = {PlantFailure::link, QStringLiteral("not connected"), {}};
        return r;
    }
    // The pointers are borrowed from params. Values go as text and end at their first zero byte;
    // constData is not null, so an empty array binds an empty string and not NULL.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    // Sets r as well as returning it, which is why the code below can return r after a failed
    // wait.
    const auto lost = [&](const QString& why) {
        disconnect(); // the server rolls back whatever the statement had begun
        r.outcome = {PlantFailure::link, why, {}};
        return r;
    };
    if (!PQsendQueryParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr,
                           0))
        return lost(first_line(PQerrorMessage(conn_)));
    // Sending, waiting and reading share this deadline; a slow answer does not start it anew.
    const auto deadline = clock::now() + timeouts_.statement;
    const auto wait = [&](bool for_write) -> bool {
        const SocketWait w = wait_socket(PQsocket(conn_), for_write, deadline, stop);
        if (w == SocketWait::ready)
            return true;
        lost(w == SocketWait::stopped
                 ? QStringLiteral("stopped")
                 : QStringLiteral("no answer within %1 s").arg(timeouts_.statement.count() / 1000));
        return false;
    };
    // PQflush gives 1 while data is still queued, 0 once all is sent and -1 on failure.
    for (int f = PQflush(conn_); f != 0; f = PQflush(conn_)) {
        if (f < 0)
            return lost(first_line(PQerrorMessage(conn_)));
        if (!wait(true))
            return r;
    }
    // Results are fetched until PQgetResult gives null, even after an error: libpq takes no new
    // statement before that. The flag keeps the first failure from being overwritten.
    bool failed = false;
    for (;;) {
        // PQgetResult would block while libpq is busy, so input is read here under the deadline
        // until a result is complete.
        while (PQisBusy(conn_)) {
            if (!wait(false))
                return r;
            if (!PQconsumeInput(conn_))
                return lost(first_line(PQerrorMessage(conn_)));
        }
        PGresult* res = PQgetResult(conn_);
        if (!res)
            break;
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK && !failed) {
            for (int row = 0; row < PQntuples(res); ++row) {
                std::vector<QByteArray> values_of_row;
                values_of_row.reserve(std::size_t(PQnfields(res)));
                // The bytes are copied with their length, since PQclear frees the originals.
                for (int col = 0; col < PQnfields(res); ++col)
                    values_of_row.emplace_back(PQgetvalue(res, row, col),
                                               PQgetlength(res, row, col));
                r.rows.push_back(std::move(values_of_row));
            }
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failed) {
            failed = true;
            const QString sqlstate = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
            const QString why = first_line(PQresultErrorMessage(res));
            r.outcome = {failure_of(sqlstate, PQstatus(conn_) == CONNECTION_OK), why, sqlstate};
        }
        PQclear(res);
    }
    // The server may report an error and then close, as with 57P01 at a shutdown. Its own words
    // are saved first, because lost replaces the outcome.
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why =
            r.outcome.why.isEmpty() ? first_line(PQerrorMessage(conn_)) : r.outcome.why;
        return lost(why);
    }
    return r;
}

// Stops at the first failure and rolls back. On success a transaction begun in the list stays open
// unless the list also ends it. Each entry holds one command, as PQsendQueryParams accepts no
// more.
PlantOutcome PlantDatabase::exec_all(const std::vector<const char*>& statements,
                                     const std::stop_token& stop) {
    for (const char* statement : statements) {
        const Result r = exec(statement, {}, stop);
        if (!r.outcome.ok())
            return rolled_back(r.outcome, stop);
    }
    return {};
}

// to_regclass gives NULL for a missing table where a plain SELECT would fail. The outcome is
// written only when nullopt is returned.
std::optional<int> PlantDatabase::schema_version(const std::stop_token& stop,
                                                 PlantOutcome* outcome) {
    const Result r = exec("SELECT to_regclass('tolvar_schema') IS NOT NULL", {}, stop);
    if (!r.outcome.ok() || r.rows.empty()) {
        *outcome = r.outcome;
        return std::nullopt;
    }
    // Booleans arrive as "t" or "f". A missing table and an empty one both mean format 0.
    if (r.rows[0][0] != "t")
        return 0;
    const Result v = exec("SELECT COALESCE(MAX(version), 0) FROM tolvar_schema", {}, stop);
    if (!v.outcome.ok() || v.rows.empty()) {
        *outcome = v.outcome;
        return std::nullopt;
    }
    return v.rows[0][0].toInt();
}

// Looks without a lock first, so a station whose plant is up to date only reads. Otherwise the
// upgrade runs in one transaction, and a failure leaves the old format in place.
PlantOutcome PlantDatabase::ensure_schema(const std::stop_token& stop) {
    PlantOutcome outcome;
    const std::optional<int> found = schema_version(stop, &outcome);
    if (!found)
        return outcome;
    // A newer format only adds to this one: the station's rows still fit.
    if (*found >= plant_schema_version)
        return {};
    // The lock comes before the first CREATE, since two stations creating the same table at once
    // can clash even with IF NOT EXISTS. It is held until the transaction ends.
    outcome = exec_all({"BEGIN", schema_lock,
                        "CREATE TABLE IF NOT EXISTS tolvar_schema (version integer NOT NULL)"},
                       stop);
    if (!outcome.ok())
        return outcome;
    // Another station may have upgraded while this one waited for the lock.
    const Result v = exec("SELECT COALESCE(MAX(version), 0) FROM tolvar_schema", {}, stop);
    if (!v.outcome.ok() || v.rows.empty())
        return rolled_back(v.outcome, stop);
    // Read again under the lock: with 0 here and format 1 wanted, the loop runs step 1, at index
    // 0; with 1 here it adds nothing and only the COMMIT follows.
    const int from = v.rows[0][0].toInt();
    std::vector<const char*> statements;
    for (int step = from + 1; step <= plant_schema_version; ++step)
        for (const char* s : plant_steps()[std::size_t(step - 1)])
            statements.push_back(s);
    if (from < plant_schema_version) {
        // Delete and insert leave a single row with the new version.
        statements.push_back("DELETE FROM tolvar_schema");
        if (!(outcome = exec_all(statements, stop)).ok())
            return outcome;
        // Sent apart from the list because exec_all binds no parameters.
        const Result set = exec("INSERT INTO tolvar_schema (version) VALUES ($1::integer)",
                                {QByteArray::number(plant_schema_version)}, stop);
        if (!set.outcome.ok())
            return rolled_back(set.outcome, stop);
    }
    return exec_all({"COMMIT"}, stop);
}

// Hands back the outcome it was given, so the first cause is not hidden by how the ROLLBACK went.
// On a lost link nothing is sent.
PlantOutcome PlantDatabase::rolled_back(const PlantOutcome& outcome, const std::stop_token& stop) {
    if (connected())
        exec("ROLLBACK", {}, stop);
    return outcome;
}

// In one transaction, so that runs whose ids the plant holds for other runs are found
// before anything of the batch is committed: the batch is then rolled back whole and sent
// again under new ids, in its order.
PlantInsert PlantDatabase::insert(const QList<PlantRun>& runs, const std::stop_token& stop) {
    PlantInsert result;
    if (runs.isEmpty())
        return result;
    if (!(result.outcome = exec_all({"BEGIN"}, stop)).ok())
        return result;
    // Ids already stored are skipped by ON CONFLICT and are missing from RETURNING: of runs 5, 6
    // and 7 with 6 stored, 5 and 7 come back, and find_existing looks into 6.
    const Result r = exec(insert_runs, {runs_document(runs)}, stop);
    if (!r.outcome.ok()) {
        result.outcome = rolled_back(r.outcome, stop);
        return result;
    }
    for (const auto& row : r.rows)
        result.inserted.insert(row[0].toLongLong());
    if (result.inserted.size() < runs.size())
        find_existing(runs, result, stop);
    if (!result.outcome.ok()) {
        result.outcome = rolled_back(result.outcome, stop);
        return result;
    }
    // The rollback undoes the new rows, so the sets that spoke of them are emptied. The outcome
    // becomes ok again, and a caller must look at the collisions too.
    if (!result.collisions.isEmpty()) {
        result.inserted.clear();
        result.duplicates.clear();
        result.outcome = rolled_back({}, stop);
        // Asked after the rollback, so that no id of this batch counts towards the highest.
        const Result h = exec(highest_run, {runs.first().station.toUtf8()}, stop);
        if (!h.outcome.ok() || h.rows.empty())
            result.outcome = h.outcome;
        else
            result.highest_stored = h.rows[0][0].toLongLong();
        return result;
    }
    // If the link drops here, the plant may or may not have the batch; sending it again finds
    // stored rows as duplicates. The inserted ids count only when this outcome is ok.
    result.outcome = exec_all({"COMMIT"}, stop);
    return result;
}

// The runs that were there already: the same run sent again, or another one under its id.
void PlantDatabase::find_existing(const QList<PlantRun>& runs, PlantInsert& insert,
                                  const std::stop_token& stop) {
    QList<PlantRun> others;
    for (const PlantRun& run : runs)
        if (!insert.inserted.contains(run.run_id))
            others << run;
    // The first run's station stands for the whole list, so a batch must not mix stations; insert
    // has already turned away an empty one.
    const Result r = exec(existing_runs, {runs.first().station.toUtf8(), id_array(others)}, stop);
    if (!r.outcome.ok()) {
        insert.outcome = r.outcome;
        return;
    }
    QHash<qint64, std::pair<int, qint64>> stored;
    for (const auto& row : r.rows)
        stored.insert(row[0].toLongLong(), {row[1].toInt(), row[2].toLongLong()});
    // Same program and same end time to the millisecond make a resend. Id 6 stored with program 3
    // and sent with program 4 is a collision, and so is an id this query no longer finds.
    for (const PlantRun& run : others) {
        const auto it = stored.constFind(run.run_id);
        if (it != stored.cend() && it->first == run.program &&
            it->second == run.ended.toMSecsSinceEpoch())
            insert.duplicates.insert(run.run_id);
        else
            insert.collisions.insert(run.run_id);
    }
}

// Reports the insert's outcome, not the rollback's. An id that is already stored is skipped by ON
// CONFLICT and counts as success.
PlantOutcome PlantDatabase::try_insert(const PlantRun& run, const std::stop_token& stop) {
    PlantOutcome outcome = exec_all({"BEGIN"}, stop);
    if (!outcome.ok())
        return outcome;
    const Result r = exec(insert_runs, {runs_document({run})}, stop);
    if (connected())
        exec("ROLLBACK", {}, stop);
    return r.outcome;
}

PlantOutcome PlantDatabase::try_schema(const std::stop_token& stop) {
    std::vector<const char*> statements = {"BEGIN"};
    for (const auto& step : plant_steps())
        statements.insert(statements.end(), step.begin(), step.end());
    // exec_all has already rolled back when it fails, so only success needs the ROLLBACK below.
    PlantOutcome outcome = exec_all(statements, stop);
    if (outcome.ok())
        exec("ROLLBACK", {}, stop);
    return outcome;
}

} // namespace tolvar
