/*
 * Plays the machine behind the PLC's memory: it takes the station's writes as button edges and
 * answers by setting words in the shared DeviceMemory. Signals go by key, so one without a usable
 * device reads 0 and drops what is put to it. A station's run needs servo_on falling in automatic
 * mode, which sets ready, then sw rising. No timer runs here: a run moves on only through
 * advance(), which written() and start_from_panel() call first so that they act on an up-to-date
 * run.
 */
#include "machine_model.h"

#include <algorithm>

namespace tolvar::plcsim {
namespace {

constexpr std::uint16_t ready_value = 31;
constexpr std::uint16_t running_busy = 1;
constexpr std::uint16_t running_idle = 2; // also "finished": an idle machine is no error

QString checkpoint_key(int i) {
    return QStringLiteral("p%1").arg(i);
}

} // namespace

QMap<QString, QString> default_device_names() {
    QMap<QString, QString> names{
        {"manual_mode", "M100"}, {"call_btn", "M101"}, {"rst_btn", "M102"},
        {"servo_on", "M103"},    {"sw", "M104"},       {"program_data", "D100"},
        {"started", "D101"},     {"ready", "D102"},    {"running", "D103"},
        {"ok", "D104"},          {"ng", "D105"},       {"total_cp", "D106"},
    };
    // p1 lands on D110 and p20 on D129.
    for (int i = 1; i <= 20; ++i)
        names.insert(checkpoint_key(i), QStringLiteral("D%1").arg(109 + i));
    return names;
}

MachineModel::MachineModel(const QMap<QString, QString>& names, MachineOptions options,
                           DeviceMemory& memory)
    : options_(options)
    , memory_(memory) {
    // Lookups use lower-case keys, hence toLower(); a name that does not parse is left out. The
    // puts below find their devices in this map, so it is filled first.
    for (auto it = names.begin(); it != names.end(); ++it)
        if (const auto parsed = parse_device(it.value()))
            devices_.insert(it.key().toLower(), *parsed);
    put("program_data", static_cast<std::uint16_t>(options_.program));
    put("total_cp", static_cast<std::uint16_t>(std::clamp(options_.total_cp, 0, 20)));
    put("running", running_idle);
}

std::optional<Device> MachineModel::device(const QString& key) const {
    const auto found = devices_.find(key);
    if (found == devices_.end())
        return std::nullopt;
    return *found;
}

std::uint16_t MachineModel::value(const QString& key) const {
    const auto d = device(key);
    return d ? memory_.get(*d) : 0;
}

void MachineModel::put(const QString& key, std::uint16_t v) {
    if (const auto d = device(key))
        memory_.set(*d, v);
}

void MachineModel::clear_results() {
    put("ok", 0);
    put("ng", 0);
    put("started", 0);
    for (int i = 1; i <= 20; ++i)
        put(checkpoint_key(i), 0);
}

void MachineModel::start_run(Clock::time_point now) {
    log_cut_off(now);
    clear_results();
    put("ready", 0);
    put("started", 1);
    put("running", running_busy);
    run_started_ = now;
    // Read back from the device, so a total written since the last run counts; 25 would be cut to
    // 20.
    checkpoints_ = std::clamp(static_cast<int>(value("total_cp")), 0, 20);
    checkpoints_done_ = 0;
    run_program_ = value("program_data");
    // advance() divides by the step, so it must not be zero.
    run_step_ = std::max(options_.step, std::chrono::milliseconds(1));
    // Copied here, so set_ng() during a run affects only later ones.
    run_ng_ = options_.ng;
    run_from_panel_ = false;
}

void MachineModel::start_from_panel(const PanelStart& start, Clock::time_point now) {
    advance(now);
    log_cut_off(now);
    // Already logged; left set, start_run() would log the same run again.
    run_started_.reset();
    put("program_data", static_cast<std::uint16_t>(start.program));
    put("total_cp", static_cast<std::uint16_t>(std::clamp(start.total_cp, 0, 20)));
    start_run(now);
    // start_run() has just filled these from options_, so the panel's values must come after it.
    run_step_ = std::max(start.step, std::chrono::milliseconds(1));
    run_ng_ = start.ng;
    run_from_panel_ = true;
}

// A run that a program call or a new start ends before its verdict.
void MachineModel::log_cut_off(Clock::time_point now) {
    if (run_started_)
        runs_.push_back(
            {run_program_, *run_started_, now, std::nullopt, checkpoints_done_, run_from_panel_});
}

void MachineModel::written(Device written_device, std::uint16_t before, std::uint16_t after,
                           Clock::time_point now) {
    advance(now);
    const bool rising = before == 0 && after != 0;
    const bool falling = before != 0 && after == 0;
    const bool manual = value("manual_mode") == 0;
    if (written_device == device("call_btn") && falling && manual) {
        // A program call: the program word the station wrote is now the selected program
        // and whatever the machine did before is forgotten.
        log_cut_off(now);
        run_started_.reset();
        clear_results();
        put("ready", 0);
        put("running", running_idle);
    } else if (written_device == device("servo_on") && falling && !manual && !run_started_) {
        // start_run() clears ready, so the next sw start needs a new servo_on edge.
        put("ready", ready_value);
    } else if (written_device == device("sw") && rising && value("ready") == ready_value &&
               !run_started_) {
        start_run(now);
    }
}

void MachineModel::advance(Clock::time_point now) {
    if (!run_started_)
        return;
    // Whole steps elapsed. With 3 checkpoints and a 300 ms step, p1 to p3 are due at 300, 600 and
    // 900 ms and the verdict at 1200 ms; a first call at 700 ms gives 2 and sets p1 and p2
    // together.
    const auto due = static_cast<int>((now - *run_started_) / run_step_);
    while (checkpoints_done_ < std::min(due, checkpoints_))
        put(checkpoint_key(++checkpoints_done_), 1);
    if (due > checkpoints_) {
        put(run_ng_ ? "ng" : "ok", 1);
        put("running", running_idle);
        // Ends when the verdict was due, not at `now`, so a late call does not lengthen the logged
        // run.
        runs_.push_back({run_program_, *run_started_,
                         *run_started_ + run_step_ * (checkpoints_ + 1), !run_ng_,
                         checkpoints_done_, run_from_panel_});
        run_started_.reset();
    }
}

} // namespace tolvar::plcsim
