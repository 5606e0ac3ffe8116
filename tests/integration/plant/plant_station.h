/*
 * Builds numbered sample runs and puts them through a station's outbox, so that a test can follow
 * their delivery. The constructor prepares the history file, settings and password file, but
 * nothing is sent until start() creates the sender. record() writes runs straight to the outbox in
 * the history file, which the sender is also given, and wakes the sender if there is one. The
 * sender's hooks store statuses and reports under one mutex, and the accessors return copies taken
 * under it. The waiting methods poll, either the outbox file or the latest status.
 */
#pragma once
// A station's plant side for the tests: a history database of its own (made by the history
// store, outbox included), a password file readable by its owner only, and its outbox
// delivered by a PlantSender with short pauses.
#include "history/history_store.h"
#include "plant/plant_outbox.h"
#include "plant/plant_sender.h"
#include "plant_servers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

namespace plant_test {

// The same station and n give the same run, so a test can work out the expected values again. For
// n = 12 the line is P130 (12 % 10 * 10 = 20, plus 110) and the result is NG, since 12 divides by
// 3. Starts lie 60 s apart and a run lasts 12.345 s, so neighbours never overlap. The Japanese
// text in the name takes non-ASCII characters through the whole path.
inline tolvar::PlantRun numbered_run(const QString& station, int n) {
    tolvar::PlantRun r;
    r.station = station;
    r.program = n;
    r.product_name = QString("Product %1 ブラケット").arg(n);
    r.line = QString("P%1").arg(110 + n % 10 * 10);
    r.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + n * 60'000LL, Qt::UTC);
    r.ended = r.started->addMSecs(12'345);
    r.duration_s = 12.345;
    r.result = n % 3 == 0 ? "NG" : "OK";
    r.expected_checkpoints = 5;
    r.passed_checkpoints = {1, 2, 3};
    r.ok_bit = n % 3 == 0 ? 0 : 1;
    r.ng_bit = n % 3 == 0 ? 1 : 0;
    return r;
}

class PlantStation {
public:
    explicit PlantStation(const QString& url, const QString& station = "P110-1",
                          const QByteArray& password = PostgresServer::station_password) {
        history_ = dir_.filePath("history.sqlite");
        tolvar::HistoryStore store; // makes the file and its outbox
        store.open(history_);
        settings_.station = station;
        QString why;
        settings_.database = tolvar::parse_database_url(url, &why);
        // Set before set_password(), which takes the path from the settings.
        settings_.password_file = dir_.filePath("password");
        set_password(password);
    }
    // Ends the sender while the mutex and lists its hooks use still exist; by member order alone
    // they would be destroyed before it.
    ~PlantStation() { stop(); }

    void set_password(const QByteArray& password,
                      QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) const {
        QFile f(settings_.password_file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(password + "\n");
        f.close();
        f.setPermissions(mode);
    }
    tolvar::PlantSettings& settings() { return settings_; }
    QString history() const { return history_; }

    void start() {
        tolvar::PlantSender::Options options;
        options.first_retry = std::chrono::milliseconds(100);
        options.last_retry = std::chrono::milliseconds(1000);
        options.idle_look = std::chrono::milliseconds(1000);
        // Read only here, so a test changes statement_timeout_ms before start().
        options.timeouts.statement = std::chrono::milliseconds(statement_timeout_ms);
        options.timeouts.connect = std::chrono::milliseconds(5000);
        sender_ = std::make_unique<tolvar::PlantSender>(
            history_, settings_,
            tolvar::PlantSender::Hooks{.status =
                                           [this](const tolvar::PlantSenderStatus& s) {
                                               std::lock_guard lock(mutex_);
                                               status_ = s;
                                               statuses_ << s;
                                           },
                                       .report =
                                           [this](const QString& line) {
                                               std::lock_guard lock(mutex_);
                                               reports_ << line;
                                           }},
            options);
    }
    void stop() { sender_.reset(); }

    // Runs numbered `from` to `to`, added as the history writer's hook adds them.
    QList<tolvar::PlantRun> record(int from, int to) {
        // Uses an outbox connection of its own, so runs can be recorded before start() or after
        // stop(); they then wait in the file.
        tolvar::PlantOutbox outbox;
        if (!outbox.open(history_))
            qFatal("outbox: %s", qPrintable(outbox.error()));
        QList<std::pair<QString, tolvar::PlantRun>> runs;
        for (int n = from; n <= to; ++n)
            runs.append({QString("run-%1").arg(n), numbered_run(settings_.station, n)});
        const auto added = outbox.add(runs, QDateTime::currentMSecsSinceEpoch());
        if (sender_)
            sender_->wake();
        // A failed add gives an empty list, as does from > to.
        return added.value_or(QList<tolvar::PlantRun>());
    }

    tolvar::PlantSenderStatus status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    QList<tolvar::PlantSenderStatus> statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    QStringList reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    tolvar::PlantOutbox::Summary summary() const {
        tolvar::PlantOutbox outbox;
        outbox.open(history_, true);
        return outbox.summary();
    }
    // Waits until the outbox has nothing waiting.
    bool drained(int ms = 20000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (summary().waiting == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Looks only at the latest status every 20 ms, so a brief one can be missed; statuses() keeps
    // them all. `match` runs without the lock held and may call the other accessors.
    bool wait_status(const std::function<bool(const tolvar::PlantSenderStatus&)>& match,
                     int ms = 20000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (match(status()))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    int statement_timeout_ms = 15000;

private:
    // Declared first and so destroyed last: the directory and its files are removed after the
    // other members are gone.
    QTemporaryDir dir_;
    QString history_;
    tolvar::PlantSettings settings_;
    std::unique_ptr<tolvar::PlantSender> sender_;
    mutable std::mutex mutex_;
    tolvar::PlantSenderStatus status_;
    QList<tolvar::PlantSenderStatus> statuses_;
    QStringList reports_;
};

} // namespace plant_test
