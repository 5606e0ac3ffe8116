#pragma once
// The command line `tolvar --export-history FILE [--since DATE]`: writes the run history as
// CSV (a workbook for FILE.xlsx, standard output for "-") and ends, without a window and
// beside a running station. A command-line front end may call the parts on their own.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace tolvar {

struct ExportRequest {
    QString target; // a file, or "-"
    std::optional<QDateTime> since;
};

// The options of the export (`--export-history FILE`, `--since DATE`, in any order, each
// once), or why they cannot be followed.
std::variant<ExportRequest, QString> parse_export_arguments(const QStringList& arguments);

// The usage lines of the export, for a help text.
QString export_usage();

// Carries out the export of the station's history (history_path()) in a running
// QCoreApplication; says what it did (standard output, or standard error when the export
// goes to standard output or failed). The exit status: 0 written, 1 failed.
int run_export(const ExportRequest& request);

// The exit status when the command line asks for the export (0 written, 1 failed, 2 a
// command line that cannot be followed); nothing when it does not ask for it.
std::optional<int> run_export_command(int argc, char** argv);

} // namespace tolvar
