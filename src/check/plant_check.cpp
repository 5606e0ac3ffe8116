// config.ini's [Plant] and the plant links: the plant database and the broker each tried
// once as the station uses them, and the outbox's waiting and set-aside runs. Only for a
// station that reports to a plant.
#include "check/station_check.h"
#include "plant/plant_outbox.h"
#include "plant/plant_probe.h"
#include "plant/plant_settings.h"

#include <QDateTime>
#include <QFileInfo>

namespace tolvar {
namespace {

CheckResult outbox_result(const QString& history_file) {
    CheckResult r(QStringLiteral("plant outbox"));
    r.details["file"] = utf8(history_file);
    PlantOutbox outbox;
    if (!outbox.open(history_file, true)) {
        r.line = QFileInfo::exists(history_file)
                     ? QStringLiteral("%1: %2").arg(history_file, outbox.error())
                     : QStringLiteral("no run recorded yet");
        return r;
    }
    const PlantOutbox::Summary s = outbox.summary();
    r.details["waiting"] = s.waiting;
    r.details["set_aside"] = s.set_aside;
    QStringList said;
    said << (s.waiting == 0 ? QStringLiteral("no run waiting")
                            : QStringLiteral("%1 runs waiting since %2")
                                  .arg(s.waiting)
                                  .arg(QDateTime::fromMSecsSinceEpoch(*s.oldest_waiting_ms)
                                           .toString(Qt::ISODate)));
    nlohmann::ordered_json aside = nlohmann::ordered_json::array();
    for (const PlantOutbox::SetAside& a : s.latest_set_aside) {
        aside.push_back(
            {{"station", utf8(a.station)}, {"run_id", a.run_id}, {"reason", utf8(a.reason)}});
        said
            << QStringLiteral("run %1/%2 set aside: %3").arg(a.station).arg(a.run_id).arg(a.reason);
    }
    r.details["latest_set_aside"] = aside;
    if (s.set_aside > 0) {
        // Set aside, a run is in the station's history but not in the plant's: someone must
        // look at the reason.
        r.ok = false;
        said.insert(1, QStringLiteral("%1 runs set aside by the plant database").arg(s.set_aside));
    }
    r.line = said.join(QStringLiteral("; "));
    return r;
}

} // namespace

std::vector<CheckResult> check_plant(const QString& config_file, const QString& history_file,
                                     std::stop_token stop) {
    std::vector<CheckResult> results;
    const PlantSettingsRead read = read_plant_settings(config_file);
    if (!read.error.isEmpty()) {
        CheckResult r(QStringLiteral("plant"));
        r.ok = false;
        r.line = read.error;
        results.push_back(r);
        return results;
    }
    if (!read.settings)
        return results; // no [Plant]: the station reports to no plant
    const PlantSettings& s = *read.settings;
    if (s.database) {
        CheckResult r(QStringLiteral("plant database"));
        const PlantProbe probe = probe_database(s, stop);
        r.ok = probe.ok;
        r.line = probe.line;
        r.details["database"] = utf8(s.database->shown());
        results.push_back(r);
        results.push_back(outbox_result(history_file));
    }
    if (s.broker) {
        CheckResult r(QStringLiteral("plant broker"));
        const PlantProbe probe = probe_broker(s, std::chrono::seconds(10), stop);
        r.ok = probe.ok;
        r.line = probe.line;
        r.details["broker"] = utf8(s.broker->shown());
        r.details["topics"] = utf8(QStringLiteral("%1/%2/").arg(s.topic_prefix, s.station));
        results.push_back(r);
    }
    return results;
}

} // namespace tolvar
