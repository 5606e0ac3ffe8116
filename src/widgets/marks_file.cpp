/*
 * Reads, checks and edits the JSON file of marks: an object of products, each an object of
 * checkpoint numbers, each a list of points. Reading keeps the whole document, so that an edit
 * changes one part and writes the rest back; drawing takes from it only what can be drawn and
 * notes what it left out. The edits work on a MarksRead, refuse one that carries a failure, and
 * end in written, which saves the file and renews the stamp. The overloads without a MarksRead
 * read the file afresh first.
 */
#include "widgets/marks_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>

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
    // " +7 " gives 7, while "7a", an empty key and 2147483648, which is beyond int, give none.
    const int value = key.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The shortest text that reads back as the same number: 819.2, 600.
QString number_text(double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room. No terminating zero is written; the length comes from the end pointer.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

constexpr const char* frame_key = "frame";
constexpr const char* picture_key = "picture";
constexpr const char* orientation_key = "orientation";

// A side of a size as the file writes it.
std::optional<double> side_of(const char* from, const char* to) {
    double value = 0;
    // from_chars ignores the locale and stops at the first character it cannot use, so the end is
    // compared to refuse "600px". It also reads "inf" and "nan", which the finite check refuses.
    const auto [end, error] = std::from_chars(from, to, value);
    if (error != std::errc() || end != to || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// "819.2x600": both sides finite and above 0; an empty size when it is not that.
QSizeF size_of(const Json& value) {
    if (!value.is_string())
        return {};
    const std::string& text = value.get_ref<const std::string&>();
    // Split at the first x: in "800x600x2" the second side would be "600x2", which side_of refuses
    // because it is not used up.
    const std::size_t x = text.find('x');
    if (x == std::string::npos)
        return {};
    const char* begin = text.data();
    const auto w = side_of(begin, begin + x);
    const auto h = side_of(begin + x + 1, begin + text.size());
    return w && h ? QSizeF(*w, *h) : QSizeF();
}

bool whole_size(QSizeF size) {
    // The bound keeps both sides well inside int, so that toSize in placement_of cannot overflow.
    constexpr double largest = 1e9;
    return !size.isEmpty() && size.width() == std::floor(size.width()) &&
           size.height() == std::floor(size.height()) && size.width() < largest &&
           size.height() < largest;
}

bool has_placement_member(const Json& point) {
    // One of the three members is enough: a point with an incomplete placement counts as odd when
    // read, and place leaves it as it is.
    return point.contains(frame_key) || point.contains(picture_key) ||
           point.contains(orientation_key);
}

// The placement of a point object; `odd` when it has one that cannot be read.
std::optional<Placement> placement_of(const Json& point, bool& odd) {
    odd = false;
    if (!has_placement_member(point))
        return std::nullopt;
    // Each member is looked up before it is indexed, because indexing a const object with a
    // missing key is undefined. The frame may have fractions, such as 819.2x600; the picture must
    // be in whole pixels.
    const QSizeF frame = point.contains(frame_key) ? size_of(point[frame_key]) : QSizeF();
    const QSizeF picture = point.contains(picture_key) ? size_of(point[picture_key]) : QSizeF();
    const Json* orientation = point.contains(orientation_key) ? &point[orientation_key] : nullptr;
    // The order matters: the pointer is tested first, then the type, and only then is the number
    // fetched. An orientation written as 1.0 is not an integer and makes the placement odd.
    if (frame.isEmpty() || !whole_size(picture) || !orientation ||
        !orientation->is_number_integer() || orientation->get<long long>() < 1 ||
        orientation->get<long long>() > 8) {
        odd = true;
        return std::nullopt;
    }
    return Placement{frame, picture.toSize(), int(orientation->get<long long>())};
}

Json point_json(const MarkPoint& p) {
    Json point{{"x", p.x}, {"y", p.y}};
    if (p.placed) {
        point[frame_key] = size_text(p.placed->frame).toStdString();
        point[picture_key] = size_text(QSizeF(p.placed->picture)).toStdString();
        point[orientation_key] = p.placed->orientation;
    }
    return point;
}

Json point_list(const QList<MarkPoint>& points) {
    // Made an array explicitly, so that a checkpoint without points is written as [] and not as
    // null.
    Json list = Json::array();
    for (const MarkPoint& p : points)
        list.push_back(point_json(p));
    return list;
}

bool drawable(const Json& p) {
    // The object test goes first, since indexing another kind of value by a key throws.
    return p.is_object() && p.contains("x") && p.contains("y") && p["x"].is_number() &&
           p["y"].is_number();
}

// The points of one checkpoint member; a point that is not an object with numbers "x" and
// "y" is left out and described in `skipped`.
QList<MarkPoint> drawable_points(const QString& number, const Json& list, ProductMarks& marks) {
    QList<MarkPoint> points;
    if (!list.is_array()) {
        marks.skipped << QStringLiteral("checkpoint \"%1\" (not a list of points)").arg(number);
        return points;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        if (!drawable(p)) {
            marks.skipped << QStringLiteral("checkpoint \"%1\" point %2 (no numbers \"x\" and "
                                            "\"y\")")
                                 .arg(number)
                                 .arg(i + 1);
            continue;
        }
        // An unreadable placement does not cost the point: it is still drawn, as one without a
        // placement, and is listed among the odd ones, counted from 1.
        bool odd = false;
        auto placed = placement_of(p, odd);
        if (odd)
            marks.odd_placements
                << QStringLiteral("checkpoint \"%1\" point %2").arg(number).arg(i + 1);
        points.append({p["x"].get<double>(), p["y"].get<double>(), placed});
    }
    return points;
}

bool blank(const QByteArray& bytes) {
    return bytes.trimmed().isEmpty();
}

bool read_only(const QFileInfo& info) {
    // A user that may write anything (root) is still held back by a file that nobody may
    // write: it was made read-only on purpose.
    constexpr auto writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & writable);
}

} // namespace

bool ProductMarks::has_checkpoint(const QString& number) const {
    return std::any_of(checkpoints.begin(), checkpoints.end(),
                       [&](const CheckpointPoints& c) { return c.number == number; });
}

bool ProductMarks::unplaced() const {
    for (const CheckpointPoints& checkpoint : checkpoints)
        for (const MarkPoint& p : checkpoint.points)
            if (!p.placed)
                return true;
    return false;
}

QString size_text(QSizeF size) {
    return number_text(size.width()) + 'x' + number_text(size.height());
}

FileStamp FileStamp::of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // The metadata time can reveal a change that left both the size and the modification time as
    // they were.
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

std::optional<ProductMarks> product_marks(const Json& marks, const std::string& product) {
    const auto found = marks.find(product);
    // No value means that the product is absent; a product that is present but has nothing to draw
    // gives an empty ProductMarks instead.
    if (found == marks.end())
        return std::nullopt;
    return member_marks(*found, product);
}

ProductMarks member_marks(const Json& checkpoints, std::string_view product) {
    ProductMarks drawing;
    if (!checkpoints.is_object()) {
        drawing.skipped << QStringLiteral("product \"%1\" (not an object)")
                               .arg(QString::fromUtf8(product.data(), qsizetype(product.size())));
        return drawing;
    }
    drawing.checkpoints.reserve(qsizetype(checkpoints.size()));
    // Members come in file order. Keys are not merged by value: "7" and "+7" make two entries,
    // both with the value 7. A numeric key whose list is unusable still gets an entry, without
    // points.
    for (const auto& [key, list] : checkpoints.items()) {
        const QString number = text_of(key);
        const auto value = checkpoint_value(number);
        if (!value) {
            drawing.skipped << QStringLiteral("checkpoint \"%1\" (not a number)").arg(number);
            continue;
        }
        drawing.checkpoints.append({number, *value, drawable_points(number, list, drawing)});
    }
    return drawing;
}

MarksFailure MarksFile::unreadable(const QString& reason) const {
    return {MarksFailure::Kind::unreadable, path_, reason};
}

MarksRead MarksFile::read() const {
    MarksRead read;
    // Stamped before the contents are read: if the file changes meanwhile, the stamp is the older
    // one and a later comparison shows a difference. Taken afterwards, it could vouch for contents
    // that were not read.
    read.stamp = FileStamp::of(path_);
    const QFileInfo info(path_);
    // A missing file is not a failure, so a first save can create it.
    if (!info.exists())
        return read;
    read.exists = true;
    if (info.isDir()) {
        read.failure = unreadable(QStringLiteral("it is a folder"));
        return read;
    }
    const auto too_large = [&](qint64 size) {
        read.failure = unreadable(QStringLiteral("it is larger than %1 MiB: %2 bytes")
                                      .arg(marks_max_bytes >> 20)
                                      .arg(size));
    };
    // Refused by its size before anything is loaded; the check after reading catches a file that
    // grew in between.
    if (info.size() > marks_max_bytes) {
        too_large(info.size());
        return read;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        read.failure = unreadable(file.errorString());
        return read;
    }
    // At most one byte beyond the limit: a file that grows while it is read stays bounded.
    const QByteArray bytes = file.read(marks_max_bytes + 1);
    if (file.error() != QFileDevice::NoError) {
        read.failure = unreadable(file.errorString());
        return read;
    }
    if (bytes.size() > marks_max_bytes) {
        too_large(file.size());
        return read;
    }
    // An empty file holds no marks and nothing that a save could lose.
    if (blank(bytes))
        return read;
    MarksParse parse = parse_marks(bytes);
    // Passed on before the outcome is looked at, so the caller gets the duplicates even when the
    // marks are refused.
    read.duplicates = std::move(parse.duplicates);
    if (!parse.marks)
        read.failure = unreadable(parse.failure);
    else if (!parse.marks->is_object())
        read.failure = unreadable(QStringLiteral("its top level is not an object"));
    else
        read.marks = std::move(*parse.marks);
    return read;
}

std::optional<MarksFailure> MarksFile::write(const Json& marks) const {
    const auto unwritable = [&](const QString& reason) {
        return MarksFailure{MarksFailure::Kind::unwritable, path_, reason};
    };
    const QFileInfo info(path_);
    // Checked by hand because a save replaces the file through a rename, which can succeed
    // whatever the old file's own permissions say.
    if (info.exists() && !info.isDir() && read_only(info))
        return unwritable(QStringLiteral("it is read-only"));
    QByteArray text;
    // Serializing throws on text that is not valid UTF-8. It is done before the file is opened, so
    // such a failure leaves the disk untouched.
    try {
        text = serialize_marks(marks, ends_);
    } catch (const Json::exception& e) {
        return unwritable(QString::fromUtf8(e.what()));
    }
    QSaveFile file(path_);
    // The text goes to a temporary file that takes the old one's place only in commit. When an
    // earlier step fails, the temporary is discarded and the old marks stay whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return unwritable(file.errorString());
    return std::nullopt;
}

MarksFile::Outcome MarksFile::written(MarksRead& read, Outcome outcome) const {
    // The edit is already in read.marks at this point; existence and stamp are renewed only once
    // it has reached the disk, so that they describe the file just written.
    if (auto failure = write(read.marks))
        return {Status::refused, failure};
    read.exists = true;
    read.stamp = FileStamp::of(path_);
    outcome.written = true;
    return outcome;
}

MarksFile::Outcome MarksFile::save(MarksRead& read, const QString& product, const QString& number,
                                   const QList<MarkPoint>& points) const {
    // Saving over a file that could not be read would replace all its contents with this one
    // checkpoint.
    if (read.failure)
        return {Status::refused, read.failure};
    Json& marks = read.marks;
    const std::string id = key_of(product);
    if (!marks.contains(id))
        marks[id] = Json::object();
    else if (!marks[id].is_object())
        return {Status::refused,
                unreadable(QStringLiteral("the member \"%1\" is not an object").arg(product))};
    Json& checkpoints = marks[id];
    // Asked before the assignment below, which creates the member when it is missing. A replaced
    // checkpoint keeps its place in the file; a new one goes to the end of its product.
    const bool replaced = checkpoints.contains(key_of(number));
    checkpoints[key_of(number)] = point_list(points);
    return written(read, {Status::done, std::nullopt, replaced});
}

MarksFile::Outcome MarksFile::remove(MarksRead& read, const QString& product,
                                     const QString& number) const {
    if (read.failure)
        return {Status::refused, read.failure};
    if (!read.exists)
        return {Status::no_file, std::nullopt};
    Json& marks = read.marks;
    const std::string id = key_of(product);
    if (!marks.contains(id))
        return {Status::no_product, std::nullopt};
    Json& checkpoints = marks[id];
    if (!checkpoints.is_object())
        return {Status::refused,
                unreadable(QStringLiteral("the member \"%1\" is not an object").arg(product))};
    if (!checkpoints.contains(key_of(number)))
        return {Status::no_checkpoint, std::nullopt};
    checkpoints.erase(key_of(number));
    // A product leaves with its last checkpoint: removing "2" from {"A": {"2": []}} leaves {}. The
    // erase ends the life of what `checkpoints` refers to, so that reference must not be used
    // after it.
    if (checkpoints.empty())
        marks.erase(id);
    return written(read, {});
}

MarksFile::Outcome MarksFile::place(MarksRead& read, const QString& product,
                                    const Placement& placement) const {
    if (read.failure)
        return {Status::refused, read.failure};
    const auto found = read.marks.find(key_of(product));
    // Nothing to place, so the file is not written.
    if (found == read.marks.end() || !found->is_object())
        return {};
    bool changed = false;
    for (auto& [key, list] : found->items()) {
        // The same keys and lists that member_marks can draw from; other members stay as they are.
        if (!checkpoint_value(text_of(key)) || !list.is_array())
            continue;
        for (Json& p : list) {
            if (!drawable(p) || has_placement_member(p))
                continue;
            // The zeros only fill the point's coordinates: the three placement members alone are
            // copied, and the point keeps its own x and y.
            const Json placed = point_json({0, 0, placement});
            for (const char* member : {frame_key, picture_key, orientation_key})
                p[member] = placed[member];
            changed = true;
        }
    }
    // One write covers all the points. A second call finds them placed and writes nothing.
    return changed ? written(read, {}) : Outcome{};
}

MarksFile::Outcome MarksFile::save(const QString& product, const QString& number,
                                   const QList<MarkPoint>& points) const {
    MarksRead now = read();
    return save(now, product, number, points);
}

MarksFile::Outcome MarksFile::remove(const QString& product, const QString& number) const {
    MarksRead now = read();
    return remove(now, product, number);
}

MarksFile::Presence MarksFile::has_product(const QString& product) const {
    const MarksRead now = read();
    if (now.failure)
        return {false, now.failure};
    // Only the name is looked up, so a product whose member is not an object counts as present. A
    // missing or blank file answers false without a failure.
    return {now.marks.contains(key_of(product)), std::nullopt};
}

MarksFile::Drawing MarksFile::drawing(const QString& product) const {
    Drawing drawing;
    const MarksRead now = read();
    if (now.failure) {
        drawing.failure = now.failure;
        return drawing;
    }
    // Assigning through the base class fills the marks part alone and leaves `failure` as it is.
    // An absent product gives an empty drawing without a failure.
    if (auto marks = product_marks(now.marks, key_of(product)))
        static_cast<ProductMarks&>(drawing) = std::move(*marks);
    return drawing;
}

MarksFile::Contents MarksFile::contents() const {
    const MarksRead now = read();
    Contents contents{now.exists, now.failure, {}};
    // After a failure the list stays empty, and the failure tells that apart from a file without
    // products.
    if (!now.failure)
        for (const auto& [key, value] : now.marks.items())
            contents.products << text_of(key);
    return contents;
}

} // namespace tolvar
