#pragma once
// The plant database's client: one libpq connection, made and used without blocking, so
// that a database that hangs or drops holds up nothing but its own thread, and a stop
// request ends every wait within a few tens of milliseconds. Used on one thread.
#include "plant/plant_run.h"
#include "plant/plant_settings.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

struct pg_conn;

namespace tolvar {

// What went wrong, by what the station does about it.
enum class PlantFailure {
    none,
    link,    // unreachable, dropped, timed out, shutting down: tried again later
    refused, // wrong password, TLS refused, no such database, no right: tried again later
    row,     // the database refuses this row for a reason of its own: set aside
};

struct PlantOutcome {
    PlantFailure failure = PlantFailure::none;
    QString why;      // the server's or libpq's words, never a password
    QString sqlstate; // empty for failures without one
    bool ok() const { return failure == PlantFailure::none; }
};

// The plant schema's format: each step brings the tables from the format before it to its
// own (docs/plant-schema.sql is the whole of it, for a plant that makes the tables itself).
constexpr int plant_schema_version = 1;

// What an insert of runs found.
struct PlantInsert {
    PlantOutcome outcome;
    QSet<qint64> inserted;     // run ids stored now
    QSet<qint64> duplicates;   // already there, the same run (a resend)
    QSet<qint64> collisions;   // already there, another run under the same id
    qint64 highest_stored = 0; // with collisions: the station's highest run id in the plant
};

class PlantDatabase {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{10000};
        std::chrono::milliseconds statement{15000};
    };

    PlantDatabase(DatabaseTarget target, QString ca_file, Timeouts timeouts);
    PlantDatabase() = delete;
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    // Connects and authenticates with `password` (not kept).
    PlantOutcome connect(const QByteArray& password, const std::stop_token& stop);
    bool connected() const;
    void disconnect();

    // Brings the plant's tables to plant_schema_version when they are older or missing;
    // stations starting together wait for each other.
    PlantOutcome ensure_schema(const std::stop_token& stop);
    // The schema format the plant database has (0 without the tables), or an outcome.
    std::optional<int> schema_version(const std::stop_token& stop, PlantOutcome* outcome);
    // Stores the runs of one station in one transaction; a run id already there with the
    // same run is left alone (a resend). A run id there for another run stores nothing of
    // the batch (collisions and highest_stored tell). A row the database refuses fails the
    // whole statement (failure `row`).
    PlantInsert insert(const QList<PlantRun>& runs, const std::stop_token& stop);
    // Whether the runs table takes a row: an insert rolled back (for the check).
    PlantOutcome try_insert(const PlantRun& run, const std::stop_token& stop);
    // Whether the station may make the tables: made and rolled back (for the check).
    PlantOutcome try_schema(const std::stop_token& stop);

private:
    struct Result;
    Result exec(const char* sql, const std::vector<QByteArray>& params,
                const std::stop_token& stop);
    PlantOutcome rolled_back(const PlantOutcome& outcome, const std::stop_token& stop);
    PlantOutcome exec_all(const std::vector<const char*>& statements, const std::stop_token& stop);
    void find_existing(const QList<PlantRun>& runs, PlantInsert& insert,
                       const std::stop_token& stop);

    DatabaseTarget target_;
    QString ca_file_;
    Timeouts timeouts_;
    pg_conn* conn_ = nullptr;
};

} // namespace tolvar
