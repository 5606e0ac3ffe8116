#pragma once
// The station's command line: the operator station itself (no argument), and the modes an
// engineer or a script runs beside it, without a window, without the single-instance guard
// and without a PLC link of their own but the check's one read. A command line that is not
// one of them is refused before anything is opened: no window, no PLC, no file.
#include <QString>
#include <QStringList>

namespace tolvar {

enum class StationMode { station, help, version, check, export_history };

struct CommandLine {
    StationMode mode = StationMode::station;
    bool json = false; // --check --json
    // Why the command line cannot be followed; empty when it can.
    QString refusal;
};

// `arguments` without the program's name. The export's own options (its file, --since)
// are left to the export command, which refuses what it cannot follow itself.
CommandLine parse_command_line(const QStringList& arguments);

// Every mode and option, for --help (standard output) and after a refusal (standard error).
QString usage_text();

// The process's arguments without the program's name.
QStringList arguments_of(int argc, char** argv);

} // namespace tolvar
