/*
 * Turns the marks file into a JSON tree and back. Each operation starts with load(), which gives
 * an empty object for a missing or blank file and a failure for one it cannot use. Readers copy
 * what they need out of the tree; save() and remove() alter it in memory and pass it to write().
 * Both return on a failed load before write() is reached, which keeps an unreadable file from
 * being replaced.
 */
#include "widgets/marks_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvar {
namespace {

using Json = nlohmann::ordered_json;

std::string key_of(const QString& text) {
    return text.toStdString();
}
QString text_of(const std::string& key) {
    return QString::fromStdString(key);
}

// A checkpoint key as a number: white space around it and a sign are accepted.
std::optional<int> checkpoint_value(const QString& key) {
    bool ok = false;
    // Different keys can give one value: "5" and "05" both give 5, and drawing() lists each as its
    // own checkpoint.
    const int value = key.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

Json point_list(const QList<MarkPoint>& points) {
    // An array from the start, so that a checkpoint saved without points is written as [] and not
    // as null.
    Json list = Json::array();
    for (const MarkPoint& p : points)
        list.push_back(Json{{"x", p.x}, {"y", p.y}});
    return list;
}

// The points of one checkpoint member; a point that is not an object with numbers "x" and
// "y" is left out and described in `skipped`.
QList<MarkPoint> drawable_points(const QString& number, const Json& list, QStringList& skipped) {
    QList<MarkPoint> points;
    if (!list.is_array()) {
        skipped << QStringLiteral("checkpoint \"%1\" (not a list of points)").arg(number);
        return points;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        // The members are looked for before they are read, since reading an absent key of a const
        // JSON object is undefined. Whole numbers pass too and become doubles.
        if (p.is_object() && p.contains("x") && p.contains("y") && p["x"].is_number() &&
            p["y"].is_number())
            points.append({p["x"].get<double>(), p["y"].get<double>()});
        else
            skipped << QStringLiteral("checkpoint \"%1\" point %2 (no numbers \"x\" and \"y\")")
                           .arg(number)
                           .arg(i + 1);
    }
    return points;
}

bool blank(const QByteArray& bytes) {
    return bytes.trimmed().isEmpty();
}

// Marks nest four levels (file, product, checkpoint, point). Writing a file back recurses once
// a level and indents each line by its level: 20 KB nested ten thousand deep overflow a 1 MB
// stack (a Windows main thread's), and 10 KB five thousand deep write back as 100 MB. A file
// nested deeper than this is refused as unreadable.
constexpr int max_depth = 64;
struct TooDeep {};

// The parser calls back while it reads, so the throw ends the parse before a deeper tree is built.
// TooDeep is no Json::exception, which lets load() give it a reason of its own.
Json parse_bounded(const QByteArray& bytes) {
    return Json::parse(bytes.constBegin(), bytes.constEnd(),
                       [](int depth, Json::parse_event_t, Json&) {
                           if (depth > max_depth)
                               throw TooDeep{};
                           return true;
                       });
}

} // namespace

// Throws a Json::exception when a string in the tree is not valid UTF-8; write() turns that into a
// failure.
QByteArray serialize_marks(const Json& marks, LineEnds ends) {
    // Strings never hold a raw line end (JSON escapes it), so every one is the layout's.
    return QByteArray::fromStdString(with_line_ends(marks.dump(4, ' ', true), ends));
}

MarksFailure MarksFile::unreadable(const QString& reason) const {
    return {MarksFailure::Kind::unreadable, path_, reason};
}

MarksFile::Loaded MarksFile::load() const {
    Loaded loaded;
    const QFileInfo info(path_);
    if (!info.exists())
        return loaded;
    loaded.exists = true;
    QFile file(path_);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        loaded.failure =
            unreadable(info.isDir() ? QStringLiteral("it is a folder") : file.errorString());
        return loaded;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails. Without this test a failed read that
    // came back empty would pass as a blank file, and the next save would write over the marks.
    if (file.error() != QFileDevice::NoError) {
        loaded.failure = unreadable(file.errorString());
        return loaded;
    }
    // An empty file holds no marks and nothing that a save could lose.
    if (blank(bytes))
        return loaded;
    try {
        loaded.marks = parse_bounded(bytes);
    } catch (const Json::exception& e) {
        loaded.failure = unreadable(QString::fromUtf8(e.what()));
        return loaded;
    } catch (const TooDeep&) {
        loaded.failure =
            unreadable(QStringLiteral("it nests more than %1 levels deep").arg(max_depth));
        return loaded;
    }
    // Valid JSON such as [] or 3 parses without an exception. The value stays in loaded.marks
    // beside the failure, so callers must test the failure before they use the marks.
    if (!loaded.marks.is_object())
        loaded.failure = unreadable(QStringLiteral("its top level is not an object"));
    return loaded;
}

std::optional<MarksFailure> MarksFile::write(const Json& marks) const {
    QByteArray text;
    try {
        text = serialize_marks(marks, ends_);
    } catch (const Json::exception& e) {
        return MarksFailure{MarksFailure::Kind::unwritable, path_, QString::fromUtf8(e.what())};
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(). On an early return
    // the temporary file is discarded and the old one stays as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return MarksFailure{MarksFailure::Kind::unwritable, path_, file.errorString()};
    return std::nullopt;
}

MarksFile::Outcome MarksFile::save(const QString& product, const QString& number,
                                   const QList<MarkPoint>& points) const {
    Loaded loaded = load();
    if (loaded.failure)
        return {Status::refused, loaded.failure};
    Json& marks = loaded.marks;
    const std::string id = key_of(product);
    // contains() comes first because marks[id] would insert a null member for a new product.
    if (!marks.contains(id))
        marks[id] = Json::object();
    else if (!marks[id].is_object())
        return {Status::refused,
                unreadable(QStringLiteral("the member \"%1\" is not an object").arg(product))};
    marks[id][key_of(number)] = point_list(points);
    if (auto failure = write(marks))
        return {Status::refused, failure};
    return {};
}

MarksFile::Outcome MarksFile::remove(const QString& product, const QString& number) const {
    Loaded loaded = load();
    if (loaded.failure)
        return {Status::refused, loaded.failure};
    if (!loaded.exists)
        return {Status::no_file, std::nullopt};
    Json& marks = loaded.marks;
    const std::string id = key_of(product);
    if (!marks.contains(id))
        return {Status::no_product, std::nullopt};
    Json& checkpoints = marks[id];
    if (!checkpoints.is_object())
        return {Status::refused,
                unreadable(QStringLiteral("the member \"%1\" is not an object").arg(product))};
    // Keys are compared as text: "3" does not delete "03".
    if (!checkpoints.contains(key_of(number)))
        return {Status::no_checkpoint, std::nullopt};
    checkpoints.erase(key_of(number));
    // checkpoints refers into marks, so it must not be used after this erase. Removing the last
    // product writes the file as an empty object; the file itself stays.
    if (checkpoints.empty())
        marks.erase(id);
    if (auto failure = write(marks))
        return {Status::refused, failure};
    return {};
}

// Looks at the key alone: a product whose value is not an object counts as present, though
// drawing() skips it.
MarksFile::Presence MarksFile::has_product(const QString& product) const {
    const Loaded loaded = load();
    if (loaded.failure)
        return {false, loaded.failure};
    return {loaded.marks.contains(key_of(product)), std::nullopt};
}

MarksFile::Drawing MarksFile::drawing(const QString& product) const {
    Drawing drawing;
    const Loaded loaded = load();
    if (loaded.failure) {
        drawing.failure = loaded.failure;
        return drawing;
    }
    const auto found = loaded.marks.find(key_of(product));
    if (found == loaded.marks.end())
        return drawing;
    if (!found->is_object()) {
        drawing.skipped << QStringLiteral("product \"%1\" (not an object)").arg(product);
        return drawing;
    }
    for (const auto& [key, list] : found->items()) {
        const QString number = text_of(key);
        const auto value = checkpoint_value(number);
        if (!value) {
            drawing.skipped << QStringLiteral("checkpoint \"%1\" (not a number)").arg(number);
            continue;
        }
        // A checkpoint whose value is no list, or whose points were all left out, is still added,
        // with an empty list.
        drawing.checkpoints.append(
            {number, *value, drawable_points(number, list, drawing.skipped)});
    }
    return drawing;
}

MarksFile::Contents MarksFile::contents() const {
    const Loaded loaded = load();
    Contents contents{loaded.exists, loaded.failure, {}};
    if (!loaded.failure)
        for (const auto& [key, value] : loaded.marks.items())
            contents.products << text_of(key);
    return contents;
}

} // namespace tolvar
