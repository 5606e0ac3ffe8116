#pragma once
// One run as the plant receives it: a row of the plant database's `runs` table, and the
// message on PREFIX/STATION/runs. Its JSON form (docs/plant.md) is also how the outbox
// keeps a run until the plant database has it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tolvar {

struct PlantRun {
    QString station;
    qint64 run_id = 0; // the station's sequence: (station, run_id) is unique in the plant
    int program = 0;
    QString product_name;
    QString line;
    std::optional<QDateTime> started; // UTC; unknown for a run already under way when seen
    QDateTime ended;                  // UTC
    std::optional<double> duration_s;
    QString result; // "OK", "NG", "interrupted", ...
    std::optional<int> expected_checkpoints;
    QList<int> passed_checkpoints; // from 1, ascending
    std::optional<int> ok_bit;
    std::optional<int> ng_bit;

    bool operator==(const PlantRun& o) const;
};

// UTC with milliseconds: "2024-05-02T06:15:02.125Z".
std::string plant_time(const QDateTime& time);

nlohmann::ordered_json plant_run_json(const PlantRun& run);
// nullopt for a document that is not a run of this form.
std::optional<PlantRun> plant_run_of_json(const nlohmann::ordered_json& json);

} // namespace tolvar
