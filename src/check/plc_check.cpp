// plc.ini and the PLC itself: the settings the status monitor and the program call use,
// then one read of the status, as a poll does it. Nothing is written to the PLC.
#include "check/station_check.h"
#include "plc/device_name.h"
#include "plc/device_operations.h"
#include "plc/status_snapshot.h"
#include "plc/state_decision.h"
#include "shell/ini_file.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace tolvar {
namespace {

// The keys whose values name devices: the bits the station writes, the status words.
QStringList device_keys() {
    QStringList keys = bit_setting_keys();
    for (const QString& key : status_snapshot_keys())
        if (!keys.contains(key))
            keys << key;
    return keys;
}

QString endpoint_text(const PlcConfig& config) {
    return QStringLiteral("%1:%2").arg(config.value(QStringLiteral("ip_address")),
                                       config.value(QStringLiteral("port")));
}

// Every fault of a "plc" section: missing keys, a port that is not one, device names that
// do not parse, bits that name word devices.
QStringList settings_faults(const PlcConfig& config, QStringList& missing) {
    QStringList faults;
    for (const QString& key :
         QStringList{QStringLiteral("ip_address"), QStringLiteral("port")} + device_keys())
        if (config.value(key).isEmpty())
            missing << key;
    if (!missing.isEmpty())
        faults << QStringLiteral("missing keys: %1").arg(missing.join(QStringLiteral(", ")));
    if (const QString port = config.value(QStringLiteral("port")); !port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 0 || number > 65535)
            faults << QStringLiteral("port \"%1\" is not a port number").arg(port);
    }
    for (const QString& key : device_keys()) {
        const QString device = config.value(key);
        if (device.isEmpty())
            continue;
        try {
            parse_device_name(device);
        } catch (const PlcError& e) {
            faults << QStringLiteral("%1: %2").arg(key, QString::fromUtf8(e.what()));
        }
    }
    return faults + bit_setting_faults(config);
}

} // namespace

CheckResult check_plc_settings(const QString& plc_file, std::optional<PlcConfig>& usable) {
    CheckResult r(QStringLiteral("plc.ini"));
    r.details["file"] = utf8(plc_file);
    const std::optional<PlcConfig> config = read_plc_settings(plc_file);
    if (!config) {
        const IniReadResult read = read_ini_file(plc_file);
        r.ok = false;
        r.line = !read.document ? read.error
                 : QFileInfo::exists(plc_file)
                     ? QStringLiteral("%1 has no [plc] section").arg(plc_file)
                     : QStringLiteral("%1 does not exist").arg(plc_file);
        return r;
    }
    QStringList missing;
    const QStringList faults = settings_faults(*config, missing);
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const QString& fault : faults)
        listed.push_back(utf8(fault));
    r.details["faults"] = listed;
    r.ok = faults.isEmpty();
    r.line = r.ok ? QStringLiteral("%1: every key set, every device name valid (PLC %2)")
                        .arg(plc_file, endpoint_text(*config))
                  : QStringLiteral("%1: %2").arg(plc_file, faults.join(QStringLiteral("; ")));
    // The link can be tried as long as the poll could: the address and the status words.
    const bool poll_possible = std::none_of(missing.begin(), missing.end(), [](const QString& k) {
        return k == QLatin1String("ip_address") || k == QLatin1String("port") ||
               status_snapshot_keys().contains(k);
    });
    if (poll_possible)
        usable = config;
    return r;
}

CheckResult check_plc_link(const std::optional<PlcConfig>& config, std::stop_token stop) {
    CheckResult r(QStringLiteral("plc"));
    if (!config) {
        r.ok = false;
        r.line = QStringLiteral("not tried: plc.ini does not name the PLC and its status words");
        return r;
    }
    const QString endpoint = endpoint_text(*config);
    r.details["address"] = utf8(endpoint);
    QStringList names;
    for (const QString& key : status_snapshot_keys())
        names << config->value(key);
    const auto started = std::chrono::steady_clock::now();
    try {
        const std::vector<int> words = plc_read(*config, names, stop);
        const auto round_trip = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        const std::optional<StatusSnapshot> snapshot = StatusSnapshot::from_words(words);
        if (!snapshot)
            throw PlcError("incomplete status");
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        QStringList shown;
        for (qsizetype i = 0; i < status_snapshot_keys().size(); ++i) {
            const QString& key = status_snapshot_keys()[i];
            values[utf8(key)] = words[std::size_t(i)];
            shown << QStringLiteral("%1=%2").arg(key).arg(words[std::size_t(i)]);
        }
        // The decision of the first poll after start-up.
        const QString state = run_state_name(
            decide_state(RunState::normal, std::nullopt, *snapshot).value_or(RunState::normal));
        r.details["round_trip_ms"] = round_trip.count();
        r.details["state"] = utf8(state);
        r.details["values"] = values;
        r.line = QStringLiteral("PLC %1 answers in %2 ms; state %3; %4")
                     .arg(endpoint)
                     .arg(round_trip.count())
                     .arg(state, shown.join(QLatin1Char(' ')));
    } catch (const PlcError& e) {
        r.ok = false;
        const QString cause = QString::fromStdString(e.cause());
        r.details["error"] = utf8(cause);
        r.line = QStringLiteral("PLC %1 does not answer: %2").arg(endpoint, cause);
    }
    return r;
}

} // namespace tolvar
