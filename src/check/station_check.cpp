#include "check/station_check.h"

#include "catalogue/program_text.h"
#include "history/history_store.h"
#include "shell/file_locations.h"
#include "shell/ini_file.h"
#include "shell/texts.h"

#include <QDir>
#include <QFileInfo>

namespace tolvar {

CheckPaths CheckPaths::of_station() {
    CheckPaths paths;
    paths.development_layout = is_development_layout();
    paths.resource_folder = QDir::cleanPath(resource_path(QStringLiteral(".")));
    paths.data_folder = QFileInfo(get_app_data_path(QStringLiteral("debug.log"))).absolutePath();
    paths.config_file = config_path(QStringLiteral("config/config.ini"));
    paths.plc_file = config_path(QStringLiteral("config/plc.ini"));
    paths.marks_file = config_path(QStringLiteral("config/drawings.json"));
    return paths;
}

CheckReport StationCheck::run(std::stop_token stop) const {
    CheckReport report;
    StationSettings settings;
    std::optional<PlcConfig> plc;
    report.results.push_back(check_layout(paths_));
    report.results.push_back(check_config(paths_.config_file, settings));
    report.results.push_back(check_catalogue(settings));
    report.results.push_back(check_plc_settings(paths_.plc_file, plc));
    report.results.push_back(check_plc_link(plc, stop));
    report.results.push_back(check_marks(paths_.marks_file));
    for (CheckResult& r : check_plant(paths_.config_file, history_path(), stop))
        report.results.push_back(std::move(r));
    return report;
}

CheckResult check_layout(const CheckPaths& paths) {
    CheckResult r(QStringLiteral("layout"));
    const QString layout =
        paths.development_layout ? QStringLiteral("development") : QStringLiteral("installed");
    r.line = QStringLiteral("%1 layout; resources %2; data folder %3; config.ini %4; plc.ini %5; "
                            "drawings.json %6")
                 .arg(layout, paths.resource_folder, paths.data_folder, paths.config_file,
                      paths.plc_file, paths.marks_file);
    r.details = {{"layout", utf8(layout)},
                 {"resources", utf8(paths.resource_folder)},
                 {"data_folder", utf8(paths.data_folder)},
                 {"config_ini", utf8(paths.config_file)},
                 {"plc_ini", utf8(paths.plc_file)},
                 {"drawings_json", utf8(paths.marks_file)}};
    return r;
}

QStringList setup_image_names(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        for (const QString& extension : setup_image_extensions()) {
            if (name.size() > extension.size() && name.endsWith(extension)) {
                names << name;
                break;
            }
        }
    }
    return names;
}

namespace {

// The settings value of `key`, added to the details.
std::optional<QString> setting(const IniSection& section, const char* key, CheckResult& r) {
    std::optional<QString> value = section.value(QLatin1String(key));
    r.details[key] = value ? nlohmann::ordered_json(utf8(*value)) : nlohmann::ordered_json();
    return value;
}

void check_image_folder(const std::optional<QString>& folder, CheckResult& r, QStringList& said) {
    if (!folder || folder->isEmpty()) {
        r.ok = false;
        said << QStringLiteral("img_directory not set");
        return;
    }
    if (!QFileInfo(*folder).isDir()) {
        r.ok = false;
        said << QStringLiteral("image folder %1 is not a folder").arg(*folder);
        return;
    }
    const qsizetype pictures = setup_image_names(*folder).size();
    r.details["pictures"] = pictures;
    said << QStringLiteral("image folder %1 (%2 pictures)").arg(*folder).arg(pictures);
}

} // namespace

CheckResult check_config(const QString& config_file, StationSettings& settings) {
    CheckResult r(QStringLiteral("config.ini"));
    r.details["file"] = utf8(config_file);
    const IniReadResult read = read_ini_file(config_file);
    const IniSection* section =
        read.document ? read.document->section(QStringLiteral("Settings")) : nullptr;
    if (!section) {
        r.ok = false;
        r.line = !read.document ? read.error
                 : QFileInfo::exists(config_file)
                     ? QStringLiteral("%1 has no [Settings] section").arg(config_file)
                     : QStringLiteral("%1 does not exist").arg(config_file);
        return r;
    }
    QStringList said;
    const auto language = setting(*section, "language", r);
    if (!language)
        said << QStringLiteral("language not set (%1)").arg(default_language());
    else if (has_language(*language))
        said << QStringLiteral("language %1").arg(*language);
    else {
        r.ok = false;
        said << QStringLiteral("language '%1' is not one of %2")
                    .arg(*language, language_names().join(QStringLiteral(", ")));
    }
    const auto qr = setting(*section, "qr_type", r);
    if (!qr)
        said << QStringLiteral("qr_type not set (program)");
    else if (*qr == QLatin1String("program") || *qr == QLatin1String("name"))
        said << QStringLiteral("qr_type %1").arg(*qr);
    else {
        r.ok = false;
        said << QStringLiteral("qr_type '%1' is neither 'program' nor 'name'").arg(*qr);
    }
    settings.img_directory = setting(*section, "img_directory", r);
    settings.product_file_path = setting(*section, "product_file_path", r);
    check_image_folder(settings.img_directory, r, said);
    r.line = said.join(QStringLiteral("; "));
    return r;
}

} // namespace tolvar
