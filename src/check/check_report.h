#pragma once
// What the commissioning check found: one result per check, as lines for a person or as
// one JSON document for a script (docs/check-json.md describes it field by field).
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tolvar {

// The version of the JSON document's layout: a script that reads it checks this first.
inline constexpr int check_json_format = 1;

struct CheckResult {
    explicit CheckResult(QString check_name)
        : name(std::move(check_name)) {}

    QString name; // "layout", "config.ini", "workbook", "pictures", "plc.ini", "plc", ...
    bool ok = true;
    QString line;         // what was found, in one line
    QStringList warnings; // what the station works with, but the engineer should see
    nlohmann::ordered_json details = nlohmann::ordered_json::object();

    // "ok", "warn" (holds, with warnings) or "fail".
    QString status() const;
    // Fails the check with `why` as its line.
    void fail(const QString& why) {
        ok = false;
        line = why;
    }
};

// Something the check cannot find out by reading, and how the engineer finds it out.
struct Unchecked {
    QString what;
    QString how;
};

struct CheckReport {
    std::vector<CheckResult> results;
    std::vector<Unchecked> unchecked;

    bool ok() const;
    // One line per check ("OK   ", "WARN ", "FAIL " before "name: line"), each warning on a
    // line of its own below its check, then what was not checked ("NOTE ") and the summary.
    QString text() const;
    // "6 of 7 checks hold; failing: plc; with warnings: workbook".
    QString summary() const;
    // {"format": 1, "ok", "summary", "checks": [...], "not_checked": [...]}
    nlohmann::ordered_json json() const;
};

// How many items there are and the first ten of them: "3 (512, 513, 600)", "0".
QString count_and_first_ten(const QStringList& items);
// {"count": n, "first": [up to ten items]}
nlohmann::ordered_json count_and_first_ten_json(const QStringList& items);
nlohmann::ordered_json string_list_json(const QStringList& items);

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace tolvar
