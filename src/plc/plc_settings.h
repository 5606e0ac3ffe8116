#pragma once
// The "plc" section of plc.ini: address, port and the device names of the machine's
// switches and status words, keys in lower case.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvar {

using PlcConfig = QMap<QString, QString>;

// plc.ini as the station reads it, with what is wrong with it.
struct PlcSettingsRead {
    // The "plc" section; nullopt when the file is missing, has none or cannot be read.
    std::optional<PlcConfig> config;
    // Why the file cannot be used at all, in plain words with the line and what to do: it
    // is not the station's INI form, or its address is none. Empty when it can be used.
    QString refusal;
    // What keeps the station from writing to the machine, or from reading what it should
    // (settings_faults()); the polls still run.
    QStringList faults;
    // What the station can work with but the engineer should see (settings_warnings()).
    QStringList warnings;
};

// Reads plc.ini. A missing file, or one without a "plc" section, gives no config and no
// refusal.
PlcSettingsRead read_plc_settings_file(const QString& path);

// The "plc" section, or nullopt when the file has none. A file that exists but is not
// readable INI is reported on the diagnostic output and reads as nullopt: a bad plc.ini
// must not end the station. Each refusal, fault and warning is reported as well; the
// operations that would write a faulty setup refuse to.
std::optional<PlcConfig> read_plc_settings(const QString& path);

// The keys whose devices the station writes in bit units.
QStringList bit_setting_keys();

// What is wrong with `key` naming `device` for a bit the station writes: empty when the
// device is a bit device or no device at all (that is reported where it is parsed).
QString bit_setting_fault(const QString& key, const QString& device);

// One line for each bit_setting_keys() entry of `config` that names a word device, which
// the PLC refuses to write in bits.
QStringList bit_setting_faults(const PlcConfig& config);

// Every role names a device of its own. Faults: a bit setting naming a word device, a
// status word naming a bit device (a word read there gives 16 bits, not the status), two
// bit settings naming one device, a bit setting naming the device of a status word. Each
// names both keys.
QStringList settings_faults(const PlcConfig& config);
// Two status words naming one device: the screen shows one value for both.
QStringList settings_warnings(const PlcConfig& config);
// The first fault that keeps the station from writing to the machine (every fault but a
// status word on a bit device, which only misleads the reading); empty when there is none.
QString write_refusal(const PlcConfig& config);

// What is wrong with `address` as the PLC's address: a dotted IPv4 address must be one
// (four numbers 0 to 255 without leading zeros), an IPv6 address is written without
// brackets, a host name is letters, digits, hyphens and dots. Empty when it can be one; a
// host name is not resolved here.
QString address_fault(const QString& address);

} // namespace tolvar
