/*
 * Reports runs and the station's live state to a PlantFeed, and shows the feed's condition as one
 * text on the PLC link status. The constructor creates the feed only when plant settings were
 * read; state_changed and show use it unchecked, so they are connected and called only after that.
 * Live state goes out as JSON through state_changed, and run records through the function from
 * stored_hook. The feed's news returns through Mailbox to the room's thread and ends in show.
 * standings reads the outbox to tell how far each run's delivery got.
 */
#include "screens/image_loader/plant_room.h"

#include "app/tolvar.h"
#include "history/history_store.h"
#include "plant/plant_outbox.h"
#include "screens/image_loader/run_monitor.h"
#include "shell/diagnostics.h"
#include "shell/texts.h"

#include <QDateTime>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <mutex>

namespace tolvar {

PlantRun plant_run_of(const RunRecord& run, const QString& station) {
    PlantRun p;
    p.station = station;
    p.program = run.program;
    p.product_name = run.product_name;
    p.line = run.line;
    p.started = run.started;
    p.ended = run.ended;
    // A run without a duration leaves the field as PlantRun initialises it; 12500 ms becomes 12.5
    // s.
    if (run.duration_ms)
        p.duration_s = double(*run.duration_ms) / 1000.0;
    p.result = result_text(run.result);
    p.expected_checkpoints = run.expected_checkpoints;
    p.passed_checkpoints = run.checkpoints;
    p.ok_bit = run.ok_bit;
    p.ng_bit = run.ng_bit;
    return p;
}

// Both stored_hook and standings key runs by this, so a change here must reach both or stored runs
// are no longer found.
QString plant_key_of(const RunRecord& run) {
    return run.uid;
}

// Where the plant's threads leave their news for the room: the room may be gone by then
// (the feed outlives it while the history writer finishes), and then the news is dropped.
struct PlantRoom::Mailbox {
    // Guards room. post holds it from the test to the queued call, so the destructor cannot finish
    // in between.
    std::mutex mutex;
    PlantRoom* room = nullptr;

    template <typename Fn> void post(Fn fn) {
        std::lock_guard lock(mutex);
        // Queued, so fn runs in the room's thread, not the caller's; Qt discards calls still
        // pending when the room is destroyed.
        if (room)
            QMetaObject::invokeMethod(room, std::move(fn), Qt::QueuedConnection);
    }
};

namespace {

QString clock_of(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The PLC link's clock time of today (or yesterday, when it is later than now) in UTC.
nlohmann::ordered_json link_since(QTime at) {
    // An unset time goes out as JSON null.
    if (!at.isValid())
        return nullptr;
    QDateTime since(QDate::currentDate(), at);
    // At 00:10 a link time of 23:50 would lie in the future, so it is taken as yesterday's.
    if (since > QDateTime::currentDateTime())
        since = since.addDays(-1);
    return plant_time(since);
}

const char* link_name(PlcLinkStatus::Link link) {
    // There is no default label, so a compiler can warn when a new link state lacks a name;
    // offline leaves the switch for the final return.
    switch (link) {
    case PlcLinkStatus::Link::unset:
        return "unset";
    case PlcLinkStatus::Link::refused: // plc.ini cannot be used
        return "refused";
    case PlcLinkStatus::Link::waiting:
        return "waiting";
    case PlcLinkStatus::Link::online:
        return "online";
    case PlcLinkStatus::Link::silent:
        return "silent";
    case PlcLinkStatus::Link::offline:
        break;
    }
    return "offline";
}

} // namespace

PlantRoom::PlantRoom(Tolvar* app, RunMonitor* monitor, QObject* parent)
    : QObject(parent)
    , app_(app)
    , monitor_(monitor)
    , link_(monitor->link_status())
    , mailbox_(std::make_shared<Mailbox>()) {
    // Set before the feed exists, because its hooks may post from other threads as soon as it is
    // built.
    mailbox_->room = this;
    const PlantSettingsRead read = read_plant_settings(app_->config_file());
    if (!read.error.isEmpty()) {
        diag(QStringLiteral("%1 (%2); the station reports to no plant")
                 .arg(read.error, app_->config_file()));
        link_->set_plant(read.error, false);
    }
    // From here on a null feed_ means that no plant is configured; stored_hook and standings test
    // for it.
    if (!read.settings)
        return;
    station_ = read.settings->station;
    // The hooks hold the mailbox weakly, so a feed that outlives the room does not keep it alive;
    // a failed lock drops the news.
    const std::weak_ptr<Mailbox> mail = mailbox_;
    feed_ = std::make_shared<PlantFeed>(
        history_path(), *read.settings,
        PlantFeed::Hooks{.database =
                             [mail](const PlantSenderStatus& s) {
                                 if (auto m = mail.lock())
                                     m->post([m, s] {
                                         m->room->database_ = s;
                                         m->room->show();
                                     });
                             },
                         .broker =
                             [mail](const PlantLiveStatus& s) {
                                 if (auto m = mail.lock())
                                     m->post([m, s] {
                                         m->room->broker_ = s;
                                         m->room->show();
                                     });
                             },
                         .report = [](const QString& line) { diag(line); }});
    connect(app_, &Tolvar::lang_changed, this, &PlantRoom::show);
    // Needs feed_ and station_ already set, since it sends the first state at once.
    watch_screen();
    show();
}

PlantRoom::~PlantRoom() {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->room = nullptr;
}

// The returned function captures the feed and station by value and not the room, so it stays
// usable after the room is gone and keeps the feed alive meanwhile. Without a feed it is empty,
// and calling an empty std::function throws, so the caller must test it first.
std::function<void(const QList<RunRecord>&)> PlantRoom::stored_hook() const {
    if (!feed_)
        return {};
    return [feed = feed_, station = station_](const QList<RunRecord>& runs) {
        QList<std::pair<QString, PlantRun>> rows;
        rows.reserve(runs.size());
        for (const RunRecord& run : runs)
            rows.append({plant_key_of(run), plant_run_of(run, station)});
        feed->stored(rows);
    };
}

void PlantRoom::watch_screen() {
    const auto changed = [this] { state_changed(); };
    connect(monitor_, &RunMonitor::btn_run_changed, this, changed);
    connect(link_, &PlcLinkStatus::changed, this, changed);
    // The monitor may bring a new row, which then needs its own connection. UniqueConnection keeps
    // a row announced twice from reporting twice; it works with member function pointers but not
    // with lambdas, hence state_changed is named here instead of reusing the lambda above.
    connect(monitor_, &RunMonitor::checkpoint_row_changed, this, [this] {
        if (CheckpointRow* row = monitor_->checkpoint_row())
            connect(row, &CheckpointRow::changed, this, &PlantRoom::state_changed,
                    Qt::UniqueConnection);
        state_changed();
    });
    // A row that exists already was announced before the connection above, so it is connected
    // here.
    if (CheckpointRow* row = monitor_->checkpoint_row())
        connect(row, &CheckpointRow::changed, this, &PlantRoom::state_changed,
                Qt::UniqueConnection);
    state_changed();
}

void PlantRoom::state_changed() {
    using json = nlohmann::ordered_json;
    // Made an array explicitly, so that no passed checkpoints goes out as [] and not as null.
    json passed = json::array();
    if (const CheckpointRow* row = monitor_->checkpoint_row()) {
        // Row indexes count from 0 and checkpoints from 1: green indexes 2 and 0 go out as [1, 3].
        QList<int> green = row->green();
        std::sort(green.begin(), green.end());
        for (int index : green)
            passed.push_back(index + 1);
    }
    const auto plc = link_->plc_program();
    const auto screen = link_->screen_program();
    // Values that are not known go out as null with their key kept, so the object has the same
    // keys in every state. The round trip is given only while the link is online.
    json state{
        {"station", station_.toStdString()},
        {"run_state", run_state_name(monitor_->load_state()).toStdString()},
        {"plc_program", plc ? json(*plc) : json(nullptr)},
        {"screen_program", screen ? json(screen->toStdString()) : json(nullptr)},
        {"plc_link", link_name(link_->link())},
        {"plc_link_since", link_since(link_->lost_at())},
        {"plc_round_trip_ms", link_->online() ? json(link_->round_trip().count()) : json(nullptr)},
        {"checkpoints_passed", passed},
    };
    feed_->set_state(state.dump());
}

void PlantRoom::show() {
    const QString lang = app_->lang();
    QStringList parts;
    // Starts true, so a database or broker that is not configured does not count against the
    // result.
    bool ok = true;
    const PlantSettings& settings = feed_->settings();
    if (settings.database) {
        using Link = PlantSenderStatus::Link;
        // Waiting runs replace the starting and online texts but are added to the offline one:
        // online with 3 waiting shows only the waiting text, offline with 3 waiting shows both.
        if (database_.link == Link::starting && database_.waiting == 0)
            parts << station_text(QStringLiteral("plant_db_starting"), lang);
        else if (database_.link == Link::offline)
            parts << station_text(QStringLiteral("plant_db_offline"), lang)
                         .arg(clock_of(database_.offline_since_ms.value_or(0)), database_.reason);
        else if (database_.waiting == 0)
            parts << station_text(QStringLiteral("plant_db_online"), lang);
        if (database_.waiting > 0)
            parts << station_text(QStringLiteral("plant_db_waiting"), lang)
                         .arg(database_.waiting)
                         .arg(clock_of(database_.oldest_waiting_ms.value_or(0)));
        if (database_.set_aside > 0)
            parts << station_text(QStringLiteral("plant_set_aside"), lang).arg(database_.set_aside);
        // Waiting runs alone leave this true; one run set aside, or any link state but online,
        // makes it false.
        ok = database_.link == Link::online && database_.set_aside == 0;
    }
    if (settings.broker) {
        // Neither online nor given an offline time means that the broker link has not yet reported
        // either, shown as starting.
        if (broker_.online)
            parts << station_text(QStringLiteral("plant_mqtt_online"), lang);
        else if (broker_.offline_since_ms)
            parts << station_text(QStringLiteral("plant_mqtt_offline"), lang)
                         .arg(clock_of(*broker_.offline_since_ms), broker_.reason);
        else
            parts << station_text(QStringLiteral("plant_mqtt_starting"), lang);
        ok = ok && broker_.online;
    }
    link_->set_plant(parts.join(QStringLiteral(" · ")), ok);
}

QList<QVariantMap> PlantRoom::standings(const QList<RunRecord>& runs) const {
    // One map for each run, in the order of runs. A map stays empty where there is nothing to
    // tell, and all of them do without a database or when the outbox does not open.
    QList<QVariantMap> rows(runs.size());
    if (!feed_ || !feed_->settings().database)
        return rows;
    PlantOutbox outbox;
    if (!outbox.open(feed_->history_path(), true))
        return rows;
    QStringList keys;
    // Empty keys are added too, so that keys[i] belongs to runs[i] in the loop below.
    for (const RunRecord& run : runs)
        keys << plant_key_of(run);
    const auto found = outbox.standings(keys);
    const QString lang = app_->lang();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const auto it = found.constFind(keys[i]);
        if (keys[i].isEmpty() || it == found.cend()) // a run recorded before runs had uids
            continue;
        switch (it->delivery) {
        case PlantOutbox::Delivery::delivered:
            rows[i] = {{"plant", station_text(QStringLiteral("history_plant_delivered"), lang)},
                       {"plant_state", "delivered"}};
            break;
        case PlantOutbox::Delivery::waiting:
            rows[i] = {{"plant", station_text(QStringLiteral("history_plant_waiting"), lang)},
                       {"plant_state", "waiting"}};
            break;
        case PlantOutbox::Delivery::set_aside:
            rows[i] = {
                {"plant",
                 station_text(QStringLiteral("history_plant_set_aside"), lang).arg(it->reason)},
                {"plant_state", "set_aside"}};
            break;
        case PlantOutbox::Delivery::none:
            break;
        }
    }
    return rows;
}

} // namespace tolvar
