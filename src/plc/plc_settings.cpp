#include "plc/plc_settings.h"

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
    if (!section)
        return std::nullopt;
    PlcConfig config;
    for (const auto& [key, value] : section->entries())
        config.insert(key, value);
    return config;
}

} // namespace tolvar
