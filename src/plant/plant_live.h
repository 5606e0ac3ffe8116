#pragma once
// The station's live state on the plant's MQTT broker, from a thread of its own:
//   PREFIX/STATION/status  "online", retained; the broker's last will says "offline"
//   PREFIX/STATION/state   the state as JSON, retained: at every change, at most once a
//                          second, and again every 30 s without one (the heartbeat)
//   PREFIX/STATION/runs    one JSON message per finished run, QoS 1
// A broker that is away, refuses or drops the link is tried again with a growing pause;
// meanwhile the latest state waits (only the latest counts) and the runs wait in memory
// (the plant database is their record; docs/plant.md).
#include "plant/plant_settings.h"
#include "plant/state_throttle.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mosquitto;

namespace tolvar {
struct LiveClient;
}

namespace tolvar {

struct PlantLiveStatus {
    bool online = false;
    QString reason;                         // why it is offline
    std::optional<qint64> offline_since_ms; // since the first failure after it was online
    bool operator==(const PlantLiveStatus&) const = default;
};

class PlantLive {
public:
    struct Options {
        std::chrono::milliseconds gap{1000};
        std::chrono::milliseconds heartbeat{30000};
        std::chrono::milliseconds first_retry{500};
        std::chrono::milliseconds last_retry{30000};
        std::chrono::milliseconds connect_timeout{10000};
        int keepalive_s = 10;
        std::size_t runs_kept = 1000; // runs held while the broker is away
    };
    struct Hooks {
        std::function<void(const PlantLiveStatus&)> status; // on the client's thread
        std::function<void(const QString&)> report;         // a diagnostic line
    };

    PlantLive(PlantSettings settings, Hooks hooks, Options options);
    PlantLive(PlantSettings settings, Hooks hooks)
        : PlantLive(std::move(settings), std::move(hooks), Options()) {}
    // Says "offline" on the status topic when connected, then leaves.
    ~PlantLive();
    PlantLive(const PlantLive&) = delete;
    PlantLive& operator=(const PlantLive&) = delete;

    // Any thread. The state as a JSON object without its time (the client adds "time").
    void set_state(const std::string& state_json);
    // Any thread. A finished run's JSON.
    void publish_run(std::string run_json);

    QString topic(const char* leaf) const;

private:
    void serve(const std::stop_token& stop);
    void went_offline(const QString& why);
    void tell();
    void publish_due(LiveClient& client);

    PlantSettings settings_;
    Hooks hooks_;
    Options options_;
    PlantLiveStatus status_;
    std::optional<PlantLiveStatus> told_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    StateThrottle throttle_;       // under mutex_
    std::deque<std::string> runs_; // under mutex_
    std::size_t runs_dropped_ = 0; // under mutex_
    std::jthread thread_;
};

// libmosquitto's process-wide set-up, once, for the live client and the check.
void mosquitto_library_init();

} // namespace tolvar
