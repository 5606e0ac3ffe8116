#pragma once
// What the station hands the plant: the runs the history store has stored (into the outbox,
// then the sender is woken and the run published live) and the live state. Shared by the
// operator screen and the history writer's thread, which may outlive the screen's objects
// by a run or two; every call is safe from any thread and returns without a network wait.
#include "plant/plant_live.h"
#include "plant/plant_run.h"
#include "plant/plant_sender.h"
#include "plant/plant_settings.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace tolvar {

class PlantFeed {
public:
    struct Hooks {
        std::function<void(const PlantSenderStatus&)> database; // on the sender's thread
        std::function<void(const PlantLiveStatus&)> broker;     // on the MQTT thread
        std::function<void(const QString&)> report;             // any thread
    };

    // Starts the sender when `settings` name a database, the live client when they name a
    // broker.
    PlantFeed(QString history_path, const PlantSettings& settings, Hooks hooks);
    ~PlantFeed();
    PlantFeed(const PlantFeed&) = delete;
    PlantFeed& operator=(const PlantFeed&) = delete;

    const PlantSettings& settings() const { return settings_; }
    QString history_path() const { return history_path_; }

    // Any thread, after the history store committed them: `key` names each run in the
    // history database. The outbox is written on the calling thread (a local commit).
    void stored(const QList<std::pair<QString, PlantRun>>& runs);
    // Any thread: the live state as a JSON object without its time.
    void set_state(const std::string& state_json);

private:
    QString history_path_;
    PlantSettings settings_;
    Hooks hooks_;
    std::unique_ptr<PlantSender> sender_;
    std::unique_ptr<PlantLive> live_;
};

} // namespace tolvar
