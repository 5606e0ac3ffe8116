#pragma once
// The commissioning check (`tolvar --check`): whether the station would find everything
// it needs, read with the station's own readers. It changes nothing: no file is left
// changed (the history's write is rolled back, a scratch database removed) and the PLC is
// only read, over one connection at a time.
#include "catalogue/product_record.h"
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
    QString history_file;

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

// What one check found that a later one needs. `unusable` says why the later ones are not
// tried ("config.ini refused above"), when it is set.
struct StationSettings {
    std::optional<QString> img_directory;
    std::optional<QString> product_file_path;
    QString unusable;
    bool read = false; // config.ini was read as INI (whatever its sections)
};
struct CatalogueFound {
    std::optional<ProductList> records;
    QString unusable;
};
struct PlcFound {
    std::optional<PlcConfig> config; // the settings, when the link can be tried with them
    QString unusable;
};

// The single checks, in the order the report gives them. Those that need what an earlier
// one found take it as an argument.
CheckResult check_layout(const CheckPaths& paths);
CheckResult check_config(const QString& config_file, StationSettings& settings);
CheckResult check_catalogue(const StationSettings& settings, CatalogueFound& found);
CheckResult check_pictures(const StationSettings& settings, const CatalogueFound& found);
CheckResult check_plc_settings(const QString& plc_file, PlcFound& found, std::stop_token stop);
CheckResult check_plc_link(const PlcFound& found, std::stop_token stop);
CheckResult check_marks(const QString& marks_file, const StationSettings& settings);
CheckResult check_history(const QString& database);
// Only with a [Plant] section: the plant database, the outbox and the broker.
std::vector<CheckResult> check_plant(const QString& config_file, const QString& history_file,
                                     std::stop_token stop);

// What no check can read, and how to find it out.
std::vector<Unchecked> unchecked(const CheckReport& report);

// The setup images in `folder`: file names that a lookup of their base name finds.
QStringList setup_image_names(const QString& folder);
// Files in `folder` that would be setup images but for the letter case of their ending
// ("123.Jpg"): a lookup on a file system that tells case apart never finds them.
QStringList miscased_image_names(const QString& folder);

} // namespace tolvar
