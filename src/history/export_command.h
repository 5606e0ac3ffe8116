#pragma once
// The command line `tolvar --export-history FILE.csv [--since DATE]`: writes the run
// history as CSV and ends, without a window and beside a running station.
#include <optional>

namespace tolvar {

// The exit status when the command line asks for the export (0 written, 1 failed, 2 a
// command line that cannot be followed); nothing when it does not ask for it.
std::optional<int> run_export_command(int argc, char** argv);

} // namespace tolvar
