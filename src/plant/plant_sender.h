#pragma once
// Delivers the outbox to the plant database on a thread of its own: the oldest waiting
// runs first, a batch per statement, each marked delivered only after the plant database
// has committed it. While the database is away, slow or refusing, the runs wait in the
// outbox and the sender tries again with a growing pause (up to 30 s); a run the database
// refuses for a reason of its own is set aside with that reason, and the runs behind it go
// on. Nothing here waits on the UI thread: it hears of new runs through wake() and tells
// its state through a callback.
#include "plant/plant_database.h"
#include "plant/plant_outbox.h"
#include "plant/plant_settings.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvar {

struct PlantSenderStatus {
    enum class Link { starting, online, offline };
    Link link = Link::starting;
    QString reason;                          // why it is offline
    std::optional<qint64> offline_since_ms;  // since the first failure after it was online
    int waiting = 0;                         // runs in the outbox not yet delivered
    std::optional<qint64> oldest_waiting_ms; // when the oldest of them was recorded
    int set_aside = 0;
    QString latest_set_aside; // "run 17: <reason>"
    qint64 delivered = 0;     // runs delivered since the sender started

    bool operator==(const PlantSenderStatus&) const = default;
};

class PlantSender {
public:
    struct Options {
        int batch = 500;
        std::chrono::milliseconds first_retry{500};
        std::chrono::milliseconds last_retry{30000};
        // How often an idle sender looks at the outbox without being woken.
        std::chrono::milliseconds idle_look{30000};
        PlantDatabase::Timeouts timeouts;
    };
    struct Hooks {
        std::function<void(const PlantSenderStatus&)> status; // on the sender's thread
        std::function<void(const QString&)> report;           // a diagnostic line
    };

    PlantSender(QString history_path, PlantSettings settings, Hooks hooks, Options options);
    PlantSender(QString history_path, PlantSettings settings, Hooks hooks)
        : PlantSender(std::move(history_path), std::move(settings), std::move(hooks), Options()) {}
    // Ends within the time of a socket wait's slice; runs not yet delivered stay waiting.
    ~PlantSender();
    PlantSender(const PlantSender&) = delete;
    PlantSender& operator=(const PlantSender&) = delete;

    // Any thread: runs were added to the outbox.
    void wake();

private:
    void serve(const std::stop_token& stop);
    bool connect(PlantDatabase& db, const std::stop_token& stop);
    // False when the link failed: the runs not delivered wait for the next try.
    bool deliver(PlantOutbox& outbox, PlantDatabase& db, const QList<PlantOutbox::Waiting>& batch,
                 const std::stop_token& stop);
    bool deliver_one_by_one(PlantOutbox& outbox, PlantDatabase& db,
                            const QList<PlantOutbox::Waiting>& group, const std::stop_token& stop);
    bool settle(PlantOutbox& outbox, const QList<PlantOutbox::Waiting>& group,
                const PlantInsert& insert);
    void went_offline(const PlantOutcome& outcome);
    void tell(PlantOutbox& outbox);
    // Waits for wake() (when `wakeable`), `pause` or a stop request.
    void pause(std::chrono::milliseconds pause, bool wakeable, const std::stop_token& stop);

    QString history_path_;
    PlantSettings settings_;
    Hooks hooks_;
    Options options_;
    PlantSenderStatus status_;
    std::optional<PlantSenderStatus> told_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
    std::jthread thread_;
};

} // namespace tolvar
