#pragma once
// What the station does to the machine through its PLC. Free functions without state:
// each opens its own connection and closes it before returning, also on failure. Every
// wait and every exchange takes the caller's stop token, and TaskInterrupted passes
// through untouched so that a closing station does not wait for the machine. A sequence
// cut short by a stop request first puts back to rest every bit it had set (the start
// switch, the call and servo-on pulses, manual mode), with short time-outs.
#include "plc/plc_error.h"
#include "plc/plc_settings.h"

#include <QStringList>
#include <stop_token>
#include <vector>

namespace tolvar {

// The text of the failure the guarded operations throw after reporting the cause on the
// diagnostic output.
inline constexpr const char* plc_connect_error = "connect error";

// Reads one word from each device named in `registers`, in order, on one connection.
// A missing ip_address or port, or a port that is not a whole number, throws PlcError
// with that cause and writes nothing; any later failure is reported and throws
// PlcError(plc_connect_error).
std::vector<int> plc_read(const PlcConfig& config, const QStringList& registers,
                          std::stop_token stop = {});

// Writes one bit (0 or 1) to device `reg`, which must be a bit device; failures as
// plc_read.
void plc_write(const PlcConfig& config, const QString& reg, int data, std::stop_token stop = {});

// Pulses the start switch `sw`: 1, one second, 0, each write on its own connection.
// Failures pass through as plc_write throws them; without `sw`, or with `sw` naming a word
// device, nothing is sent.
void run_job(const PlcConfig& config, std::stop_token stop = {});

// Selects program `program_number` on the machine (manual mode, program word, call pulse)
// and then enables it (auto mode, servo-on pulse), all on one connection. With
// `enable_only` only the enabling part runs. A bit setting naming a word device is refused
// before anything is sent. Any failure is reported and throws
// PlcError(plc_connect_error); the machine is left as far as it got.
void calling_program(const PlcConfig& config, int program_number, bool enable_only = false,
                     std::stop_token stop = {});

// Brings the machine into auto mode with servo on, from the settings in `settings_file`.
void prepare(const QString& settings_file, std::stop_token stop = {});

} // namespace tolvar
