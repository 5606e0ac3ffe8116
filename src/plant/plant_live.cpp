/*
 * Keeps one MQTT link to the plant's broker and publishes the station's status, state and runs
 * over it. Callers on other threads leave their data under the mutex, the state in the throttle
 * and the runs in a queue, and the client's thread collects both in publish_due(). The library's
 * callbacks run on that same thread and only set fields of LiveClient, which the loop in serve()
 * acts on afterwards. status_ and told_ are touched by that thread alone and so need no lock.
 */
#include "plant/plant_live.h"

#include "plant/password_file.h"
#include "plant/plant_run.h"

#include <mosquitto.h>

#include <QDateTime>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace tolvar {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int qos = 1;

QString mosquitto_text(int rc) {
    // MOSQ_ERR_ERRNO only says that a system call failed. The cause is in errno, so the text must
    // be made before another call changes it.
    if (rc == MOSQ_ERR_ERRNO)
        return qt_error_string(errno);
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

void mosquitto_library_init() {
    // A local static is initialised once even when several threads arrive together, so the live
    // client and the check may each call this first.
    static const int done = mosquitto_lib_init();
    (void)done;
}

// The library's handle and what its callbacks, run inside mosquitto_loop on the client's
// thread, found.
struct LiveClient {
    mosquitto* handle = nullptr;
    bool connected = false;
    bool connecting = false;
    bool ever_connected = false;
    // Set at each accepted connection and cleared by publish_due(), which then announces the
    // station on the new link.
    bool just_connected = false;
    QString refusal; // the broker's CONNACK refusal, or the link's end
    // The zero time point means that no attempt was made yet.
    Clock::time_point attempt_at;
    ~LiveClient() {
        if (handle)
            mosquitto_destroy(handle);
    }
};

// thread_ is declared last in the class, so the members serve() uses are built before it starts.
// The settings must name a broker.
PlantLive::PlantLive(PlantSettings settings, Hooks hooks, Options options)
    : settings_(std::move(settings))
    , hooks_(std::move(hooks))
    , options_(options)
    , throttle_(options.gap, options.heartbeat)
    , thread_([this](const std::stop_token& stop) { serve(stop); }) {}

PlantLive::~PlantLive() {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

QString PlantLive::topic(const char* leaf) const {
    return QStringLiteral("%1/%2/%3")
        .arg(settings_.topic_prefix, settings_.station, QLatin1String(leaf));
}

void PlantLive::set_state(const std::string& state_json) {
    {
        std::lock_guard lock(mutex_);
        throttle_.offer(state_json);
    }
    wake_.notify_all();
}

void PlantLive::publish_run(std::string run_json) {
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(std::move(run_json));
        // With runs_kept at 1000, the 1001st waiting run pushes out the oldest, and publish_due()
        // later reports how many went.
        while (runs_.size() > options_.runs_kept) {
            runs_.pop_front();
            ++runs_dropped_;
        }
    }
    wake_.notify_all();
}

void PlantLive::tell() {
    // told_ is empty before the first call, so the first status is passed on even if it equals the
    // default one.
    if (told_ == status_)
        return;
    told_ = status_;
    if (hooks_.status)
        hooks_.status(status_);
}

void PlantLive::went_offline(const QString& why) {
    // Further failures keep the first time: offline at 10:00 and failing again at 10:05 still says
    // 10:00. The report below likewise comes once per reason, not once per attempt.
    if (status_.online || !status_.offline_since_ms)
        status_.offline_since_ms = QDateTime::currentMSecsSinceEpoch();
    if (status_.online || status_.reason != why)
        hooks_.report(
            QStringLiteral("MQTT broker %1: %2; trying again").arg(settings_.broker->shown(), why));
    status_.online = false;
    status_.reason = why;
    tell();
}

namespace {

void on_connect(mosquitto*, void* data, int rc) {
    auto* c = static_cast<LiveClient*>(data);
    c->connecting = false;
    if (rc == 0) {
        c->connected = c->ever_connected = c->just_connected = true;
        c->refusal.clear();
    } else {
        c->refusal =
            QStringLiteral("refused: %1").arg(QString::fromUtf8(mosquitto_connack_string(rc)));
    }
}

void on_disconnect(mosquitto*, void* data, int rc) {
    auto* c = static_cast<LiveClient*>(data);
    c->connected = c->connecting = false;
    // A refusal noted by on_connect() says more than a lost link and is kept. An rc of 0 is a
    // disconnect this client asked for.
    if (rc != 0 && c->refusal.isEmpty())
        c->refusal = QStringLiteral("the link was lost");
}

} // namespace

void PlantLive::publish_due(LiveClient& client) {
    std::unique_lock lock(mutex_);
    if (client.just_connected) {
        client.just_connected = false;
        throttle_.republish();
        lock.unlock();
        // The broker may have put the will's "offline" on this retained topic when the last link
        // died, so each new link must overwrite it.
        mosquitto_publish(client.handle, nullptr, topic("status").toUtf8().constData(), 6, "online",
                          qos, true);
        lock.lock();
    }
    while (!runs_.empty()) {
        const std::string run = runs_.front();
        // Released while the library works, so that set_state() and publish_run() need not wait
        // for it.
        lock.unlock();
        const int rc = mosquitto_publish(client.handle, nullptr, topic("runs").toUtf8().constData(),
                                         int(run.size()), run.data(), qos, false);
        lock.lock();
        if (rc != MOSQ_ERR_SUCCESS)
            break; // kept for the next link
        // While the lock was free, publish_run() may have dropped this run from a full queue. The
        // front is then another run, not yet sent, and must stay.
        if (!runs_.empty() && runs_.front() == run)
            runs_.pop_front();
    }
    if (runs_dropped_ > 0) {
        hooks_.report(QStringLiteral("MQTT: %1 runs were not published while the broker was away "
                                     "(the plant database has them)")
                          .arg(runs_dropped_));
        runs_dropped_ = 0;
    }
    if (std::optional<std::string> state = throttle_.take(Clock::now())) {
        lock.unlock();
        auto json = nlohmann::ordered_json::parse(*state, nullptr, false);
        // Stamped at sending, so a state that waited for the broker carries the time it went out.
        if (json.is_object())
            json["time"] = plant_time(QDateTime::currentDateTimeUtc());
        const std::string text = json.dump();
        mosquitto_publish(client.handle, nullptr, topic("state").toUtf8().constData(),
                          int(text.size()), text.data(), qos, true);
    }
}

void PlantLive::serve(const std::stop_token& stop) {
    mosquitto_library_init();
    LiveClient client;
    const QByteArray id = QStringLiteral("tolvar-%1").arg(settings_.station).toUtf8();
    // The address of `client` comes back as `data` in the callbacks. Its destructor frees the
    // handle on every way out of this function.
    client.handle = mosquitto_new(id.constData(), true, &client);
    if (!client.handle) {
        went_offline(QStringLiteral("the MQTT client could not be made"));
        return;
    }
    mosquitto_int_option(client.handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client.handle, on_connect);
    mosquitto_disconnect_callback_set(client.handle, on_disconnect);
    const QByteArray status_topic = topic("status").toUtf8();
    // The will travels in the connect request, so it has to be set before the first attempt.
    mosquitto_will_set(client.handle, status_topic.constData(), 7, "offline", qos, true);
    const BrokerTarget& broker = *settings_.broker;
    if (broker.tls) {
        const QByteArray ca = settings_.ca_file.toUtf8();
        // The broker's certificate is verified, its host name too (the library's default).
        const int rc =
            mosquitto_tls_set(client.handle, ca.isEmpty() ? nullptr : ca.constData(),
                              ca.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            went_offline(QStringLiteral("TLS: %1").arg(mosquitto_text(rc)));
            return;
        }
    }
    const QByteArray host = broker.host.toUtf8();
    auto retry = options_.first_retry;
    auto next_try = Clock::now();
    while (!stop.stop_requested()) {
        const auto now = Clock::now();
        if (!client.connected && !client.connecting && now >= next_try) {
            if (!broker.user.isEmpty()) {
                // Read again for each attempt, so a corrected password file works without a
                // restart. While it cannot be read, the pause is last_retry at once, not the
                // growing one.
                PasswordRead password = read_password_file(settings_.password_file);
                if (!password.password) {
                    went_offline(password.error);
                    next_try = now + options_.last_retry;
                    continue;
                }
                mosquitto_username_pw_set(client.handle, broker.user.toUtf8().constData(),
                                          password.password->constData());
                password.password->fill('\0');
            }
            // Only the first attempt passes host, port and keepalive; the library remembers them
            // for each reconnect, even if that first attempt failed.
            const int rc = client.ever_connected || client.attempt_at != Clock::time_point()
                               ? mosquitto_reconnect_async(client.handle)
                               : mosquitto_connect_async(client.handle, host.constData(),
                                                         broker.port, options_.keepalive_s);
            client.attempt_at = now;
            client.refusal.clear();
            if (rc == MOSQ_ERR_SUCCESS) {
                client.connecting = true;
            } else {
                went_offline(mosquitto_text(rc));
                next_try = now + retry;
                retry = std::min(retry * 2, options_.last_retry);
            }
        }
        // A started connection may never get an answer. Giving up here sets a refusal, which the
        // code below turns into a pause and a new attempt.
        if (client.connecting && now - client.attempt_at > options_.connect_timeout) {
            mosquitto_disconnect(client.handle);
            client.connecting = false;
            client.refusal = QStringLiteral("no answer within %1 s")
                                 .arg(options_.connect_timeout.count() / 1000);
        }
        if (client.connected || client.connecting) {
            // Waits up to 50 ms for traffic. wake_ does not interrupt it, so a new state or run
            // can lie that long before publish_due() sees it.
            const int rc = mosquitto_loop(client.handle, 50, 1);
            if (rc != MOSQ_ERR_SUCCESS && client.refusal.isEmpty())
                client.refusal = mosquitto_text(rc);
            if (rc != MOSQ_ERR_SUCCESS)
                client.connected = client.connecting = false;
        }
        if (client.connected) {
            if (!status_.online) {
                hooks_.report(QStringLiteral("MQTT broker %1 online").arg(broker.shown()));
                status_ = PlantLiveStatus{true, QString(), std::nullopt};
                tell();
                retry = options_.first_retry;
            }
            publish_due(client);
            continue;
        }
        // The pause doubles with each failure up to the limit: 500 ms, 1 s, 2 s, 4 s, 8 s, 16 s,
        // then 30 s. Going online sets it back.
        if (!client.connecting && !client.refusal.isEmpty()) {
            went_offline(client.refusal);
            client.refusal.clear();
            next_try = Clock::now() + retry;
            retry = std::min(retry * 2, options_.last_retry);
        }
        if (!client.connecting) {
            std::unique_lock lock(mutex_);
            // The predicate is always false, so a new state or run does not cut the pause short;
            // only next_try or a stop request ends it.
            wake_.wait_until(lock, stop, next_try, [] { return false; });
        }
    }
    if (client.connected) {
        // A station that closes says so itself: the will is only for one that dies.
        mosquitto_publish(client.handle, nullptr, status_topic.constData(), 7, "offline", qos,
                          true);
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        // The publish may still be partly unsent, so the loop gets up to half a second to write it
        // before the disconnect.
        while (Clock::now() < until && mosquitto_want_write(client.handle))
            mosquitto_loop(client.handle, 20, 1);
        mosquitto_disconnect(client.handle);
        mosquitto_loop(client.handle, 20, 1);
    }
}

} // namespace tolvar
