#pragma once
// A simulated MELSEC iQ-R CPU: an MC protocol server (4E frame, binary) on TCP, 127.0.0.1
// unless told another address, with device memory, a machine model, a log of every request and
// switches for the faults a real link shows. The station cannot tell it from a PLC for the
// operations it uses.
#include "machine_model.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvar::plcsim {

struct SimulatorOptions {
    // The address to listen on: an IPv4 or IPv6 address ("0.0.0.0", "::" for every one of
    // the machine's addresses), never a host name.
    QString listen_address = QStringLiteral("127.0.0.1");
    std::uint16_t port = 0; // 0 picks a free port
    // Clients served at once (0: any number). A connection beyond them is accepted and
    // reset at once, as a CPU port configured for that many clients refuses it.
    int max_clients = 0;
    // The "plc" section of a plc.ini (keys lower case); empty means default_device_names().
    QMap<QString, QString> device_names;
    MachineOptions machine;
    DeviceRanges ranges; // the points of each device; an access beyond them answers 0x4031
};

struct Faults {
    bool refuse_connections = false; // accept, then close at once
    std::chrono::milliseconds answer_delay{0};
    bool close_mid_frame = false; // send the first half of an answer, then close
    bool byte_at_a_time = false;  // one byte per TCP segment
    std::uint16_t end_code = 0;   // non-zero: every request is refused with it
    bool wrong_serial = false;    // answers carry the request's serial + 1
    bool refuse_writes = false;   // a port without online-write permission: writes answer 0x0055
    // A hostile peer: each request gets one behaviour drawn at random (see hostile.h):
    // the answer, garbage, a wrong serial, a truncated answer, a slow one, a reset, silence.
    bool hostile = false;
};

// What one write request of the station meets, once (PlcSimulator::fail_write).
enum class WriteFault {
    drop,     // carried out, then the connection is closed unanswered
    garbage,  // carried out, answered with bytes that are no MC answer
    stall,    // carried out, never answered; the connection stays open
    end_code, // refused with end code 0xC051, not carried out
};

// One request as the simulator received it.
struct LoggedRequest {
    Clock::time_point at; // when the request was complete
    int connection = 0;   // 1, 2, ... in order of acceptance
    std::uint16_t command = 0;
    std::uint16_t subcommand = 0;
    QString device; // "M100"; empty when the request did not get that far
    std::uint32_t points = 0;
    std::vector<int> values; // the values written, one per point
    std::uint16_t end_code = 0;
};

// Reads the "plc" section of a plc.ini; nullopt with `error` set when unreadable.
std::optional<QMap<QString, QString>> read_device_names(const QString& path, QString* error);

class PlcSimulator {
public:
    explicit PlcSimulator(SimulatorOptions options = {});
    ~PlcSimulator(); // stops
    PlcSimulator(const PlcSimulator&) = delete;
    PlcSimulator& operator=(const PlcSimulator&) = delete;

    // Binds the listen address and serves on a thread of its own; throws std::runtime_error
    // (std::invalid_argument for an address that is none).
    void start();
    void stop();
    std::uint16_t port() const;
    // "127.0.0.1:5000", "[::1]:5000": where a client reaches it, once started.
    QString endpoint_text() const;

    void set_faults(const Faults& faults);
    Faults faults() const;
    void set_ng(bool ng);
    // The machine's own panel (another operator's) starts a run of `start.program` at once,
    // ending any run under way; nothing goes through the station.
    void start_from_panel(const PanelStart& start);
    // Every run the machine has ended so far (or that a call or a new start cut off), in
    // the order they ended: the machine's own log.
    std::vector<MachineRun> machine_runs() const;
    // Any device by name ("D100", "M5"); throws std::invalid_argument for a bad name, a
    // device beyond its range, or a value the device cannot hold (0/1 for a bit, 0..65535).
    void set_device(const QString& name, int value);
    int device(const QString& name) const;

    // The `nth` write request from now (1: the next one) meets `fault`; the others are
    // answered as usual. A later call replaces an earlier one still waiting.
    void fail_write(int nth, WriteFault fault);

    std::vector<LoggedRequest> log() const;
    void clear_log();
    int connections_accepted() const; // refused ones included
    int connections_refused() const;  // beyond max_clients
    // Called on the server thread for every request, after it is logged.
    void set_log_listener(std::function<void(const LoggedRequest&)> listener);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tolvar::plcsim
