// plc.ini and the PLC itself: the settings the status monitor and the program call use,
// then one read of every status word and every bit setting, one device per request as a
// poll reads them. Nothing is written to the PLC.
#include "check/station_check.h"
#include "plc/device_name.h"
#include "plc/mc_client.h"
#include "plc/plc_endpoint.h"
#include "plc/plc_error.h"
#include "plc/plc_link.h"
#include "plc/state_decision.h"
#include "plc/status_snapshot.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace tolvar {
namespace {

using Clock = std::chrono::steady_clock;

// The keys whose values name devices: the bits the station writes, the status words.
QStringList device_keys() {
    // A key that is both a bit setting and a status word is listed once, at its place among the
    // bits, so it is not reported twice.
    QStringList keys = bit_setting_keys();
    for (const QString& key : status_snapshot_keys())
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// A key with an empty value counts as missing. The address and port come first, then the devices
// in the order of `device_keys`.
QStringList missing_keys(const PlcConfig& config) {
    QStringList missing;
    for (const QString& key :
         QStringList{QStringLiteral("ip_address"), QStringLiteral("port")} + device_keys())
        if (config.value(key).isEmpty())
            missing << key;
    return missing;
}

// Judges the form of the values that are set; empty ones are passed over, as `missing_keys`
// reports them. It is called for the list of faults and again to decide whether the link may be
// tried.
QStringList name_faults(const PlcConfig& config) {
    QStringList faults;
    if (const QString port = config.value(QStringLiteral("port")); !port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // "50x" fails the conversion, "70000" converts but is out of range, and "0" passes.
        if (!ok || number < 0 || number > 65535)
            faults << QStringLiteral("port \"%1\" is not a port number (0 to 65535)").arg(port);
    }
    for (const QString& key : device_keys()) {
        const QString device = config.value(key);
        if (device.isEmpty())
            continue;
        // The parsed address is dropped: what counts is whether parsing throws. Caught inside the
        // loop, one bad name does not hide the next.
        try {
            parse_device_name(device);
        } catch (const PlcError& e) {
            faults << QStringLiteral("%1: %2").arg(key, QString::fromUtf8(e.what()));
        }
    }
    return faults;
}

// A host name must resolve; an address stands for itself.
QString resolution_fault(const PlcConfig& config, CheckResult& r, std::stop_token stop) {
    const QString address = config.value(QStringLiteral("ip_address"));
    // An empty or malformed address is not looked up, and no fault is returned for it here.
    if (address.isEmpty() || !address_fault(address).isEmpty())
        return {};
    try {
        const auto found = resolve_host(address.toStdString(), 0, std::chrono::seconds(5), stop);
        QStringList addresses;
        for (const std::string& a : found)
            addresses << QString::fromStdString(a);
        // Told only when the lookup gave something other than the setting itself, as it does for a
        // host name; a plain address adds no detail.
        if (addresses != QStringList{address})
            r.details["resolves_to"] = string_list_json(addresses);
        return {};
    } catch (const PlcError& e) {
        return QStringLiteral("ip_address %1: %2; write the PLC's IP address, or have the name "
                              "resolve on this computer (hosts file or DNS)")
            .arg(address, QString::fromUtf8(e.what()));
    }
}

// The short reason `check_plc_link` repeats when it does not try the link. It is asked for only
// when there is no config, and a refusal goes before the question whether the file exists.
QString unusable_of(const PlcSettingsRead& read, const QString& plc_file) {
    if (!read.refusal.isEmpty())
        return QStringLiteral("plc.ini refused above");
    return QFileInfo::exists(plc_file) ? QStringLiteral("plc.ini has no [plc] section")
                                       : QStringLiteral("plc.ini does not exist");
}

QString no_section_text(const QString& plc_file) {
    return QFileInfo::exists(plc_file)
               ? QStringLiteral("%1 has no [plc] section: fill in its [plc] section (the station "
                                "made a commented template there if it found none)")
                     .arg(plc_file)
               : QStringLiteral("%1 does not exist").arg(plc_file);
}

} // namespace

// Fills `found` with either a config or a reason in `unusable`, never both, and `check_plc_link`
// relies on that. A failed result does not by itself stop the link check: a missing bit setting or
// a name that does not resolve fails here, yet the config is still handed on.
CheckResult check_plc_settings(const QString& plc_file, PlcFound& found, std::stop_token stop) {
    CheckResult r(QStringLiteral("plc.ini"));
    r.details["file"] = utf8(plc_file);
    const PlcSettingsRead read = read_plc_settings_file(plc_file);
    if (!read.config) {
        r.fail(read.refusal.isEmpty() ? no_section_text(plc_file) : read.refusal);
        found.unusable = unusable_of(read, plc_file);
        return r;
    }
    const PlcConfig& config = *read.config;
    const QStringList missing = missing_keys(config);
    QStringList faults;
    // A refusal can come together with a config. It then joins the other faults, so they are told
    // at once, and further down it keeps the link from being tried.
    if (!read.refusal.isEmpty())
        faults << read.refusal;
    if (!missing.isEmpty())
        faults << QStringLiteral("missing keys: %1").arg(missing.join(QStringLiteral(", ")));
    faults += name_faults(config) + read.faults;
    if (const QString fault = resolution_fault(config, r, stop); !fault.isEmpty())
        faults << fault;
    r.warnings = read.warnings;
    r.details["faults"] = string_list_json(faults);
    const QString endpoint = endpoint_text(config.value(QStringLiteral("ip_address")),
                                           config.value(QStringLiteral("port")));
    r.ok = faults.isEmpty();
    r.line = r.ok ? QStringLiteral("%1: every key set, every device name valid, each role on a "
                                   "device of its own (PLC %2)")
                        .arg(plc_file, endpoint)
                  : QStringLiteral("%1: %2").arg(plc_file, faults.join(QStringLiteral("; ")));
    // The link is tried with what a poll needs: the address and every status word.
    QStringList poll_missing;
    // Takes from the missing keys those without which a poll cannot run. A key that is only a bit
    // setting stays out: it is a fault of plc.ini, but the status words can still be read.
    for (const QString& key : missing)
        if (key == QLatin1String("ip_address") || key == QLatin1String("port") ||
            status_snapshot_keys().contains(key))
            poll_missing << key;
    if (!poll_missing.isEmpty())
        found.unusable = QStringLiteral("plc.ini names no %1 (a poll reads all %2 status words)")
                             .arg(poll_missing.join(QStringLiteral(", ")))
                             .arg(StatusSnapshot::size);
    else if (!read.refusal.isEmpty() || !name_faults(config).isEmpty())
        found.unusable = QStringLiteral("plc.ini refused above");
    else
        found.config = config;
    return r;
}

namespace {

// One read of each device of the settings, a reconnection after each refusal (the client
// closes the connection on every failure). Values by key; refusals by key.
struct DeviceReads {
    // Set to an empty object because a default JSON value is null; with nothing read, the report
    // then shows {} and not null.
    nlohmann::ordered_json words = nlohmann::ordered_json::object();
    nlohmann::ordered_json bits = nlohmann::ordered_json::object();
    // The values of `words` again, by position: in the order of `status_snapshot_keys`, as they go
    // to `StatusSnapshot::from_words`. A refused word leaves no gap but shifts those behind it, so
    // the list may be used only when `refused` is empty.
    std::vector<int> status;
    QStringList refused;
    std::chrono::milliseconds status_time{0};
};

// Reads over one client connection, opened at the first read. The config must have passed
// `check_plc_settings`: an empty or malformed status device would make `parse_device_name` throw
// outside the handling of refusals. The caller holds the link while this reads.
class LinkReader {
public:
    LinkReader(const PlcConfig& config, std::stop_token stop)
        : config_(config)
        , endpoint_(endpoint_of(config))
        , stop_(std::move(stop)) {}

    DeviceReads read_all() {
        DeviceReads reads;
        const auto started = Clock::now();
        for (const QString& key : status_snapshot_keys())
            read_one(key, false, reads);
        // Taken before the bits are read, so it covers the status words alone, including the
        // connection opened for the first of them and any reconnection after a refusal.
        reads.status_time =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // Bit settings may be empty in a config that was handed on, so they are tested here. The
        // status words need no such test, since a config without one of them is not handed on.
        for (const QString& key : bit_setting_keys())
            if (!config_.value(key).isEmpty())
                read_one(key, true, reads);
        return reads;
    }

    QString endpoint() const { return endpoint_.text(); }

private:
    void read_one(const QString& key, bool bit, DeviceReads& reads) {
        const QString name = config_.value(key);
        const DeviceAddress device = parse_device_name(name);
        // Outside the try block: a connection that fails is no refusal of one device, so the error
        // leaves `read_all` and ends the check. After a refusal the client is closed, and this
        // line reconnects for the next key.
        if (!client_.is_open())
            connect_client(client_, endpoint_, stop_);
        try {
            if (bit) {
                reads.bits[utf8(key)] = int(client_.read_bits(device, 1, stop_).front());
            } else {
                const int value = client_.read_words(device, 1, stop_).front();
                reads.words[utf8(key)] = value;
                reads.status.push_back(value);
            }
            // Reached only when the read returned a value; a refusal jumps past it.
            link_of(endpoint_).answered();
        } catch (const PlcRefused& e) {
            reads.refused
                << QStringLiteral("%1 = %2: %3").arg(key, name, QString::fromUtf8(e.what()));
        }
    }

    PlcConfig config_;
    Endpoint endpoint_;
    std::stop_token stop_;
    McClient client_;
};

// Makes the address text from the settings for the error branch of `check_plc_link`, where the
// Endpoint of the try block is out of scope.
QString address_of(const PlcConfig& config) {
    return endpoint_text(config.value(QStringLiteral("ip_address")),
                         config.value(QStringLiteral("port")));
}

// Joins both groups in the order they were read, for instance "a=1 b=0; bits c=1".
QString status_line(const DeviceReads& reads) {
    QStringList shown;
    for (const auto& [key, value] : reads.words.items())
        shown << QStringLiteral("%1=%2").arg(QString::fromStdString(key)).arg(value.get<int>());
    QStringList bits;
    for (const auto& [key, value] : reads.bits.items())
        bits << QStringLiteral("%1=%2").arg(QString::fromStdString(key)).arg(value.get<int>());
    return shown.join(QLatin1Char(' ')) + QStringLiteral("; bits ") + bits.join(QLatin1Char(' '));
}

} // namespace

CheckResult check_plc_link(const PlcFound& found, std::stop_token stop) {
    CheckResult r(QStringLiteral("plc"));
    if (!found.config) {
        r.fail(QStringLiteral("not tried: ") + found.unusable);
        return r;
    }
    try {
        const Endpoint endpoint = endpoint_of(*found.config);
        r.details["address"] = utf8(endpoint.text());
        // A named variable, so that the hold lasts until the try block ends and covers all the
        // reads below.
        const PlcLink::Hold hold = *link_of(endpoint).take(stop);
        LinkReader reader(*found.config, stop);
        const DeviceReads reads = reader.read_all();
        // Stored before the refusals are judged: `unchecked` looks for "values" to learn that the
        // PLC answered, and a refusal is an answer too.
        r.details["values"] = reads.words;
        r.details["bits"] = reads.bits;
        r.details["refused"] = string_list_json(reads.refused);
        // One refused device is enough to fail, a bit as well as a status word, and then no state
        // is worked out.
        if (!reads.refused.isEmpty()) {
            r.fail(QStringLiteral("PLC %1 refuses %2 of its reads: %3")
                       .arg(endpoint.text())
                       .arg(reads.refused.size())
                       .arg(reads.refused.join(QStringLiteral("; "))));
            return r;
        }
        // With no refusal there is one value for each status word. Should the snapshot still not
        // come about, the throw is caught further down and reported as a PLC that does not answer.
        const std::optional<StatusSnapshot> snapshot = StatusSnapshot::from_words(reads.status);
        if (!snapshot)
            throw PlcError("incomplete status");
        // The decision of the first poll after start-up.
        const QString state = run_state_name(
            decide_state(RunState::normal, std::nullopt, *snapshot).value_or(RunState::normal));
        r.details["round_trip_ms"] = reads.status_time.count();
        // `state` starts from normal with no earlier snapshot; when `decide_state` returns
        // nothing, it stays normal.
        r.details["state"] = utf8(state);
        r.line = QStringLiteral("PLC %1 answers in %2 ms; state %3; %4")
                     .arg(endpoint.text())
                     .arg(reads.status_time.count())
                     .arg(state, status_line(reads));
    } catch (const PlcError& e) {
        // An error in connecting or reading arrives before "values" is stored, so `unchecked` then
        // adds its entry on the data code.
        const QString cause = QString::fromStdString(e.cause());
        r.details["error"] = utf8(cause);
        r.fail(QStringLiteral("PLC %1 does not answer: %2").arg(address_of(*found.config), cause));
    }
    return r;
}

} // namespace tolvar
