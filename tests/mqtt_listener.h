#pragma once
// A subscriber for the plant tests: what a plant's dashboard would see on the broker. It
// keeps every message with its topic and retain flag; wait_for() waits for one that
// matches.
#include "plant/plant_live.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <mosquitto.h>
#include <mutex>

namespace plant_test {

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

class MqttListener {
public:
    MqttListener(int port, const QString& filter)
        : filter_(filter.toUtf8()) {
        tolvar::mosquitto_library_init();
        handle_ = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(handle_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr,
                                    static_cast<MqttListener*>(self)->filter_.constData(), 1);
        });
        mosquitto_message_callback_set(
            handle_, [](mosquitto*, void* self, const mosquitto_message* m) {
                auto* me = static_cast<MqttListener*>(self);
                std::lock_guard lock(me->mutex_);
                me->messages_ << MqttMessage{
                    QString::fromUtf8(m->topic),
                    QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain};
            });
        mosquitto_subscribe_callback_set(handle_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<MqttListener*>(self)->subscribed_ = true;
        });
        mosquitto_reconnect_delay_set(handle_, 1, 1, false);
        mosquitto_connect_async(handle_, "127.0.0.1", port, 5);
        mosquitto_loop_start(handle_);
        // Subscribed before the test goes on, so that no message published after the
        // constructor is missed (a broker not up yet is waited for a while).
        QElapsedTimer t;
        t.start();
        while (!subscribed_ && t.elapsed() < 10000)
            QThread::msleep(10);
    }
    ~MqttListener() {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, true);
        mosquitto_destroy(handle_);
    }
    MqttListener(const MqttListener&) = delete;
    MqttListener& operator=(const MqttListener&) = delete;

    QList<MqttMessage> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    QList<MqttMessage> on(const QString& topic) const {
        QList<MqttMessage> found;
        for (const MqttMessage& m : messages())
            if (m.topic == topic)
                found << m;
        return found;
    }
    // The first message after the `skip` first ones that `match` takes, within `ms`.
    std::optional<MqttMessage> wait_for(const std::function<bool(const MqttMessage&)>& match,
                                        int ms = 10000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const MqttMessage& m : messages())
                if (match(m))
                    return m;
            QThread::msleep(20);
        }
        return std::nullopt;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    QByteArray filter_;
    mosquitto* handle_ = nullptr;
    mutable std::mutex mutex_;
    QList<MqttMessage> messages_;
    std::atomic<bool> subscribed_{false};
};

} // namespace plant_test
