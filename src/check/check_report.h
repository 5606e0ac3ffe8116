#pragma once
// What the commissioning check found: one result per check, as lines for a person or as
// one JSON document for a script.
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tolvar {

struct CheckResult {
    explicit CheckResult(QString check_name)
        : name(std::move(check_name)) {}

    QString name; // "layout", "config.ini", "workbook", "plc.ini", "plc", "drawings.json"
    bool ok = true;
    QString line; // what was found, in one line
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
};

struct CheckReport {
    std::vector<CheckResult> results;

    bool ok() const;
    // One line per check ("OK    name: line" or "FAIL  name: line"), then the summary.
    QString text() const;
    QString summary() const;
    // {"ok": ..., "summary": ..., "checks": [{"name", "ok", "line", "details"}, ...]}
    nlohmann::ordered_json json() const;
};

// How many items there are and the first ten of them: "3 (512, 513, 600)", "0".
QString count_and_first_ten(const QStringList& items);
// {"count": n, "first": [up to ten items]}
nlohmann::ordered_json count_and_first_ten_json(const QStringList& items);

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace tolvar
