/*
 * Converts a PlantRun to ordered JSON and back. plant_run_json writes absent optionals as null and
 * times as UTC text; plant_run_of_json reads the same keys, so a key renamed in one has to be
 * renamed in the other. For the optional fields a missing key or a null means absent, while a
 * missing or mistyped required field rejects the whole document.
 */
#include "plant/plant_run.h"

#include <algorithm>

namespace tolvar {
namespace {

using json = nlohmann::ordered_json;

template <typename T> json or_null(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

// A missing key and an explicit null both read as absent. A value of another type still throws
// from get, and plant_run_of_json catches that.
template <typename T> std::optional<T> optional_at(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return it->get<T>();
}

// A time with an offset is brought to UTC: 08:15:02.125+02:00 becomes 06:15:02.125Z. Unreadable
// text gives an invalid QDateTime, which the caller has to test for.
QDateTime time_of(const std::string& text) {
    QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : QDateTime();
}

} // namespace

// The four-iterator std::equal compares lengths too, so {1, 2} and {1, 2, 3} differ. A field added
// to PlantRun has to be added here by hand, or runs that differ only in it compare equal.
bool PlantRun::operator==(const PlantRun& o) const {
    // Not defaulted: Qt 6.4 compares two empty lists by passing memcmp a null pointer.
    return station == o.station && run_id == o.run_id && program == o.program &&
           product_name == o.product_name && line == o.line && started == o.started &&
           ended == o.ended && duration_s == o.duration_s && result == o.result &&
           expected_checkpoints == o.expected_checkpoints && ok_bit == o.ok_bit &&
           ng_bit == o.ng_bit &&
           std::equal(passed_checkpoints.begin(), passed_checkpoints.end(),
                      o.passed_checkpoints.begin(), o.passed_checkpoints.end());
}

std::string plant_time(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

json plant_run_json(const PlantRun& run) {
    // Made an array explicitly, so that a run with no passed checkpoints gives [] and not the null
    // of a default json.
    json passed = json::array();
    for (int c : run.passed_checkpoints)
        passed.push_back(c);
    return json{
        {"station", run.station.toStdString()},
        {"run_id", run.run_id},
        {"program", run.program},
        {"product_name", run.product_name.toStdString()},
        {"line", run.line.toStdString()},
        {"started", run.started ? json(plant_time(*run.started)) : json(nullptr)},
        {"ended", plant_time(run.ended)},
        {"duration_s", or_null(run.duration_s)},
        {"result", run.result.toStdString()},
        {"expected_checkpoints", or_null(run.expected_checkpoints)},
        {"passed_checkpoints", passed},
        {"ok", or_null(run.ok_bit)},
        {"ng", or_null(run.ng_bit)},
    };
}

std::optional<PlantRun> plant_run_of_json(const json& j) {
    try {
        PlantRun run;
        run.station = QString::fromStdString(j.at("station").get<std::string>());
        run.run_id = j.at("run_id").get<qint64>();
        run.program = j.at("program").get<int>();
        run.product_name = QString::fromStdString(j.at("product_name").get<std::string>());
        run.line = QString::fromStdString(j.at("line").get<std::string>());
        if (auto started = optional_at<std::string>(j, "started"))
            run.started = time_of(*started);
        run.ended = time_of(j.at("ended").get<std::string>());
        run.duration_s = optional_at<double>(j, "duration_s");
        run.result = QString::fromStdString(j.at("result").get<std::string>());
        run.expected_checkpoints = optional_at<int>(j, "expected_checkpoints");
        for (const json& c : j.at("passed_checkpoints"))
            run.passed_checkpoints << c.get<int>();
        run.ok_bit = optional_at<int>(j, "ok");
        run.ng_bit = optional_at<int>(j, "ng");
        // An unreadable start time leaves `started` set but invalid, unlike an absent one, which
        // is allowed; this test tells the two apart.
        if (!run.ended.isValid() || (run.started && !run.started->isValid()))
            return std::nullopt;
        return run;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

} // namespace tolvar
