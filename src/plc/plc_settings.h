#pragma once
// The "plc" section of plc.ini: address, port and the device names of the machine's
// switches and status words, keys in lower case.
#include <QMap>
#include <QString>
#include <optional>

namespace tolvar {

using PlcConfig = QMap<QString, QString>;

// The "plc" section, or nullopt when the file has none. A file that exists but is not
// readable INI is reported on the diagnostic output and reads as nullopt: a bad plc.ini
// must not end the station.
std::optional<PlcConfig> read_plc_settings(const QString& path);

} // namespace tolvar
