#include "plc/device_operations.h"

#include "plc/bit_releases.h"
#include "plc/device_name.h"
#include "plc/mc_client.h"
#include "plc/plc_endpoint.h"
#include "plc/plc_link.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"

#include <chrono>

namespace tolvar {
namespace {

using namespace std::chrono_literals;

// A write is answered within milliseconds on the machine's network: a sequence that gets no
// answer gives up after 2 s, so that a bit it set is put back soon (the PLC's own time-out,
// 1 s, comes first).
const McClientOptions sequence_options{3000ms, 2000ms, 0x0004};

// Runs `body`; any failure but a stop request or a dropped sequence is reported on the
// diagnostic output and becomes the one failure the station's screens know.
template <class Body> auto guarded(Body&& body) {
    try {
        return body();
    } catch (const TaskInterrupted&) {
        throw;
    } catch (const SequenceDropped&) {
        throw;
    } catch (const std::exception& failure) {
        diag(
            QStringLiteral("Lỗi khi giao tiếp với PLC: %1").arg(QString::fromUtf8(failure.what())));
        throw PlcError(plc_connect_error, failure.what());
    }
}

// Refuses a bit setting that names a word device before anything is sent.
void check_bit_setting(const QString& key, const QString& device) {
    if (const QString fault = bit_setting_fault(key, device); !fault.isEmpty())
        throw PlcError(fault.toStdString());
}

// A setup whose bits share a device would write one role's bit for another's (a start
// pulse on the call button): nothing is sent until each has its own.
void check_roles(const PlcConfig& config) {
    if (const QString why = write_refusal(config); !why.isEmpty())
        throw PlcError(why.toStdString());
}

QString connected_line(const Endpoint& endpoint) {
    return QStringLiteral("Kết nối thành công với PLC tại %1!").arg(endpoint.text());
}

// The link for a sequence, once the gate lets it go.
PlcLink::Hold take_for_sequence(PlcLink& link, std::stop_token stop, const SequenceGate& gate) {
    std::optional<PlcLink::Hold> hold = link.take(stop, gate.latest);
    if (!hold)
        throw SequenceDropped("the PLC link was busy until its moment had passed");
    if (gate.refusal)
        if (const QString why = gate.refusal(); !why.isEmpty())
            throw SequenceDropped(why.toStdString());
    return std::move(*hold);
}

// One bit on a connection of its own. With `rest`, the write takes the bit (the setting
// `key`) from rest once connected: a connect that fails has sent nothing to put back.
void write_bit_alone(const Endpoint& endpoint, const QString& name, bool value,
                     std::stop_token stop, BitReleases* rest = nullptr, const QString& key = {}) {
    const DeviceAddress device = parse_device_name(name);
    McClient client(sequence_options);
    connect_client(client, endpoint, stop);
    const auto write = [&] { write_bit(client, endpoint, device, value, stop); };
    if (rest)
        rest->take_from_rest(key, name, !value, write);
    else
        write();
    client.close();
}

// The settings of a program call, all looked up before anything is sent.
struct CallSettings {
    Endpoint endpoint;
    QString manual_mode, program_data, call_btn, servo_on;
    DeviceAddress manual_mode_device, program_data_device, call_btn_device, servo_on_device;
};

CallSettings call_settings_of(const PlcConfig& config) {
    check_roles(config);
    CallSettings s;
    s.endpoint = endpoint_of(config);
    s.manual_mode = required_setting(config, QStringLiteral("manual_mode"));
    s.program_data = required_setting(config, QStringLiteral("program_data"));
    s.call_btn = required_setting(config, QStringLiteral("call_btn"));
    // The machine's reset button is part of a complete PLC setup even though no call
    // presses it; a setup without it is treated as incomplete.
    check_bit_setting(QStringLiteral("rst_btn"),
                      required_setting(config, QStringLiteral("rst_btn")));
    s.servo_on = required_setting(config, QStringLiteral("servo_on"));
    check_bit_setting(QStringLiteral("manual_mode"), s.manual_mode);
    check_bit_setting(QStringLiteral("call_btn"), s.call_btn);
    check_bit_setting(QStringLiteral("servo_on"), s.servo_on);
    s.manual_mode_device = parse_device_name(s.manual_mode);
    s.program_data_device = parse_device_name(s.program_data);
    s.call_btn_device = parse_device_name(s.call_btn);
    s.servo_on_device = parse_device_name(s.servo_on);
    return s;
}

// Auto mode, then a short servo-on pulse: the machine reports ready after it.
void enable_auto_mode(McClient& client, const CallSettings& s, BitReleases& rest,
                      std::stop_token stop, bool report) {
    write_bit(client, s.endpoint, s.manual_mode_device, true, stop);
    rest.disarm(s.manual_mode);
    if (report)
        diag(QStringLiteral("Đặt %1 = 1 (Auto mode) thành công!").arg(s.manual_mode));
    wait_or_throw(stop, 1s);
    rest.take_from_rest(QStringLiteral("servo_on"), s.servo_on, false,
                        [&] { write_bit(client, s.endpoint, s.servo_on_device, true, stop); });
    wait_or_throw(stop, 50ms);
    write_bit(client, s.endpoint, s.servo_on_device, false, stop);
    rest.disarm(s.servo_on);
    if (report)
        diag(QStringLiteral("Đặt %1 = 1 (Servo ON) thành công!").arg(s.servo_on));
}

// Manual mode, the program word and the call pulse: the machine takes the program.
void select_program(McClient& client, const CallSettings& s, int program_number, BitReleases& rest,
                    std::stop_token stop) {
    rest.take_from_rest(QStringLiteral("manual_mode"), s.manual_mode, true,
                        [&] { write_bit(client, s.endpoint, s.manual_mode_device, false, stop); });
    diag(QStringLiteral("Đặt %1 = 0 (Manual mode) thành công!").arg(s.manual_mode));
    wait_or_throw(stop, 1s);
    write_word(client, s.endpoint, s.program_data_device,
               static_cast<std::uint16_t>(program_number), stop);
    diag(QStringLiteral("Ghi giá trị %1 vào %2 (Program number) thành công!")
             .arg(program_number)
             .arg(s.program_data));
    rest.take_from_rest(QStringLiteral("call_btn"), s.call_btn, false,
                        [&] { write_bit(client, s.endpoint, s.call_btn_device, true, stop); });
    diag(QStringLiteral("Kích hoạt bit %1 (Calling program) thành công!").arg(s.call_btn));
    wait_or_throw(stop, 50ms);
    write_bit(client, s.endpoint, s.call_btn_device, false, stop);
    rest.disarm(s.call_btn);
    diag(QStringLiteral("Tắt bit %1 (Calling program) thành công!").arg(s.call_btn));
    wait_or_throw(stop, 1s);
}

// The call or prepare sequence on one connection, the link held throughout; its bits are
// put back when it fails.
template <class Steps>
void enabling_sequence(const CallSettings& s, std::stop_token stop, const SequenceGate& gate,
                       Steps&& steps) {
    BitReleases rest(s.endpoint);
    rest.guard(stop, [&] {
        guarded([&] {
            const PlcLink::Hold hold = take_for_sequence(link_of(s.endpoint), stop, gate);
            McClient client(sequence_options);
            connect_client(client, s.endpoint, stop);
            diag(connected_line(s.endpoint));
            steps(client, rest);
            client.close();
        });
    });
}

} // namespace

std::vector<int> plc_read(const PlcConfig& config, const QStringList& registers,
                          std::stop_token stop, std::chrono::steady_clock::time_point* held_from) {
    const Endpoint endpoint = endpoint_of(config);
    return guarded([&] {
        std::vector<DeviceAddress> devices;
        devices.reserve(static_cast<std::size_t>(registers.size()));
        for (const QString& name : registers)
            devices.push_back(parse_device_name(name));
        const PlcLink::Hold hold = *link_of(endpoint).take(stop);
        if (held_from)
            *held_from = std::chrono::steady_clock::now();
        McClient client;
        connect_client(client, endpoint, stop);
        std::vector<int> values;
        values.reserve(devices.size());
        // One word per device and request: neighbours are never combined, so that each
        // setting may name any device.
        for (const DeviceAddress& device : devices)
            values.push_back(read_word(client, endpoint, device, stop));
        client.close();
        return values;
    });
}

void plc_write(const PlcConfig& config, const QString& reg, int data, std::stop_token stop) {
    const Endpoint endpoint = endpoint_of(config);
    guarded([&] {
        if (data != 0 && data != 1)
            throw PlcError(QStringLiteral("bit value %1 is not 0 or 1").arg(data).toStdString());
        if (!is_bit_device(parse_device_name(reg).code))
            throw PlcError(
                QStringLiteral("\"%1\" is a word device; the PLC refuses bit writes to it")
                    .arg(reg)
                    .toStdString());
        const PlcLink::Hold hold = *link_of(endpoint).take(stop);
        write_bit_alone(endpoint, reg, data == 1, stop);
    });
}

void run_job(const PlcConfig& config, std::stop_token stop, const SequenceGate& gate) {
    const QString sw = required_setting(config, QStringLiteral("sw"));
    check_bit_setting(QStringLiteral("sw"), sw);
    check_roles(config);
    const Endpoint endpoint = endpoint_of(config);
    BitReleases rest(endpoint);
    rest.guard(stop, [&] {
        const PlcLink::Hold hold = take_for_sequence(link_of(endpoint), stop, gate);
        // Each write is guarded as plc_write guards it, on its own connection; the link
        // stays held in between, so that nothing delays the release.
        guarded([&] { write_bit_alone(endpoint, sw, true, stop, &rest, QStringLiteral("sw")); });
        wait_or_throw(stop, 1s);
        guarded([&] { write_bit_alone(endpoint, sw, false, stop); });
        rest.disarm(sw);
    });
}

void calling_program(const PlcConfig& config, int program_number, bool enable_only,
                     std::stop_token stop, const SequenceGate& gate) {
    const CallSettings s = guarded([&] {
        CallSettings settings = call_settings_of(config);
        if (!enable_only && (program_number < 0 || program_number > 0xFFFF))
            throw PlcError(QStringLiteral("program number %1 does not fit a word")
                               .arg(program_number)
                               .toStdString());
        return settings;
    });
    enabling_sequence(s, stop, gate, [&](McClient& client, BitReleases& rest) {
        if (!enable_only)
            select_program(client, s, program_number, rest, stop);
        enable_auto_mode(client, s, rest, stop, true);
    });
}

void prepare(const QString& settings_file, std::stop_token stop, const SequenceGate& gate) {
    const std::optional<PlcConfig> settings = read_plc_settings(settings_file);
    diag(settings ? QStringLiteral("plc config exist") : QStringLiteral("no plc setting"));
    const PlcConfig config = settings.value_or(PlcConfig{});
    const CallSettings s = guarded([&] { return call_settings_of(config); });
    enabling_sequence(s, stop, gate, [&](McClient& client, BitReleases& rest) {
        enable_auto_mode(client, s, rest, stop, false);
    });
}

} // namespace tolvar
