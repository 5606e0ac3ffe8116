/*
 * Tries out the plant settings once and puts the result into one line of text for a person to
 * read. probe_database() connects and then tries what the station will need there, either making
 * the tables or adding a run. probe_broker() connects under a client id of its own, publishes one
 * message and waits for the acknowledgement. Both block the calling thread, take a stop token and
 * stop at the first step that fails, which the text names.
 */
#include "plant/plant_probe.h"

#include "plant/password_file.h"
#include "plant/plant_database.h"
#include "plant/plant_live.h"

#include <QDateTime>
#include <mosquitto.h>

namespace tolvar {
namespace {

// Carries the station's real name and the current time; fields not set here keep their defaults.
PlantRun probe_run(const QString& station) {
    PlantRun run;
    run.station = station;
    run.run_id = 0; // never used by a station, and rolled back anyway
    run.ended = QDateTime::currentDateTimeUtc();
    run.result = QStringLiteral("OK");
    return run;
}

// What the probe's broker callbacks found.
struct BrokerSeen {
    // -1 until the broker answers, 0 when it accepted the connection, above 0 its reason for
    // refusing.
    int connack = -1;
    bool acknowledged = false;
    bool dropped = false;
};

} // namespace

// The settings must name a database. An unreadable password file ends the check before any
// connection is tried.
PlantProbe probe_database(const PlantSettings& settings, const std::stop_token& stop) {
    const QString where = settings.database->shown();
    PasswordRead password = read_password_file(settings.password_file);
    if (!password.password)
        return {false, QStringLiteral("%1: not tried: %2").arg(where, password.error)};
    PlantDatabase db(*settings.database, settings.ca_file, {});
    PlantOutcome outcome = db.connect(*password.password, stop);
    // The password is needed for the connect alone, so its bytes are overwritten before the later
    // steps run.
    password.password->fill('\0');
    if (!outcome.ok())
        return {false,
                QStringLiteral("%1: %2: %3")
                    .arg(where,
                         outcome.failure == PlantFailure::refused ? QStringLiteral("refused")
                                                                  : QStringLiteral("unreachable"),
                         outcome.why)};
    const std::optional<int> version = db.schema_version(stop, &outcome);
    if (!version)
        return {false, QStringLiteral("%1: connected, but the schema cannot be read: %2")
                           .arg(where, outcome.why)};
    // Version 0 stands for missing tables. No row can be tried then, so the check is whether the
    // station may make them.
    if (*version == 0) {
        outcome = db.try_schema(stop);
        if (!outcome.ok())
            return {false, QStringLiteral("%1: connected; the tables are missing and the station "
                                          "may not make them: %2")
                               .arg(where, outcome.why)};
        return {true, QStringLiteral("%1: connected; the tables are missing, the station makes "
                                     "them at its first connection")
                          .arg(where)};
    }
    outcome = db.try_insert(probe_run(settings.station), stop);
    if (!outcome.ok())
        return {false, QStringLiteral("%1: connected, schema %2, but the runs table takes no "
                                      "row: %3")
                           .arg(where)
                           .arg(*version)
                           .arg(outcome.why)};
    return {true, QStringLiteral("%1: connected, schema %2, the runs table takes a row")
                      .arg(where)
                      .arg(*version)};
}

// The settings must name a broker. `limit` covers the connection and the publish together, not
// each of them.
PlantProbe probe_broker(const PlantSettings& settings, std::chrono::milliseconds limit,
                        const std::stop_token& stop) {
    mosquitto_library_init();
    const BrokerTarget& broker = *settings.broker;
    const QString where = broker.shown();
    // The library holds a pointer to this for its callbacks, so it has to live until the client is
    // destroyed.
    BrokerSeen seen;
    // An id of its own: the running station's would be taken from it by the broker.
    const QByteArray id = QStringLiteral("tolvar-%1-check").arg(settings.station).toUtf8();
    mosquitto* m = mosquitto_new(id.constData(), true, &seen);
    if (!m)
        return {false, QStringLiteral("%1: the MQTT client could not be made").arg(where)};
    // Every return from here on goes through this, or the client would leak. The result's text is
    // complete before the client is destroyed, since arguments are evaluated first.
    const auto done = [m](PlantProbe probe) {
        mosquitto_destroy(m);
        return probe;
    };
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(
        m, [](mosquitto*, void* s, int rc) { static_cast<BrokerSeen*>(s)->connack = rc; });
    mosquitto_publish_callback_set(
        m, [](mosquitto*, void* s, int) { static_cast<BrokerSeen*>(s)->acknowledged = true; });
    mosquitto_disconnect_callback_set(
        m, [](mosquitto*, void* s, int) { static_cast<BrokerSeen*>(s)->dropped = true; });
    if (broker.tls) {
        const QByteArray ca = settings.ca_file.toUtf8();
        if (mosquitto_tls_set(m, ca.isEmpty() ? nullptr : ca.constData(),
                              ca.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                              nullptr) != MOSQ_ERR_SUCCESS)
            return done(
                {false,
                 QStringLiteral("%1: the CA file %2 cannot be used").arg(where, settings.ca_file)});
    }
    if (!broker.user.isEmpty()) {
        PasswordRead password = read_password_file(settings.password_file);
        if (!password.password)
            return done({false, QStringLiteral("%1: not tried: %2").arg(where, password.error)});
        mosquitto_username_pw_set(m, broker.user.toUtf8().constData(),
                                  password.password->constData());
        password.password->fill('\0');
    }
    // Success only means that the attempt has begun; the broker's answer arrives through
    // mosquitto_loop() in `seen`.
    int rc = mosquitto_connect_async(m, broker.host.toUtf8().constData(), broker.port, 10);
    const auto until = std::chrono::steady_clock::now() + limit;
    bool published = false;
    const QByteArray topic =
        QStringLiteral("%1/%2/check").arg(settings.topic_prefix, settings.station).toUtf8();
    // A connack of -1 or 0 keeps the loop going, since an accepted connection still has to get its
    // publish acknowledged. Each pass waits up to 50 ms, so a stop request or the limit may be
    // noticed that much late.
    while (rc == MOSQ_ERR_SUCCESS && !seen.acknowledged && seen.connack <= 0 && !seen.dropped &&
           std::chrono::steady_clock::now() < until && !stop.stop_requested()) {
        rc = mosquitto_loop(m, 50, 1);
        if (seen.connack == 0 && !published) {
            published = true;
            // At QoS 1 the publish callback runs when the broker has acknowledged the message; at
            // QoS 0 it would run once the message was sent and prove less. It is not retained, so
            // later subscribers do not see it.
            rc = mosquitto_publish(m, nullptr, topic.constData(), 5, "check", 1, false);
        }
    }
    if (seen.acknowledged) {
        mosquitto_disconnect(m);
        return done({true, QStringLiteral("%1: connected, a publish on %2 acknowledged")
                               .arg(where, QString::fromUtf8(topic))});
    }
    // Tested before rc: a broker that refuses also closes the link, and its own reason says more
    // than the resulting network error.
    if (seen.connack > 0)
        return done(
            {false, QStringLiteral("%1: refused: %2")
                        .arg(where, QString::fromUtf8(mosquitto_connack_string(seen.connack)))});
    if (rc != MOSQ_ERR_SUCCESS)
        return done(
            {false, QStringLiteral("%1: %2").arg(
                        where, rc == MOSQ_ERR_ERRNO ? qt_error_string(errno)
                                                    : QString::fromUtf8(mosquitto_strerror(rc)))});
    // The connack tells the two cases apart: 0 means connected but without an acknowledgement, -1
    // means that no answer came. A limit of 5000 ms reads as 5 s, and fractions are cut off.
    return done({false, QStringLiteral("%1: %2 within %3 s")
                            .arg(where, seen.connack == 0
                                            ? QStringLiteral("the publish was not acknowledged")
                                            : QStringLiteral("no answer"))
                            .arg(limit.count() / 1000)});
}

} // namespace tolvar
