/*
 * Copies one INI section into a map and checks that the devices written as bits are bit devices.
 * Reading ends with that check, whose findings go to the diagnostic output but do not hold back
 * the configuration.
 */
#include "plc/plc_settings.h"

#include "plc/device_name.h"
#include "plc/plc_error.h"
#include "shell/diagnostics.h"
#include "shell/ini_file.h"

namespace tolvar {

std::optional<PlcConfig> read_plc_settings(const QString& path) {
    const IniReadResult read = read_ini_file(path);
    if (!read.document) {
        diag(read.error);
        return std::nullopt;
    }
    const IniSection* section = read.document->section(QStringLiteral("plc"));
    // Unlike an unreadable file, a missing section is not reported here.
    if (!section)
        return std::nullopt;
    PlcConfig config;
    for (const auto& [key, value] : section->entries())
        config.insert(key, value);
    for (const QString& fault : bit_setting_faults(config))
        diag(fault);
    return config;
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

} // namespace tolvar
