/*
 * Runs the station check once and writes the whole report to standard output in a single piece.
 */
#include "check/check_command.h"

#include "check/station_check.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

namespace tolvar {
namespace {

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

int run_check_command(int argc, char** argv, bool json) {
    // No window, no platform plugin: the check reads files and the PLC, nothing else.
    QCoreApplication application(argc, argv);
    send_diagnostics_to_stderr();
    // applicationDirPath() needs the application object above, and the bundle folder is set before
    // the check's paths are worked out.
    set_bundle_folder(QCoreApplication::applicationDirPath());
    const CheckReport report = StationCheck(CheckPaths::of_station()).run();
    // With the `replace` handler, bytes that are not UTF-8 become U+FFFD; the default handler
    // would throw.
    if (json)
        print(stdout,
              report.json().dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                  "\n");
    else
        print(stdout, report.text().toStdString());
    return report.ok() ? 0 : 1;
}

} // namespace tolvar
