/*
 * Turns check results into one status per check, an overall verdict and a report as text or JSON.
 * The status follows from `ok` and `warnings`, and the summary is counted from the statuses, so a
 * warning alone does not fail the report. Both forms of the report keep the order of the results
 * and share the same summary.
 */
#include "check/check_report.h"

#include <algorithm>

namespace tolvar {
namespace {

constexpr qsizetype listed = 10;

QStringList names_where(const std::vector<CheckResult>& results, const QString& status) {
    QStringList names;
    for (const CheckResult& r : results)
        if (r.status() == status)
            names << r.name;
    return names;
}

} // namespace

QString CheckResult::status() const {
    // A failure outranks warnings: a failed check that also has warnings is "fail" and is missing
    // from the summary's "with warnings" part, though text() still prints them.
    if (!ok)
        return QStringLiteral("fail");
    return warnings.isEmpty() ? QStringLiteral("ok") : QStringLiteral("warn");
}

bool CheckReport::ok() const {
    // True for a report without results, as all_of is for an empty range.
    return std::all_of(results.begin(), results.end(), [](const CheckResult& r) { return r.ok; });
}

QString CheckReport::summary() const {
    const QStringList failing = names_where(results, QStringLiteral("fail"));
    const QStringList warned = names_where(results, QStringLiteral("warn"));
    // Checks with warnings count as held: of 7 checks with one failing and one warned, 6 hold.
    const qsizetype held = qsizetype(results.size()) - failing.size();
    QString line = QStringLiteral("%1 of %2 checks hold").arg(held).arg(results.size());
    if (!failing.isEmpty())
        line += QStringLiteral("; failing: ") + failing.join(QStringLiteral(", "));
    if (!warned.isEmpty())
        line += QStringLiteral("; with warnings: ") + warned.join(QStringLiteral(", "));
    return line;
}

QString CheckReport::text() const {
    QString out;
    for (const CheckResult& r : results) {
        const QString status = r.status();
        // Each label is four characters wide, so the names after it line up.
        const QString label = status == QLatin1String("ok")     ? QStringLiteral("OK  ")
                              : status == QLatin1String("warn") ? QStringLiteral("WARN")
                                                                : QStringLiteral("FAIL");
        // One arg() call fills all three places at once, so a "%2" inside a name or line is not
        // taken for a place marker.
        out += QStringLiteral("%1 %2: %3\n").arg(label, r.name, r.line);
        for (const QString& warning : r.warnings)
            out += QStringLiteral("       warning: %1\n").arg(warning);
    }
    for (const Unchecked& u : unchecked)
        out += QStringLiteral("NOTE not checked: %1; %2\n").arg(u.what, u.how);
    return out + summary() + QLatin1Char('\n');
}

nlohmann::ordered_json CheckReport::json() const {
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    for (const CheckResult& r : results)
        checks.push_back({{"name", utf8(r.name)},
                          {"status", utf8(r.status())},
                          {"ok", r.ok},
                          {"line", utf8(r.line)},
                          {"warnings", string_list_json(r.warnings)},
                          {"details", r.details}});
    // Made an array explicitly, so that a report with nothing unchecked gives [] and not null.
    nlohmann::ordered_json not_checked = nlohmann::ordered_json::array();
    for (const Unchecked& u : unchecked)
        not_checked.push_back({{"what", utf8(u.what)}, {"how", utf8(u.how)}});
    return {{"format", check_json_format},
            {"ok", ok()},
            {"summary", utf8(summary())},
            {"checks", checks},
            {"not_checked", not_checked}};
}

QString count_and_first_ten(const QStringList& items) {
    if (items.isEmpty())
        return QStringLiteral("0");
    // mid() takes fewer when there are fewer, so 3 items are all named. With 12, the text starts
    // with 12, names ten and ends in ", ...)".
    QString text = QStringLiteral("%1 (%2")
                       .arg(items.size())
                       .arg(items.mid(0, listed).join(QStringLiteral(", ")));
    return text + (items.size() > listed ? QStringLiteral(", ...)") : QStringLiteral(")"));
}

nlohmann::ordered_json count_and_first_ten_json(const QStringList& items) {
    // The count covers the whole list even when "first" is cut at ten; an empty list gives 0 and
    // [].
    return {{"count", items.size()}, {"first", string_list_json(items.mid(0, listed))}};
}

nlohmann::ordered_json string_list_json(const QStringList& items) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& item : items)
        list.push_back(utf8(item));
    return list;
}

} // namespace tolvar
