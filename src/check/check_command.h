#pragma once
// `tolvar --check [--json]`: the commissioning check as a command, without a window.

namespace tolvar {

// Whether the command line asks for the check (it holds "--check").
bool is_check_command(int argc, char** argv);

// Runs the check and prints the report on standard output, as lines or (with --json) as
// one JSON document; the station's diagnostic lines go to standard error. Returns the exit
// status: 0 when every check holds, 1 when one fails, 2 for a command line it does not
// understand.
int run_check_command(int argc, char** argv);

} // namespace tolvar
