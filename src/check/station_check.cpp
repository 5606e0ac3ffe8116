/*
 * Runs the checks of a station in a fixed order and gathers their results in one report. Three
 * records carry findings from check to check: the settings from config.ini, the catalogue found
 * with them, and the PLC's config. The order of calls therefore matters, since a check must come
 * after those that fill what it reads. A check that cannot go on leaves its reason in `unusable`,
 * and later ones repeat it instead of trying. At the end, `unchecked` goes through the finished
 * results to list what a check cannot show.
 */
#include "check/station_check.h"

#include "catalogue/program_text.h"
#include "history/history_store.h"
#include "shell/file_locations.h"
#include "shell/ini_file.h"
#include "shell/texts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tolvar {

CheckPaths CheckPaths::of_station() {
    CheckPaths paths;
    paths.development_layout = is_development_layout();
    // `cleanPath` takes away the "." that was asked for, which leaves the folder itself.
    paths.resource_folder = QDir::cleanPath(resource_path(QStringLiteral(".")));
    // The log's name serves only to find its folder: `absolutePath` drops the file name, and the
    // file need not exist.
    paths.data_folder = QFileInfo(get_app_data_path(QStringLiteral("debug.log"))).absolutePath();
    paths.config_file = config_file_path(QStringLiteral("config/config.ini"));
    paths.plc_file = config_file_path(QStringLiteral("config/plc.ini"));
    paths.marks_file = config_file_path(QStringLiteral("config/drawings.json"));
    paths.history_file = history_path();
    return paths;
}

CheckReport StationCheck::run(std::stop_token stop) const {
    CheckReport report;
    // These three live for one run and start empty, so nothing found in an earlier run is carried
    // over.
    StationSettings settings;
    CatalogueFound catalogue;
    PlcFound plc;
    report.results.push_back(check_layout(paths_));
    report.results.push_back(check_config(paths_.config_file, settings));
    report.results.push_back(check_catalogue(settings, catalogue));
    report.results.push_back(check_pictures(settings, catalogue));
    report.results.push_back(check_plc_settings(paths_.plc_file, plc, stop));
    report.results.push_back(check_plc_link(plc, stop));
    report.results.push_back(check_marks(paths_.marks_file, settings));
    report.results.push_back(check_history(paths_.history_file));
    // A config.ini that cannot be read says nothing of a [Plant] section: its check failed
    // above, and no plant is tried.
    if (settings.read)
        for (CheckResult& r : check_plant(paths_.config_file, paths_.history_file, stop))
            report.results.push_back(std::move(r));
    // Comes last, because it searches the results for that of the PLC link.
    report.unchecked = unchecked(report);
    return report;
}

// Tells which files the other checks will use. It tests nothing, so a path shown here may well not
// exist; the checks of the single files find that out.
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

namespace {

// A file name that ends in `extension` in any letter case, and is longer than it.
bool ends_in_any_case(const QString& name, const QString& extension) {
    // The test for length keeps out a file named just ".png", which has an ending but no program
    // name.
    return name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive);
}

} // namespace

// The files whose ending matches in its exact letter case, sorted by name; subfolders are not
// entered. `check_image_folder` counts them, and `miscased_image_names` takes them away from its
// own list.
QStringList setup_image_names(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        for (const QString& extension : setup_image_extensions()) {
            if (name.size() > extension.size() && name.endsWith(extension)) {
                names << name;
                // Stops at the first ending that fits, so a name is listed once even if two
                // endings match it.
                break;
            }
        }
    }
    return names;
}

// Lists what matches when letter case is ignored but not when it counts. With ".png" and ".jpg" as
// the endings, a folder of A.png, B.PNG and notes.txt gives B.PNG alone.
QStringList miscased_image_names(const QString& folder) {
    QStringList names;
    const QStringList found = setup_image_names(folder);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (found.contains(name))
            continue;
        for (const QString& extension : setup_image_extensions())
            if (ends_in_any_case(name, extension)) {
                names << name;
                break;
            }
    }
    return names;
}

namespace {

// The settings value of `key`, added to the details.
std::optional<QString> setting(const IniSection& section, const char* key, CheckResult& r) {
    std::optional<QString> value = section.value(QLatin1String(key));
    // An absent key is put down as null and an empty one as "", so the details keep the two apart.
    r.details[key] = value ? nlohmann::ordered_json(utf8(*value)) : nlohmann::ordered_json();
    return value;
}

// An empty value is treated like an absent one. A folder without pictures passes, with a count of
// 0; only a missing setting or a path that is no folder fails the check.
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
    // Counts exact endings only, so a folder holding just B.PNG shows 0 pictures here;
    // `check_pictures` warns about such names.
    const qsizetype pictures = setup_image_names(*folder).size();
    r.details["pictures"] = pictures;
    said << QStringLiteral("image folder %1 (%2 pictures)").arg(*folder).arg(pictures);
}

// A language that is not set is no fault: the text names the default instead. One that is set but
// unknown fails the check, and the text lists the names that are accepted.
void check_language(const IniSection& section, CheckResult& r, QStringList& said) {
    const auto language = setting(section, "language", r);
    if (!language)
        said << QStringLiteral("language not set (%1)").arg(default_language());
    else if (has_language(*language))
        said << QStringLiteral("language %1").arg(*language);
    else {
        r.ok = false;
        said << QStringLiteral("language '%1' is not one of %2")
                    .arg(*language, language_names().join(QStringLiteral(", ")));
    }
}

void check_qr_type(const IniSection& section, CheckResult& r, QStringList& said) {
    const auto qr = setting(section, "qr_type", r);
    // Unset passes, with "program" told as the value in use. The comparison is exact, so "Program"
    // fails.
    if (!qr)
        said << QStringLiteral("qr_type not set (program)");
    else if (*qr == QLatin1String("program") || *qr == QLatin1String("name"))
        said << QStringLiteral("qr_type %1").arg(*qr);
    else {
        r.ok = false;
        said << QStringLiteral("qr_type '%1' is neither 'program' nor 'name'").arg(*qr);
    }
}

} // namespace

// Leaves `settings` in one of three states. An unreadable file gives `read` false and a reason; a
// file that is absent or lacks [Settings] gives `read` true and a reason; otherwise the paths are
// filled and `unusable` stays empty. A wrong language or qr_type fails this result but does not
// stop the checks that use the paths.
CheckResult check_config(const QString& config_file, StationSettings& settings) {
    CheckResult r(QStringLiteral("config.ini"));
    r.details["file"] = utf8(config_file);
    const IniReadResult read = read_ini_file(config_file);
    // Points into `read.document`, so it is valid only as long as `read` is.
    const IniSection* section =
        read.document ? read.document->section(QStringLiteral("Settings")) : nullptr;
    if (!read.document) {
        r.fail(read.error);
        settings.unusable = QStringLiteral("config.ini refused above");
        return r;
    }
    // Set before the section is tested: a config.ini without [Settings] may still have a [Plant]
    // section, and `run` asks for `read` before it checks the plant.
    settings.read = true;
    if (!section) {
        const bool exists = QFileInfo::exists(config_file);
        r.fail(exists ? QStringLiteral("%1 has no [Settings] section").arg(config_file)
                      : QStringLiteral("%1 does not exist").arg(config_file));
        settings.unusable = exists ? QStringLiteral("config.ini has no [Settings] section")
                                   : QStringLiteral("config.ini does not exist");
        return r;
    }
    QStringList said;
    check_language(*section, r, said);
    check_qr_type(*section, r, said);
    settings.img_directory = setting(*section, "img_directory", r);
    settings.product_file_path = setting(*section, "product_file_path", r);
    // Comes after `img_directory` is stored, which it judges. The texts in `said` keep the order
    // of these calls.
    check_image_folder(settings.img_directory, r, said);
    r.line = said.join(QStringLiteral("; "));
    return r;
}

// The first two entries are listed whatever the results say, because checks that only read cannot
// settle them. The third depends on the result of the link check.
std::vector<Unchecked> unchecked(const CheckReport& report) {
    std::vector<Unchecked> list;
    list.push_back({QStringLiteral("whether the PLC takes writes while the CPU runs (online "
                                   "change for this port)"),
                    QStringLiteral("the check writes nothing. Allow online change for the port in "
                                   "the CPU's Ethernet parameters; a port that does not answers "
                                   "the first program call with end code 0x0055, which the "
                                   "station names on its diagnostic output")});
    list.push_back({QStringLiteral("what the machine program does with the devices of plc.ini"),
                    QStringLiteral("the check reads them and cannot know their meaning. Compare "
                                   "plc.ini with the machine program's device list; then call a "
                                   "program with Enter and follow its steps on the diagnostic "
                                   "output")});
    // Found by the name that `check_plc_link` gives its result; the two must stay the same, or the
    // entry on the data code silently drops out. That entry is added when the link failed without
    // "values", which also holds when plc.ini kept the link from being tried.
    const auto link = std::find_if(report.results.begin(), report.results.end(),
                                   [](const CheckResult& r) { return r.name == "plc"; });
    // Any answer, a refusal too, shows that the port speaks binary code.
    if (link != report.results.end() && !link->ok && !link->details.contains("values"))
        list.push_back({QStringLiteral("the port's communication data code"),
                        QStringLiteral("the PLC gave no status, so whether the port is set to "
                                       "binary code is not known. Set it to binary in the CPU's "
                                       "Ethernet parameters and run the check again; answers "
                                       "show that it is")});
    return list;
}

} // namespace tolvar
