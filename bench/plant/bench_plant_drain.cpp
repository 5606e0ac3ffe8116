// A backlog drained: 10,000 runs waiting in a station's outbox (the plant database was away
// for a long while) delivered to a local PostgreSQL 15 with fsync on, in runs per second,
// at the sender's batch of 500 and, for the reason of the batches, one run per statement.
// Goal: at least 1,000 runs per second.
#include "../../tests/integration/plant/plant_station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tolvar;
using namespace plant_test;

namespace {

double drain(PostgresServer& pg, const QString& station_name, int runs, int batch) {
    PlantStation station(pg.station_url(), station_name);
    // In slices, as the writer's hook adds them, but all before the sender starts.
    for (int from = 1; from <= runs; from += 1000)
        station.record(from, std::min(runs, from + 999));
    QElapsedTimer t;
    t.start();
    PlantSender::Options options;
    options.batch = batch;
    PlantSender sender(station.history(), station.settings(),
                       {.status = [](const PlantSenderStatus&) {}, .report = [](const QString&) {}},
                       options);
    if (!station.drained(600000)) {
        std::fprintf(stderr, "not drained\n");
        return 0;
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    PgAdmin admin(pg.admin_conninfo());
    const int stored = admin
                           .value(QString("SELECT count(*) FROM runs WHERE station = '%1'")
                                      .arg(station_name)
                                      .toUtf8())
                           .toInt();
    if (stored != runs) {
        std::fprintf(stderr, "%d runs stored of %d\n", stored, runs);
        return 0;
    }
    return runs / seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PostgresServer pg;
    if (!pg.create(nullptr, true)) {
        std::fprintf(stderr, "%s\n", qPrintable(pg.error()));
        return 1;
    }
    // A first station makes the tables, so that each figure is the delivery alone.
    drain(pg, "warm-up", 10, 500);
    const int runs = 10000;
    const double batched = drain(pg, "P110-1", runs, 500);
    const double single = drain(pg, "P120-1", 1000, 1);
    std::printf("backlog of %d runs: %.0f runs/s in batches of 500; %.0f runs/s one per "
                "statement\n",
                runs, batched, single);
    std::printf("@row\tbacklog of 10,000 runs to PostgreSQL\t%.0f runs/s\t-\t%.0f runs/s one "
                "per statement\t%.1fx\t>= 1,000 runs/s\n",
                batched, single, batched / single);
    return batched >= 1000 && single > 0 ? 0 : 1;
}
