#pragma once
// The marks file's text as JSON: read in one pass, in time linear in its length, and written
// back the way the station has always written it. Any thread.
#include "shell/line_ends.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace tolvar {

// Marks nest four levels (file, product, checkpoint, point). Writing a file back recurses once
// a level and indents each line by its level: 20 KB nested ten thousand deep overflow a 1 MB
// stack (a Windows main thread's), and 10 KB five thousand deep write back as 100 MB. Text
// nested deeper than this is not read.
inline constexpr int marks_max_depth = 64;

struct MarksParse {
    std::optional<nlohmann::ordered_json> marks; // none when the text is not read
    QString failure;                             // why not, when not
    // Keys given twice in one object ("\"512\" / \"5\""): the last value is kept, in the
    // place of the first, as the station's reader has always kept them.
    QStringList duplicates;
};

// The text's JSON value. An allocation that fails is no failure of the text: std::bad_alloc
// goes to the caller.
MarksParse parse_marks(const QByteArray& bytes);

// The file's text: 4 spaces a level, ASCII only (\u escapes), no line end after the last
// brace.
QByteArray serialize_marks(const nlohmann::ordered_json& marks, LineEnds ends);

} // namespace tolvar
