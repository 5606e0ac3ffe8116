/*
 * Turns the process's arguments into one mode, or into a refusal that says why not. The tests run
 * in a fixed order, help first, then the export and the check, then the version, and each returns
 * at once, so a later test can rely on the earlier ones not having matched. Only the check's
 * options are examined one by one, in check_mode(). Results are plain values: nothing here prints
 * or opens a file.
 */
#include "app/command_line.h"

namespace tolvar {
namespace {

const QString check_option = QStringLiteral("--check");
const QString json_option = QStringLiteral("--json");
const QString export_option = QStringLiteral("--export-history");
const QString version_option = QStringLiteral("--version");

bool is_help(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

CommandLine refused(const QString& why) {
    // A refusal still carries the mode station, so a caller must look at `refusal` before it acts
    // on `mode`.
    return {StationMode::station, false, why};
}

CommandLine check_mode(const QStringList& arguments) {
    CommandLine line{StationMode::check, false, {}};
    for (const QString& argument : arguments) {
        if (argument == check_option || argument == json_option) {
            // Counted over the whole list: `--check --json --json` passes --check, then is refused
            // at the first --json.
            if (arguments.count(argument) > 1)
                return refused(QStringLiteral("%1 given twice").arg(argument));
            // The "or" keeps the flag once set, so `--json --check` gives the same result as
            // `--check --json`.
            line.json = line.json || argument == json_option;
            continue;
        }
        return refused(QStringLiteral("--check takes only --json, not \"%1\"").arg(argument));
    }
    return line;
}

} // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    if (arguments.isEmpty())
        return {};
    // Asked for help, the station helps, whatever else the line holds.
    for (const QString& argument : arguments)
        if (is_help(argument))
            return {StationMode::help, false, {}};
    const bool check = arguments.contains(check_option);
    const bool export_history = arguments.contains(export_option);
    if (check && export_history)
        return refused(QStringLiteral("--check and --export-history are two commands; run "
                                      "them one after the other"));
    // Tested ahead of --version and --json, so that the export command gets to judge everything
    // else on its line.
    if (export_history)
        return {StationMode::export_history, false, {}};
    if (check)
        return check_mode(arguments);
    // Compares the whole list, so only a lone --version matches; with company it falls to the
    // refusal below.
    if (arguments == QStringList{version_option})
        return {StationMode::version, false, {}};
    if (arguments.contains(version_option))
        return refused(QStringLiteral("--version takes no other option"));
    if (arguments.contains(json_option))
        return refused(QStringLiteral("--json goes with --check"));
    // The list cannot be empty here, since that case returned at the top, so first() has an
    // element.
    return refused(QStringLiteral("unknown option \"%1\"").arg(arguments.first()));
}

QString usage_text() {
    return QStringLiteral(
        "usage: tolvar                    the operator station (one window per user logon)\n"
        "       tolvar --check [--json]   commissioning check of the files, the settings and\n"
        "                                 the PLC (read only), as lines or one JSON document\n"
        "       tolvar --export-history FILE.csv|FILE.xlsx|- [--since DATE]\n"
        "                                 the run history as CSV, a workbook, or CSV on\n"
        "                                 standard output; DATE: YYYY-MM-DD or\n"
        "                                 YYYY-MM-DDTHH:MM[:SS], local time\n"
        "       tolvar --version          the version\n"
        "       tolvar --help             this text\n"
        "Exit status: 0 done (--check: every check holds), 1 failed (--check: a check fails;\n"
        "--export-history: nothing written), 2 a command line that cannot be followed.\n"
        "Settings and files: the manual page tolvar(1).\n");
}

QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace tolvar
