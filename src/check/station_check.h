#pragma once
// The commissioning check (`tolvar --check`): whether the station would find everything
// it needs, read with the station's own readers. It changes nothing: no file is written
// and the PLC is only read, once, over one connection.
#include "check/check_report.h"
#include "plc/plc_settings.h"

#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

namespace tolvar {

// The files the station would use.
struct CheckPaths {
    bool development_layout = false;
    QString resource_folder;
    QString data_folder;
    QString config_file;
    QString plc_file;
    QString marks_file;

    // Where the running station looks, by the file-location rules.
    static CheckPaths of_station();
};

class StationCheck {
public:
    explicit StationCheck(CheckPaths paths)
        : paths_(std::move(paths)) {}

    CheckReport run(std::stop_token stop = {}) const;

private:
    CheckPaths paths_;
};

// The single checks, in the order the report gives them. Those that need what an earlier
// one found take it as an argument.
struct StationSettings {
    std::optional<QString> img_directory;
    std::optional<QString> product_file_path;
};
CheckResult check_layout(const CheckPaths& paths);
CheckResult check_config(const QString& config_file, StationSettings& settings);
CheckResult check_catalogue(const StationSettings& settings);
CheckResult check_plc_settings(const QString& plc_file, std::optional<PlcConfig>& usable);
CheckResult check_plc_link(const std::optional<PlcConfig>& config, std::stop_token stop);
CheckResult check_marks(const QString& marks_file);
// Only with a [Plant] section: the plant database, the outbox and the broker.
std::vector<CheckResult> check_plant(const QString& config_file, const QString& history_file,
                                     std::stop_token stop);

// The setup images in `folder`: file names that a lookup of their base name finds.
QStringList setup_image_names(const QString& folder);

} // namespace tolvar
