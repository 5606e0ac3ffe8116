/*
 * Runs a worker thread that moves runs from the outbox to the plant database. Each round of
 * serve() reads the waiting runs, connects if needed and passes them to deliver(), which inserts
 * those of the first station and lets settle() mark them in the outbox; a refused row leads to
 * single inserts instead. A failed round is followed by a growing pause, an empty outbox by one
 * that wake() can end. status_ and told_ belong to the worker thread alone, while woken_ is shared
 * with callers of wake() under mutex_.
 */
#include "plant/plant_sender.h"

#include "plant/password_file.h"

#include <QDateTime>
#include <algorithm>

namespace tolvar {
namespace {

qint64 now_ms() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The first runs of `batch` that belong to one station (one statement each).
QList<PlantOutbox::Waiting> first_group(const QList<PlantOutbox::Waiting>& batch) {
    // Only the leading stretch of one station is taken, which keeps the outbox's order: from
    // stations A, A, B, A the group is the first two. The others are read again in the next round.
    QList<PlantOutbox::Waiting> group;
    for (const auto& w : batch) {
        if (!group.isEmpty() && w.run.station != group.first().run.station)
            break;
        group << w;
    }
    return group;
}

QString refusal_text(const PlantOutcome& outcome) {
    return outcome.sqlstate.isEmpty()
               ? outcome.why
               : QStringLiteral("%1 (%2)").arg(outcome.why, outcome.sqlstate);
}

} // namespace

// The thread starts here and may use any member at once, so thread_ has to stay the last member
// declared. settings.database must be set and hooks.report callable, as both are used without a
// test; hooks.status may be empty.
PlantSender::PlantSender(QString history_path, PlantSettings settings, Hooks hooks, Options options)
    : history_path_(std::move(history_path))
    , settings_(std::move(settings))
    , hooks_(std::move(hooks))
    , options_(options)
    , thread_([this](const std::stop_token& stop) { serve(stop); }) {}

// The hooks can still be called until join returns, so whatever they refer to has to outlive this
// object.
PlantSender::~PlantSender() {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void PlantSender::wake() {
    {
        std::lock_guard lock(mutex_);
        // The flag remembers a wake that comes while the sender is busy: its next wakeable pause
        // then returns at once. Several wakes before that pause count as one.
        woken_ = true;
    }
    wake_.notify_all();
}

void PlantSender::pause(std::chrono::milliseconds pause, bool wakeable,
                        const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    // In a pause that is not wakeable the predicate stays false, so only the time or a stop
    // request ends it. woken_ is then left set for the next idle pause.
    wake_.wait_for(lock, stop, pause, [&] { return wakeable && woken_; });
    if (wakeable)
        woken_ = false;
}

// The hook hears only of a change since the last call; told_ starts empty, so the first call goes
// through. While the outbox is closed the counts keep their earlier values.
void PlantSender::tell(PlantOutbox& outbox) {
    if (outbox.is_open()) {
        const PlantOutbox::Summary s = outbox.summary();
        status_.waiting = s.waiting;
        status_.oldest_waiting_ms = s.oldest_waiting_ms;
        status_.set_aside = s.set_aside;
        status_.latest_set_aside = s.latest_set_aside.isEmpty()
                                       ? QString()
                                       : QStringLiteral("run %1: %2")
                                             .arg(s.latest_set_aside.first().run_id)
                                             .arg(s.latest_set_aside.first().reason);
    }
    if (told_ == status_)
        return;
    told_ = status_;
    if (hooks_.status)
        hooks_.status(status_);
}

// Retries that fail for the same reason are reported once, a new reason again. offline_since_ms is
// set only on the change to offline, so it keeps the start of the outage; the old link and reason
// must be compared before they are overwritten.
void PlantSender::went_offline(const PlantOutcome& outcome) {
    const bool first = status_.link != PlantSenderStatus::Link::offline;
    if (first || status_.reason != outcome.why)
        hooks_.report(QStringLiteral("Plant database %1: %2; runs wait in the outbox")
                          .arg(settings_.database->shown(), outcome.why));
    if (first)
        status_.offline_since_ms = now_ms();
    status_.link = PlantSenderStatus::Link::offline;
    status_.reason = outcome.why;
}

bool PlantSender::connect(PlantDatabase& db, const std::stop_token& stop) {
    // Read for this attempt only: a password file fixed meanwhile is taken at the next.
    PasswordRead password = read_password_file(settings_.password_file);
    if (!password.password) {
        // An unreadable password counts as a link failure, so it is retried with the same pauses
        // as an unreachable server.
        went_offline({PlantFailure::refused, password.error, {}});
        return false;
    }
    PlantOutcome outcome = db.connect(*password.password, stop);
    password.password->fill('\0');
    if (outcome.ok())
        outcome = db.ensure_schema(stop);
    if (!outcome.ok()) {
        // Without this, a link whose schema step failed could still count as connected, and the
        // next round would skip connect() and with it ensure_schema().
        db.disconnect();
        if (!stop.stop_requested())
            went_offline(outcome);
        return false;
    }
    if (status_.link != PlantSenderStatus::Link::online)
        hooks_.report(QStringLiteral("Plant database %1 online").arg(settings_.database->shown()));
    status_.link = PlantSenderStatus::Link::online;
    status_.reason.clear();
    status_.offline_since_ms.reset();
    return true;
}

void PlantSender::serve(const std::stop_token& stop) {
    PlantOutbox outbox;
    PlantDatabase db(*settings_.database, settings_.ca_file, options_.timeouts);
    auto retry = options_.first_retry;
    while (!stop.stop_requested()) {
        if (!outbox.is_open() && !outbox.open(history_path_)) {
            // No run recorded yet: the history store makes the file and its outbox.
            tell(outbox);
            pause(options_.idle_look, true, stop);
            continue;
        }
        // Read afresh each round, because deliver() takes only the first station's runs and
        // settle() may have given waiting runs new ids.
        const QList<PlantOutbox::Waiting> batch = outbox.waiting(options_.batch);
        tell(outbox);
        if (batch.isEmpty()) {
            pause(options_.idle_look, true, stop);
            continue;
        }
        // After a success the loop goes round without a pause, so a backlog is sent batch after
        // batch until the outbox is empty.
        if ((db.connected() || connect(db, stop)) && deliver(outbox, db, batch, stop)) {
            retry = options_.first_retry;
            continue;
        }
        if (stop.stop_requested())
            break;
        tell(outbox);
        // New runs do not shorten the pause: they wait with the others.
        pause(retry, false, stop);
        // With the default options the pauses are 500, 1000, 2000, 4000, 8000, 16000 and then
        // 30000 ms. A delivered batch sets the pause back to the first value.
        retry = std::min(retry * 2, options_.last_retry);
    }
}

bool PlantSender::deliver(PlantOutbox& outbox, PlantDatabase& db,
                          const QList<PlantOutbox::Waiting>& batch, const std::stop_token& stop) {
    const QList<PlantOutbox::Waiting> group = first_group(batch);
    QList<PlantRun> runs;
    for (const auto& w : group)
        runs << w.run;
    const PlantInsert insert = db.insert(runs, stop);
    if (insert.outcome.failure == PlantFailure::row)
        return deliver_one_by_one(outbox, db, group, stop);
    if (!insert.outcome.ok()) {
        if (!stop.stop_requested())
            went_offline(insert.outcome);
        return false;
    }
    return settle(outbox, group, insert);
}

// A statement failed for one of its rows: each run alone finds which, so that only that
// one is set aside.
bool PlantSender::deliver_one_by_one(PlantOutbox& outbox, PlantDatabase& db,
                                     const QList<PlantOutbox::Waiting>& group,
                                     const std::stop_token& stop) {
    // Each run is settled before the next is sent, so a link that fails midway leaves the earlier
    // ones marked and only the rest waiting.
    for (const auto& w : group) {
        const PlantInsert insert = db.insert({w.run}, stop);
        if (insert.outcome.failure == PlantFailure::row) {
            const QString why = refusal_text(insert.outcome);
            hooks_.report(QStringLiteral("Plant database refused run %1/%2 (program %3): %4; set "
                                         "aside, the runs behind it go on")
                              .arg(w.run.station)
                              .arg(w.run.run_id)
                              .arg(w.run.program)
                              .arg(why));
            // If the outbox cannot record this, the run is still waiting; returning false makes
            // serve() pause before it is sent again.
            if (!outbox.set_aside(w.seq, why, now_ms()))
                return false;
            continue;
        }
        if (!insert.outcome.ok()) {
            if (!stop.stop_requested())
                went_offline(insert.outcome);
            return false;
        }
        if (!settle(outbox, {w}, insert))
            return false;
    }
    return true;
}

// The plant database has committed `insert`: its runs are marked delivered. Runs whose ids
// the plant holds for other runs are given new ids after the plant's highest.
bool PlantSender::settle(PlantOutbox& outbox, const QList<PlantOutbox::Waiting>& group,
                         const PlantInsert& insert) {
    // The insert's result speaks of run ids, the outbox of its own seq, so one is mapped to the
    // other here. Duplicates count as delivered: the plant already has them, for example from a
    // commit whose marking failed.
    QList<qint64> delivered;
    for (const auto& w : group)
        if (insert.inserted.contains(w.run.run_id) || insert.duplicates.contains(w.run.run_id))
            delivered << w.seq;
    if (!outbox.mark_delivered(delivered, now_ms())) {
        // Sent again later, and taken as a resend then.
        hooks_.report(
            QStringLiteral("Plant outbox: runs delivered but not marked: %1").arg(outbox.error()));
        return false;
    }
    status_.delivered += insert.inserted.size() + insert.duplicates.size();
    if (insert.collisions.isEmpty())
        return true;
    // One station stands for all, since a group never mixes stations. If the plant's highest id is
    // 120, the waiting runs are numbered from 121 and go out under the new ids in a later round.
    const QString station = group.first().run.station;
    hooks_.report(QStringLiteral("Plant database holds other runs of %1 under run ids up to %2 "
                                 "(a new history database?): the waiting runs are numbered on "
                                 "from %3")
                      .arg(station)
                      .arg(insert.highest_stored)
                      .arg(insert.highest_stored + 1));
    return outbox.renumber_waiting(station, insert.highest_stored + 1);
}

} // namespace tolvar
