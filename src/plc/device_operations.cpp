#include "plc/device_operations.h"

#include "plc/device_name.h"
#include "plc/mc_client.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"

#include <chrono>

namespace tolvar {
namespace {

using namespace std::chrono_literals;

// The writes of a closing station may hold it up only briefly.
const McClientOptions release_options{std::chrono::milliseconds(1000),
                                      std::chrono::milliseconds(1000), 0x0004};

struct Endpoint {
    QString address;
    std::uint16_t port = 0;
};

QString required(const PlcConfig& config, const QString& key) {
    QString value = config.value(key);
    if (value.isEmpty())
        throw PlcError(QStringLiteral("missing PLC setting \"%1\"").arg(key).toStdString());
    return value;
}

Endpoint endpoint_of(const PlcConfig& config) {
    Endpoint endpoint;
    endpoint.address = required(config, QStringLiteral("ip_address"));
    const QString port = required(config, QStringLiteral("port"));
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 0 || number > 65535)
        throw PlcError(QStringLiteral("PLC setting \"port\" is not a port number: \"%1\"")
                           .arg(port)
                           .toStdString());
    endpoint.port = static_cast<std::uint16_t>(number);
    return endpoint;
}

// Runs `body`; any failure but a stop request is reported on the diagnostic output and
// becomes the one failure the station's screens know.
template <class Body> auto guarded(Body&& body) {
    try {
        return body();
    } catch (const TaskInterrupted&) {
        throw;
    } catch (const std::exception& failure) {
        diag(
            QStringLiteral("Lỗi khi giao tiếp với PLC: %1").arg(QString::fromUtf8(failure.what())));
        throw PlcError(plc_connect_error, failure.what());
    }
}

void connect(McClient& client, const Endpoint& endpoint, std::stop_token stop) {
    client.connect(endpoint.address.toStdString(), endpoint.port, stop);
}

void write_bit(McClient& client, DeviceAddress device, bool value, std::stop_token stop) {
    const bool bits[] = {value};
    client.write_bits(device, bits, stop);
}

void write_word(McClient& client, DeviceAddress device, std::uint16_t value, std::stop_token stop) {
    const std::uint16_t words[] = {value};
    client.write_words(device, words, stop);
}

// Refuses a bit setting that names a word device before anything is sent.
void check_bit_setting(const QString& key, const QString& device) {
    if (const QString fault = bit_setting_fault(key, device); !fault.isEmpty())
        throw PlcError(fault.toStdString());
}

QString connected_line(const Endpoint& endpoint) {
    return QStringLiteral("Kết nối thành công với PLC tại %1:%2!")
        .arg(endpoint.address)
        .arg(endpoint.port);
}

// The bits a sequence has taken away from their resting value. When a stop of the station
// cuts the sequence short, each goes back to rest, latest first, on a connection of its own
// with short time-outs: a closing station never leaves a switch pressed or the machine in
// manual mode.
class Releases {
public:
    explicit Releases(Endpoint endpoint)
        : endpoint_(std::move(endpoint)) {}

    // Before the write that takes device `name` away from `rest`.
    void arm(const QString& name, bool rest) { armed_.push_back({name, rest}); }
    // After the write that puts it back.
    void disarm(const QString& name) {
        std::erase_if(armed_, [&](const Armed& a) { return a.name == name; });
    }

    // Runs `body`; a stop request that ends it writes the armed bits back first.
    template <class Body> void guard(Body&& body) {
        try {
            body();
        } catch (const TaskInterrupted&) {
            write_back();
            throw;
        }
    }

private:
    struct Armed {
        QString name;
        bool rest;
    };

    void write_back() noexcept;

    Endpoint endpoint_;
    std::vector<Armed> armed_;
};

void Releases::write_back() noexcept {
    if (armed_.empty())
        return;
    try {
        McClient client(release_options);
        connect(client, endpoint_, {});
        for (auto it = armed_.rbegin(); it != armed_.rend(); ++it) {
            write_bit(client, parse_device_name(it->name), it->rest, {});
            diag(QStringLiteral("Stopping: %1 = %2").arg(it->name).arg(it->rest ? 1 : 0));
        }
        client.close();
    } catch (const std::exception& failure) {
        diag(QStringLiteral("Stopping: the PLC's bits could not be put back: %1")
                 .arg(QString::fromUtf8(failure.what())));
    }
    armed_.clear();
}

// The settings of a program call, all looked up before anything is sent.
struct CallSettings {
    Endpoint endpoint;
    QString manual_mode, program_data, call_btn, servo_on;
    DeviceAddress manual_mode_device, program_data_device, call_btn_device, servo_on_device;
};

CallSettings call_settings_of(const PlcConfig& config) {
    CallSettings s;
    s.endpoint = endpoint_of(config);
    s.manual_mode = required(config, QStringLiteral("manual_mode"));
    s.program_data = required(config, QStringLiteral("program_data"));
    s.call_btn = required(config, QStringLiteral("call_btn"));
    // The machine's reset button is part of a complete PLC setup even though no call
    // presses it; a setup without it is treated as incomplete.
    check_bit_setting(QStringLiteral("rst_btn"), required(config, QStringLiteral("rst_btn")));
    s.servo_on = required(config, QStringLiteral("servo_on"));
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
void enable_auto_mode(McClient& client, const CallSettings& s, Releases& rest, std::stop_token stop,
                      bool report) {
    write_bit(client, s.manual_mode_device, true, stop);
    rest.disarm(s.manual_mode);
    if (report)
        diag(QStringLiteral("Đặt %1 = 1 (Auto mode) thành công!").arg(s.manual_mode));
    wait_or_throw(stop, 1s);
    rest.arm(s.servo_on, false);
    write_bit(client, s.servo_on_device, true, stop);
    wait_or_throw(stop, 50ms);
    write_bit(client, s.servo_on_device, false, stop);
    rest.disarm(s.servo_on);
    if (report)
        diag(QStringLiteral("Đặt %1 = 1 (Servo ON) thành công!").arg(s.servo_on));
}

// Manual mode, the program word and the call pulse: the machine takes the program.
void select_program(McClient& client, const CallSettings& s, int program_number, Releases& rest,
                    std::stop_token stop) {
    rest.arm(s.manual_mode, true);
    write_bit(client, s.manual_mode_device, false, stop);
    diag(QStringLiteral("Đặt %1 = 0 (Manual mode) thành công!").arg(s.manual_mode));
    wait_or_throw(stop, 1s);
    write_word(client, s.program_data_device, static_cast<std::uint16_t>(program_number), stop);
    diag(QStringLiteral("Ghi giá trị %1 vào %2 (Program number) thành công!")
             .arg(program_number)
             .arg(s.program_data));
    rest.arm(s.call_btn, false);
    write_bit(client, s.call_btn_device, true, stop);
    diag(QStringLiteral("Kích hoạt bit %1 (Calling program) thành công!").arg(s.call_btn));
    wait_or_throw(stop, 50ms);
    write_bit(client, s.call_btn_device, false, stop);
    rest.disarm(s.call_btn);
    diag(QStringLiteral("Tắt bit %1 (Calling program) thành công!").arg(s.call_btn));
    wait_or_throw(stop, 1s);
}

} // namespace

std::vector<int> plc_read(const PlcConfig& config, const QStringList& registers,
                          std::stop_token stop) {
    const Endpoint endpoint = endpoint_of(config);
    return guarded([&] {
        std::vector<DeviceAddress> devices;
        devices.reserve(static_cast<std::size_t>(registers.size()));
        for (const QString& name : registers)
            devices.push_back(parse_device_name(name));
        McClient client;
        connect(client, endpoint, stop);
        std::vector<int> values;
        values.reserve(devices.size());
        // One word per device and request: neighbours are never combined, so that each
        // setting may name any device.
        for (const DeviceAddress& device : devices)
            values.push_back(client.read_words(device, 1, stop).front());
        client.close();
        return values;
    });
}

void plc_write(const PlcConfig& config, const QString& reg, int data, std::stop_token stop) {
    const Endpoint endpoint = endpoint_of(config);
    guarded([&] {
        if (data != 0 && data != 1)
            throw PlcError(QStringLiteral("bit value %1 is not 0 or 1").arg(data).toStdString());
        const DeviceAddress device = parse_device_name(reg);
        if (!is_bit_device(device.code))
            throw PlcError(
                QStringLiteral("\"%1\" is a word device; the PLC refuses bit writes to it")
                    .arg(reg)
                    .toStdString());
        McClient client;
        connect(client, endpoint, stop);
        write_bit(client, device, data == 1, stop);
        client.close();
    });
}

void run_job(const PlcConfig& config, std::stop_token stop) {
    const QString sw = required(config, QStringLiteral("sw"));
    check_bit_setting(QStringLiteral("sw"), sw);
    Releases rest(endpoint_of(config));
    rest.guard([&] {
        rest.arm(sw, false);
        plc_write(config, sw, 1, stop);
        wait_or_throw(stop, 1s);
        plc_write(config, sw, 0, stop);
        rest.disarm(sw);
    });
}

void calling_program(const PlcConfig& config, int program_number, bool enable_only,
                     std::stop_token stop) {
    guarded([&] {
        const CallSettings s = call_settings_of(config);
        if (!enable_only && (program_number < 0 || program_number > 0xFFFF))
            throw PlcError(QStringLiteral("program number %1 does not fit a word")
                               .arg(program_number)
                               .toStdString());
        Releases rest(s.endpoint);
        rest.guard([&] {
            McClient client;
            connect(client, s.endpoint, stop);
            diag(connected_line(s.endpoint));
            if (!enable_only)
                select_program(client, s, program_number, rest, stop);
            enable_auto_mode(client, s, rest, stop, true);
            client.close();
        });
    });
}

void prepare(const QString& settings_file, std::stop_token stop) {
    const std::optional<PlcConfig> settings = read_plc_settings(settings_file);
    diag(settings ? QStringLiteral("plc config exist") : QStringLiteral("no plc setting"));
    const PlcConfig config = settings.value_or(PlcConfig{});
    guarded([&] {
        const CallSettings s = call_settings_of(config);
        Releases rest(s.endpoint);
        rest.guard([&] {
            McClient client;
            connect(client, s.endpoint, stop);
            diag(connected_line(s.endpoint));
            enable_auto_mode(client, s, rest, stop, false);
            client.close();
        });
    });
}

} // namespace tolvar
