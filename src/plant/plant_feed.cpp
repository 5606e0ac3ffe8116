/*
 * Passes stored runs on to the plant's database and its live broker, each present only when
 * configured. With a database, runs go into the outbox first, the sender is woken, and what the
 * outbox returned is published; without one, the runs are published as they came.
 */
#include "plant/plant_feed.h"

#include "plant/plant_outbox.h"

#include <QDateTime>

namespace tolvar {

PlantFeed::PlantFeed(QString history_path, const PlantSettings& settings, Hooks hooks)
    : history_path_(std::move(history_path))
    , settings_(settings)
    , hooks_(std::move(hooks)) {
    if (settings_.database)
        sender_ = std::make_unique<PlantSender>(
            history_path_, settings_,
            PlantSender::Hooks{.status = hooks_.database, .report = hooks_.report});
    if (settings_.broker)
        live_ = std::make_unique<PlantLive>(
            settings_, PlantLive::Hooks{.status = hooks_.broker, .report = hooks_.report});
}

PlantFeed::~PlantFeed() = default;

void PlantFeed::stored(const QList<std::pair<QString, PlantRun>>& runs) {
    QList<PlantRun> added;
    if (sender_) {
        // If opening or adding fails, added stays empty, so these runs are not published live
        // either.
        PlantOutbox outbox;
        std::optional<QList<PlantRun>> ids;
        if (outbox.open(history_path_))
            ids = outbox.add(runs, QDateTime::currentMSecsSinceEpoch());
        if (!ids) {
            hooks_.report(QStringLiteral("Plant outbox in %1: %2; the run is kept in the history "
                                         "but not sent to the plant database")
                              .arg(history_path_, outbox.error()));
        } else {
            // The outbox's copies are published, not the caller's, so both outlets work from what
            // the outbox recorded.
            added = *ids;
            sender_->wake();
        }
    } else {
        for (const auto& run : runs)
            added << run.second;
    }
    if (live_)
        for (const PlantRun& run : added)
            live_->publish_run(plant_run_json(run).dump());
}

void PlantFeed::set_state(const std::string& state_json) {
    if (live_)
        live_->set_state(state_json);
}

} // namespace tolvar
