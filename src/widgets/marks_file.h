#pragma once
// The marks file drawings.json: product id, then checkpoint number, then the points placed
// for that checkpoint ("x", "y" in the marked image's local frame). It is read whole before
// every use and written whole, atomically, after every change; nothing of it is kept
// between operations. A file that cannot be read as such an object is never written over,
// and members this station does not understand are written back as they were. UI thread.
#include "shell/line_ends.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace tolvar {

struct MarkPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MarkPoint&) const = default;
};

// One checkpoint's points as the file holds them, ready to draw.
struct CheckpointPoints {
    QString number; // the member's key, as written
    int value = 0;  // its value as a number
    QList<MarkPoint> points;
};

// Why the file was left alone: it could not be read as marks, or not be written.
struct MarksFailure {
    enum class Kind { unreadable, unwritable };
    Kind kind = Kind::unreadable;
    QString path;
    QString reason;
};

// The change to the file that a failure stopped.
enum class MarksChange { save, remove };

// The file's text: 4 spaces a level, ASCII only (\u escapes), no line end after the last
// brace.
QByteArray serialize_marks(const nlohmann::ordered_json& marks, LineEnds ends);

class MarksFile {
public:
    explicit MarksFile(QString path, LineEnds ends = platform_line_ends())
        : path_(std::move(path))
        , ends_(ends) {}

    QString path() const { return path_; }

    // What a change did. `failure` is set for `refused`.
    enum class Status { done, no_file, no_product, no_checkpoint, refused };
    struct Outcome {
        Status status = Status::done;
        std::optional<MarksFailure> failure;
    };

    // Sets the checkpoint `number` of `product` to `points`: a new product or checkpoint is
    // added at the end of its object, one saved again keeps its place. A missing file is
    // created (its folder must exist).
    Outcome save(const QString& product, const QString& number,
                 const QList<MarkPoint>& points) const;
    // Deletes the checkpoint `number` (as typed) of `product`, and the product once it has
    // no checkpoint left.
    Outcome remove(const QString& product, const QString& number) const;

    // Whether the file holds marks for `product`; `failure` when it cannot be read.
    struct Presence {
        bool present = false;
        std::optional<MarksFailure> failure;
    };
    Presence has_product(const QString& product) const;

    // The product's checkpoints in file order. Members that cannot be drawn (a key that is
    // not a number, a point without numbers "x" and "y", ...) are left out and described
    // in `skipped`.
    struct Drawing {
        std::optional<MarksFailure> failure;
        QList<CheckpointPoints> checkpoints;
        QStringList skipped;
    };
    Drawing drawing(const QString& product) const;

    // The products the file holds marks for, in file order; `failure` when it cannot be
    // read. A missing file holds none.
    struct Contents {
        bool exists = false;
        std::optional<MarksFailure> failure;
        QStringList products;
    };
    Contents contents() const;

private:
    struct Loaded {
        bool exists = false;
        nlohmann::ordered_json marks = nlohmann::ordered_json::object();
        std::optional<MarksFailure> failure;
    };
    Loaded load() const;
    std::optional<MarksFailure> write(const nlohmann::ordered_json& marks) const;
    MarksFailure unreadable(const QString& reason) const;

    QString path_;
    LineEnds ends_;
};

} // namespace tolvar
