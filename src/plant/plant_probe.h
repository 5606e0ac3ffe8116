#pragma once
// The commissioning check's look at the plant links: each tried once, as the station would
// use it, changing nothing (what is written is rolled back, the check's message is not
// retained and goes to a topic of its own).
#include "plant/plant_settings.h"

#include <QString>
#include <chrono>
#include <stop_token>

namespace tolvar {

struct PlantProbe {
    bool ok = false;
    QString line; // what was found, or which step failed and why
};

// Reachable, authenticated, the runs table usable (an insert rolled back) or, when the
// tables are missing, the station's right to make them (made and rolled back).
PlantProbe probe_database(const PlantSettings& settings, const std::stop_token& stop);
// Reachable, TLS and authentication accepted, a QoS 1 publish on PREFIX/STATION/check
// acknowledged.
PlantProbe probe_broker(const PlantSettings& settings, std::chrono::milliseconds limit,
                        const std::stop_token& stop);

} // namespace tolvar
