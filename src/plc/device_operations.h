#pragma once
// What the station does to the machine through its PLC. Free functions without state of
// their own: each holds the PLC's one link (PlcLink) while its connection is open and
// closes it before returning, also on failure. Every wait and every exchange takes the
// caller's stop token, and TaskInterrupted passes through untouched.
//
// A sequence owns the bits it takes from rest (the start switch, the call and servo-on
// pulses, manual mode): when it fails, or a stop cuts it short, it puts each back before
// it returns, on fresh connections with short time-outs, retried until the PLC has
// acknowledged it. While a bit waits, the link lists it (PlcLink::pending). A closing
// station tries for at most close_release_time.
#include "plc/plc_error.h"
#include "plc/plc_settings.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace tolvar {

// The text of the failure the guarded operations throw after reporting the cause on the
// diagnostic output.
inline constexpr const char* plc_connect_error = "connect error";

// How long a closing station goes on trying to put its bits back.
inline constexpr std::chrono::seconds close_release_time{5};

// A sequence that was not sent at all: it could not have the link in its time, or the
// gate found a reason against it at its moment. Nothing was written.
struct SequenceDropped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a sequence checks once it holds the link, right before its first write.
struct SequenceGate {
    // Not sent at all when the link cannot be had by then.
    std::optional<std::chrono::steady_clock::time_point> latest;
    // Why nothing may be sent now (empty: go ahead); asked on the sequence's thread.
    std::function<QString()> refusal;
};

// Reads one word from each device named in `registers`, in order, on one connection.
// A missing ip_address or port, or a port that is not a whole number, throws PlcError
// with that cause and writes nothing; any later failure is reported and throws
// PlcError(plc_connect_error). With `held_from`, the moment the link was had (after any
// wait for another exchange to end) is written there.
std::vector<int> plc_read(const PlcConfig& config, const QStringList& registers,
                          std::stop_token stop = {},
                          std::chrono::steady_clock::time_point* held_from = nullptr);

// Writes one bit (0 or 1) to device `reg`, which must be a bit device; failures as
// plc_read.
void plc_write(const PlcConfig& config, const QString& reg, int data, std::stop_token stop = {});

// Pulses the start switch `sw`: 1, one second, 0, each write on its own connection, the
// link held from the first to the second. Failures pass through as plc_write throws them;
// without `sw`, with `sw` naming a word device, or with bits that share a device
// (write_refusal()), nothing is sent.
void run_job(const PlcConfig& config, std::stop_token stop = {}, const SequenceGate& gate = {});

// Selects program `program_number` on the machine (manual mode, program word, call pulse)
// and then enables it (auto mode, servo-on pulse), all on one connection. With
// `enable_only` only the enabling part runs. A bit setting naming a word device, or bits
// that share a device (write_refusal()), are refused before anything is sent. Any failure is
// reported and throws PlcError(plc_connect_error).
void calling_program(const PlcConfig& config, int program_number, bool enable_only = false,
                     std::stop_token stop = {}, const SequenceGate& gate = {});

// Brings the machine into auto mode with servo on, from the settings in `settings_file`.
void prepare(const QString& settings_file, std::stop_token stop = {},
             const SequenceGate& gate = {});

} // namespace tolvar
