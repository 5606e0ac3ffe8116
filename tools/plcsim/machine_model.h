#pragma once
// The machine behind the simulated PLC, driven by the device names of a plc.ini. It reacts
// to what the station writes and moves a run on with time; see README.md for the rules.
#include "sim_devices.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

namespace tolvar::plcsim {

using Clock = std::chrono::steady_clock;

struct MachineOptions {
    int program = 0;   // initial program word
    int total_cp = 10; // checkpoints per run, at most 20
    std::chrono::milliseconds step{700};
    bool ng = false; // runs end bad
};

// The device names the model uses when no plc.ini is given.
QMap<QString, QString> default_device_names();

class MachineModel {
public:
    MachineModel(const QMap<QString, QString>& names, MachineOptions options, DeviceMemory& memory);

    // After the station's write moved `device` from `before` to `after`.
    void written(Device device, std::uint16_t before, std::uint16_t after, Clock::time_point now);
    // Turns on the checkpoints that are due and ends a run whose time is up.
    void advance(Clock::time_point now);
    void set_ng(bool ng) { options_.ng = ng; }

private:
    std::optional<Device> device(const QString& key) const;
    std::uint16_t value(const QString& key) const;
    void put(const QString& key, std::uint16_t value);
    void clear_results();
    void start_run(Clock::time_point now);

    QMap<QString, Device> devices_;
    MachineOptions options_;
    DeviceMemory& memory_;
    std::optional<Clock::time_point> run_started_;
    int checkpoints_ = 0;
    int checkpoints_done_ = 0;
};

} // namespace tolvar::plcsim
