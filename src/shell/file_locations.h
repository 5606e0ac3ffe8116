#pragma once
// Where every file of the station lives.
//
// Per-user data folder (writable): %APPDATA%\Brenvik\Tolvar on Windows,
// ~/Library/Application Support/Brenvik/Tolvar on macOS, ~/.config/Brenvik/Tolvar elsewhere.
// Resource folder (read-only): in a development layout the folder "_internal" under the
// current working directory; in an installed build the folder beside the executable.
// A development layout is recognised by an "_internal" folder in the working directory.
#include <QString>

namespace tolvar {

// Per-user data folder joined with `filename`; creates the folder itself (not the
// folders named inside `filename`).
QString get_app_data_path(const QString& filename);

// Resource folder joined with `relative_path`; does not look at the file system.
QString resource_path(const QString& relative_path);

// Path of a writable configuration file: per-user in an installed build; in a development
// layout the resource folder's, and the per-user path is written to the diagnostic output.
QString config_path(const QString& filename);
// As config_path, without the diagnostic line: for the commands that report the paths
// themselves (the commissioning check).
QString config_file_path(const QString& filename);

// Decided once, on first use, from the working directory of that moment.
bool is_development_layout();
// Forgets the decision, so the next use looks again (tests that change directory).
void redetect_layout();

// The folder of the executable, the installed build's bundle folder. Set once by main();
// until then the working directory stands in.
void set_bundle_folder(const QString& folder);
QString bundle_folder();

} // namespace tolvar
