/*
 * Turns a command line into one run of export_history and its outcome into an exit status.
 * run_export_command scans the raw arguments first, and when the export is asked for it has them
 * parsed and passes the resulting request to run_export. Parsing yields either a request or the
 * reason for refusing, so nothing is read or written on a bad command line.
 */
#include "history/export_command.h"

#include "history/history_export.h"
#include "history/history_store.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace tolvar {
namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString export_usage() {
    return QStringLiteral("usage: tolvar --export-history FILE [--since DATE]\n"
                          "  FILE: a .csv file, a .xlsx workbook, or - for CSV on standard output\n"
                          "  DATE: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time\n");
}

// Each option takes the argument after it as its value, which the inner ++i skips. An option given
// a second time with a value fails its "not yet given" test and falls through to the
// unexpected-argument answer.
std::variant<ExportRequest, QString> parse_export_arguments(const QStringList& arguments) {
    ExportRequest request;
    bool target_given = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        if (arg == QLatin1String("--export-history") && has_value && !target_given) {
            request.target = arguments[++i];
            target_given = !request.target.isEmpty();
            if (!target_given)
                return QStringLiteral("--export-history needs the file to write");
        } else if (arg == QLatin1String("--export-history") && !has_value) {
            return QStringLiteral("--export-history needs the file to write");
        } else if (arg == QLatin1String("--since") && !has_value) {
            return QStringLiteral("--since needs a date");
        } else if (arg == QLatin1String("--since") && !request.since) {
            request.since = parse_since(arguments[++i]);
            if (!request.since)
                return QStringLiteral("--since: not a date or a date and time");
        } else {
            return QStringLiteral("unexpected argument: %1").arg(arg);
        }
    }
    if (!target_given)
        return QStringLiteral("--export-history needs the file to write");
    return request;
}

int run_export(const ExportRequest& request) {
    const ExportResult result = export_history(history_path(), request.target, request.since);
    const bool data_on_stdout = exports_to_stdout(request.target);
    // When the CSV itself went to standard output, the message must not end up among its lines, so
    // it goes to standard error like a failure.
    print(result.ok && !data_on_stdout ? stdout : stderr, result.message + '\n');
    return result.ok ? 0 : 1;
}

std::optional<int> run_export_command(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--export-history") == 0;
    // Returning before the application object exists leaves the caller free to make its own, as Qt
    // allows one at a time.
    if (!asked)
        return std::nullopt;
    QCoreApplication app(argc, argv); // Qt SQL's driver is a plugin
    // mid(1) drops the program name, which the parser would refuse as unexpected.
    const auto parsed = parse_export_arguments(QCoreApplication::arguments().mid(1));
    if (const QString* why = std::get_if<QString>(&parsed)) {
        print(stderr, *why + '\n' + export_usage());
        return 2;
    }
    return run_export(std::get<ExportRequest>(parsed));
}

} // namespace tolvar
