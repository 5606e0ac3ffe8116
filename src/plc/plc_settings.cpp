#include "plc/plc_settings.h"

#include "plc/device_name.h"
#include "plc/plc_error.h"
#include "plc/status_snapshot.h"
#include "shell/diagnostics.h"
#include "shell/ini_file.h"

#include <QRegularExpression>
#include <asio/ip/address.hpp>
#include <vector>

namespace tolvar {
namespace {

// A key whose value names a device, with the device it names.
struct Role {
    QString key;
    QString text;
    DeviceAddress device;
    bool bit; // written (or, rst_btn, kept) as a bit; else read as a word
};

std::vector<Role> roles_of(const PlcConfig& config) {
    std::vector<Role> roles;
    const auto add = [&](const QString& key, bool bit) {
        const QString text = config.value(key);
        if (text.isEmpty())
            return;
        try {
            roles.push_back({key, text, parse_device_name(text), bit});
        } catch (const PlcError&) {
            // Not a device: reported where it is parsed.
        }
    };
    for (const QString& key : bit_setting_keys())
        add(key, true);
    for (const QString& key : status_snapshot_keys())
        add(key, false);
    return roles;
}

QString same_device(const Role& a, const Role& b, const QString& why) {
    return QStringLiteral("PLC settings \"%1\" = %2 and \"%3\" = %4 name one device: %5")
        .arg(a.key, a.text, b.key, b.text, why);
}

QString status_on_bit_device(const Role& r) {
    return QStringLiteral("PLC setting \"%1\" names bit device \"%2\", but the station reads it "
                          "as a status word: a word read there gives the 16 bits from %2 on, "
                          "not the machine's status; name a word device (D, W, R, ...)")
        .arg(r.key, r.text);
}

// Two roles on one device, as the kind of the pair makes it: a fault or a warning.
enum class Clash { none, fault, warning };
Clash clash_of(const Role& a, const Role& b) {
    if (a.device != b.device)
        return Clash::none;
    return a.bit || b.bit ? Clash::fault : Clash::warning;
}

QString clash_text(const Role& a, const Role& b) {
    if (a.bit && b.bit)
        return same_device(a, b,
                           QStringLiteral("each bit the station writes needs a device of "
                                          "its own"));
    if (a.bit || b.bit)
        return same_device(a, b,
                           QStringLiteral("the station would write a bit of a status word "
                                          "it reads"));
    return same_device(a, b, QStringLiteral("the screen shows one value for both"));
}

QStringList clashes(const PlcConfig& config, Clash kind) {
    const std::vector<Role> roles = roles_of(config);
    QStringList found;
    for (std::size_t i = 0; i < roles.size(); ++i)
        for (std::size_t j = i + 1; j < roles.size(); ++j)
            if (clash_of(roles[i], roles[j]) == kind)
                found << clash_text(roles[i], roles[j]);
    return found;
}

QString dotted_ipv4_fault(const QString& address) {
    const QStringList parts = address.split('.');
    QString fault =
        QStringLiteral("PLC setting \"ip_address\" = %1 is not an IPv4 address: write four "
                       "numbers from 0 to 255 without leading zeros, such as 192.168.3.39")
            .arg(address);
    if (parts.size() != 4)
        return fault;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // A leading zero reads as octal to some resolvers: 010 would be 8.
        if (!ok || part.size() > 3 || value > 255 || (part.size() > 1 && part.startsWith('0')))
            return fault;
    }
    return {};
}

QString ipv6_fault(const QString& address) {
    asio::error_code bad;
    (void)asio::ip::make_address_v6(address.toStdString(), bad);
    if (!bad)
        return {};
    if (address.startsWith('['))
        return QStringLiteral("PLC setting \"ip_address\" = %1: write the IPv6 address without "
                              "brackets; the port goes into \"port\"")
            .arg(address);
    return QStringLiteral("PLC setting \"ip_address\" = %1 is not an IPv6 address").arg(address);
}

} // namespace

QString address_fault(const QString& address) {
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    static const QRegularExpression host_name(
        QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    if (address.isEmpty())
        return QStringLiteral("PLC setting \"ip_address\" is empty");
    if (dotted.match(address).hasMatch())
        return dotted_ipv4_fault(address);
    if (address.contains(':'))
        return ipv6_fault(address);
    if (!host_name.match(address).hasMatch())
        return QStringLiteral("PLC setting \"ip_address\" = %1 is neither an IP address nor a "
                              "host name (letters, digits, hyphens and dots)")
            .arg(address);
    return {};
}

PlcSettingsRead read_plc_settings_file(const QString& path) {
    PlcSettingsRead read;
    const IniReadResult file = read_ini_file(path);
    if (!file.document) {
        read.refusal = file.error;
        return read;
    }
    const IniSection* section = file.document->section(QStringLiteral("plc"));
    if (!section)
        return read;
    PlcConfig config;
    for (const auto& [key, value] : section->entries())
        config.insert(key, value);
    if (const auto address = section->value(QStringLiteral("ip_address")))
        if (const QString fault = address_fault(*address); !fault.isEmpty())
            read.refusal = QStringLiteral("%1: %2").arg(path, fault);
    read.faults = settings_faults(config);
    read.warnings = settings_warnings(config);
    read.config = std::move(config);
    return read;
}

std::optional<PlcConfig> read_plc_settings(const QString& path) {
    const PlcSettingsRead read = read_plc_settings_file(path);
    if (!read.refusal.isEmpty())
        diag(read.refusal);
    for (const QString& line : read.faults + read.warnings)
        diag(line);
    return read.config;
}

QStringList bit_setting_keys() {
    return {QStringLiteral("manual_mode"), QStringLiteral("call_btn"), QStringLiteral("rst_btn"),
            QStringLiteral("servo_on"), QStringLiteral("sw")};
}

QString bit_setting_fault(const QString& key, const QString& device) {
    try {
        if (is_bit_device(parse_device_name(device).code))
            return {};
    } catch (const PlcError&) {
        // A name that does not parse is no fault here, so an empty result does not prove the
        // device valid.
        return {};
    }
    return QStringLiteral("PLC setting \"%1\" names word device \"%2\", but the station "
                          "writes it as a bit; the PLC refuses bit writes to word devices")
        .arg(key, device);
}

QStringList bit_setting_faults(const PlcConfig& config) {
    QStringList faults;
    for (const QString& key : bit_setting_keys()) {
        const auto it = config.constFind(key);
        // A key left out of the configuration yields no line.
        if (it == config.constEnd())
            continue;
        if (QString fault = bit_setting_fault(key, *it); !fault.isEmpty())
            faults << fault;
    }
    return faults;
}

QStringList settings_faults(const PlcConfig& config) {
    QStringList faults = bit_setting_faults(config);
    for (const Role& r : roles_of(config))
        if (!r.bit && is_bit_device(r.device.code))
            faults << status_on_bit_device(r);
    return faults + clashes(config, Clash::fault);
}

QStringList settings_warnings(const PlcConfig& config) {
    return clashes(config, Clash::warning);
}

QString write_refusal(const PlcConfig& config) {
    if (const QStringList bits = bit_setting_faults(config); !bits.isEmpty())
        return bits.first();
    if (const QStringList clashing = clashes(config, Clash::fault); !clashing.isEmpty())
        return clashing.first();
    return {};
}

} // namespace tolvar
