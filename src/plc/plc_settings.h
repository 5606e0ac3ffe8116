#pragma once
// The "plc" section of plc.ini: address, port and the device names of the machine's
// switches and status words, keys in lower case.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvar {

using PlcConfig = QMap<QString, QString>;

// The "plc" section, or nullopt when the file has none. A file that exists but is not
// readable INI is reported on the diagnostic output and reads as nullopt: a bad plc.ini
// must not end the station. Each bit_setting_faults() line is reported as well; the
// operations that would write those bits refuse to.
std::optional<PlcConfig> read_plc_settings(const QString& path);

// The keys whose devices the station writes in bit units.
QStringList bit_setting_keys();

// What is wrong with `key` naming `device` for a bit the station writes: empty when the
// device is a bit device or no device at all (that is reported where it is parsed).
QString bit_setting_fault(const QString& key, const QString& device);

// One line for each bit_setting_keys() entry of `config` that names a word device, which
// the PLC refuses to write in bits.
QStringList bit_setting_faults(const PlcConfig& config);

} // namespace tolvar
