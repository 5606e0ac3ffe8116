#pragma once
// The machine behind the simulated PLC, driven by the device names of a plc.ini. It reacts
// to what the station writes and moves a run on with time; see README.md for the rules.
#include "sim_devices.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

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

// One run of the machine, as its own log keeps it.
struct MachineRun {
    int program = 0;
    Clock::time_point started;
    Clock::time_point ended;
    std::optional<bool> ok;  // nullopt: cut off by a program call or a new start
    int checkpoints = 0;     // passed
    bool from_panel = false; // started at the machine's own panel, not by the station
};

// A run started at the machine's own panel (PlcSimulator::start_from_panel).
struct PanelStart {
    int program = 0;
    int total_cp = 3;
    std::chrono::milliseconds step{300};
    bool ng = false;
};

class MachineModel {
public:
    MachineModel(const QMap<QString, QString>& names, MachineOptions options, DeviceMemory& memory);

    // After the station's write moved `device` from `before` to `after`.
    void written(Device device, std::uint16_t before, std::uint16_t after, Clock::time_point now);
    // Turns on the checkpoints that are due and ends a run whose time is up.
    void advance(Clock::time_point now);
    void set_ng(bool ng) { options_.ng = ng; }
    // The machine's own panel starts a run of `start.program`, whatever the station did.
    void start_from_panel(const PanelStart& start, Clock::time_point now);
    const std::vector<MachineRun>& runs() const { return runs_; }

private:
    std::optional<Device> device(const QString& key) const;
    std::uint16_t value(const QString& key) const;
    void put(const QString& key, std::uint16_t value);
    void clear_results();
    void start_run(Clock::time_point now);
    void log_cut_off(Clock::time_point now);

    QMap<QString, Device> devices_;
    MachineOptions options_;
    DeviceMemory& memory_;
    std::optional<Clock::time_point> run_started_;
    int checkpoints_ = 0;
    int checkpoints_done_ = 0;
    int run_program_ = 0;
    std::chrono::milliseconds run_step_{700};
    bool run_ng_ = false;
    bool run_from_panel_ = false;
    std::vector<MachineRun> runs_;
};

} // namespace tolvar::plcsim
