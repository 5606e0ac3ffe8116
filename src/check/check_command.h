#pragma once
// `tolvar --check [--json]`: the commissioning check as a command, without a window.

namespace tolvar {

// Runs the check and prints the report on standard output, as lines or (with `json`) as
// one JSON document; the station's diagnostic lines go to standard error. Returns the exit
// status: 0 when every check holds, 1 when one fails. The command line has been read
// (app/command_line.h); argc and argv are the process's own, for Qt.
int run_check_command(int argc, char** argv, bool json);

} // namespace tolvar
