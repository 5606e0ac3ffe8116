/*
 * Turns the results of the checks into one verdict, as text or as JSON. Both forms take their
 * closing sentence from summary(), so they cannot disagree on it. The two list helpers serve the
 * checks themselves: they keep the full count of a long finding but show only its first items.
 */
#include "check/check_report.h"

#include <algorithm>

namespace tolvar {
namespace {

constexpr qsizetype listed = 10;

} // namespace

bool CheckReport::ok() const {
    // Holds for an empty report too, as all_of is true on an empty range.
    return std::all_of(results.begin(), results.end(), [](const CheckResult& r) { return r.ok; });
}

QString CheckReport::summary() const {
    QStringList failing;
    for (const CheckResult& r : results)
        if (!r.ok)
            failing << r.name;
    // With six results and only "plc" failing: 6 - 1 = 5, so "5 of 6 checks hold; failing: plc".
    const qsizetype held = qsizetype(results.size()) - failing.size();
    QString line = QStringLiteral("%1 of %2 checks hold").arg(held).arg(results.size());
    if (!failing.isEmpty())
        line += QStringLiteral("; failing: ") + failing.join(QStringLiteral(", "));
    return line;
}

QString CheckReport::text() const {
    QString out;
    // One arg call fills all three places at once, so a "%1" inside a path in r.line is not taken
    // for a placeholder.
    for (const CheckResult& r : results)
        out += QStringLiteral("%1 %2: %3\n")
                   .arg(r.ok ? QStringLiteral("OK  ") : QStringLiteral("FAIL"), r.name, r.line);
    return out + summary() + QLatin1Char('\n');
}

nlohmann::ordered_json CheckReport::json() const {
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    for (const CheckResult& r : results)
        checks.push_back(
            {{"name", utf8(r.name)}, {"ok", r.ok}, {"line", utf8(r.line)}, {"details", r.details}});
    return {{"ok", ok()}, {"summary", utf8(summary())}, {"checks", checks}};
}

QString count_and_first_ten(const QStringList& items) {
    if (items.isEmpty())
        return QStringLiteral("0");
    // The count goes in first, since digits cannot bring in a new placeholder as an item's text
    // could.
    QString text = QStringLiteral("%1 (%2")
                       .arg(items.size())
                       .arg(items.mid(0, listed).join(QStringLiteral(", ")));
    return text + (items.size() > listed ? QStringLiteral(", ...)") : QStringLiteral(")"));
}

nlohmann::ordered_json count_and_first_ten_json(const QStringList& items) {
    // Made an array explicitly so that an empty list gives [] and not null.
    nlohmann::ordered_json first = nlohmann::ordered_json::array();
    for (const QString& item : items.mid(0, listed))
        first.push_back(utf8(item));
    return {{"count", items.size()}, {"first", first}};
}

} // namespace tolvar
