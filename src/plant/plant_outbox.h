#pragma once
// The plant outbox: the table plant_outbox in the station's own history database. A run
// stored in the history is added here with its plant-wide run id and waits until the plant
// database has committed it; then it is marked delivered (its copy dropped, its row kept so
// that the history view can say so). A run the plant database refused for a reason of its
// own is set aside with that reason and no longer waits.
//
// Nothing bounds the table but the disk: a plant database that stays away for months keeps
// every run here, about 400 bytes each.
//
// Like the history store, an outbox is used on the thread that opened it.
#include "plant/plant_run.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tolvar {

class PlantOutbox {
public:
    // A run still waiting for the plant database, in the order it was recorded.
    struct Waiting {
        qint64 seq = 0;
        PlantRun run;
        qint64 recorded_ms = 0; // when it was added, ms since the epoch
    };
    struct SetAside {
        QString station;
        qint64 run_id = 0;
        QString reason;
    };
    struct Summary {
        int waiting = 0;
        std::optional<qint64> oldest_waiting_ms; // recorded_ms of the oldest waiting run
        int set_aside = 0;
        QList<SetAside> latest_set_aside; // the latest ten, newest first
    };
    // Where a history run stands with the plant.
    enum class Delivery { none, waiting, delivered, set_aside };
    struct Standing {
        Delivery delivery = Delivery::none;
        qint64 at_ms = 0; // delivered or set aside then
        QString reason;
    };

    PlantOutbox();
    ~PlantOutbox();
    PlantOutbox(const PlantOutbox&) = delete;
    PlantOutbox& operator=(const PlantOutbox&) = delete;

    // The history database at `path`, which must already hold the outbox table (the
    // history store makes it); false with error() otherwise.
    bool open(const QString& path, bool read_only = false);
    bool is_open() const { return open_; }
    QString error() const { return error_; }

    // Adds the runs in one transaction, each with the next run id of its station; `key`
    // names the history run it was made from (its uid). A key the outbox holds already is
    // left out: the history hands a run over again when it stored it before a crash or
    // before its spool could be cleared. The runs as added, ids filled in.
    std::optional<QList<PlantRun>> add(const QList<std::pair<QString, PlantRun>>& runs,
                                       qint64 recorded_ms);
    // The oldest `limit` waiting runs.
    QList<Waiting> waiting(int limit);
    bool mark_delivered(const QList<qint64>& seqs, qint64 at_ms);
    bool set_aside(qint64 seq, const QString& reason, qint64 at_ms);
    // Gives the waiting runs of `station` new run ids, the first of them `first`, in their
    // order: the plant database already holds other runs under their ids (the station's
    // history database was replaced by a new one).
    bool renumber_waiting(const QString& station, qint64 first);
    Summary summary();
    QHash<QString, Standing> standings(const QStringList& keys);

private:
    bool fail(const QString& what);
    bool holds(const QString& key);
    qint64 next_run_id(const QString& station);

    QString connection_;
    QString error_;
    bool open_ = false;
};

} // namespace tolvar
