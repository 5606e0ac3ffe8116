#include "history/export_command.h"

#include "history/history_export.h"
#include "history/history_store.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace tolvar {
namespace {

constexpr const char* usage = "usage: tolvar --export-history FILE.csv [--since DATE]\n"
                              "  DATE: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time\n";

int fail_usage(const char* why) {
    std::fprintf(stderr, "%s\n%s", why, usage);
    return 2;
}

} // namespace

std::optional<int> run_export_command(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--export-history") == 0;
    if (!asked)
        return std::nullopt;

    QCoreApplication app(argc, argv); // Qt SQL's driver is a plugin
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString csv;
    std::optional<QDateTime> since;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == QLatin1String("--export-history") && has_value && csv.isEmpty()) {
            csv = args[++i];
        } else if (arg == QLatin1String("--since") && has_value && !since) {
            since = parse_since(args[++i]);
            if (!since)
                return fail_usage("--since: not a date or a date and time");
        } else {
            return fail_usage(qPrintable(QStringLiteral("unexpected argument: %1").arg(arg)));
        }
    }
    if (csv.isEmpty())
        return fail_usage("--export-history needs the CSV file to write");
    const ExportResult result = export_history(history_path(), csv, since);
    std::fprintf(result.ok ? stdout : stderr, "%s\n", qPrintable(result.message));
    return result.ok ? 0 : 1;
}

} // namespace tolvar
