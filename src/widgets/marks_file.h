#pragma once
// The marks file drawings.json: product id, then checkpoint number, then the points placed
// for that checkpoint ("x", "y" in the marked image's local frame). A point this station
// placed also says where: the frame's size, the picture's size and the EXIF orientation it
// was shown in ("frame": "819.2x600", "picture": "6000x4000", "orientation": 6), members
// that readers of the plain form pass over. The file is read whole and written whole,
// atomically. A file that cannot be read as such an object is never written over, nor is a
// read-only one; members this station does not understand are written back as they were.
// Any thread, one operation at a time per file.
#include "shell/line_ends.h"
#include "widgets/marks_json.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tolvar {

// A larger file is not read: it would hold several million points.
inline constexpr qint64 marks_max_bytes = qint64(32) << 20;

// Where a point was placed: the marked image's frame, and the picture in it as it was
// shown (its pixels as stored, turned by an EXIF orientation; 1 shows them as they are).
struct Placement {
    QSizeF frame;
    QSize picture;
    int orientation = 1;
    bool operator==(const Placement&) const = default;
};

struct MarkPoint {
    MarkPoint() = default;
    MarkPoint(double x_, double y_, std::optional<Placement> placed_ = std::nullopt)
        : x(x_)
        , y(y_)
        , placed(placed_) {}
    double x = 0;
    double y = 0;
    std::optional<Placement> placed; // none: placed before placements were kept
    bool operator==(const MarkPoint&) const = default;
};

// One checkpoint's points as the file holds them, ready to draw.
struct CheckpointPoints {
    QString number; // the member's key, as written
    int value = 0;  // its value as a number
    QList<MarkPoint> points;
};

// The marks of one product. Members that cannot be drawn (a key that is not a number, a
// point without numbers "x" and "y", ...) are left out and described in `skipped`; a point
// whose placement cannot be read is drawn where it stands and described in `odd_placements`.
struct ProductMarks {
    QList<CheckpointPoints> checkpoints;
    QStringList skipped;
    QStringList odd_placements;
    bool has_checkpoint(const QString& number) const;
    bool unplaced() const; // some point has no placement
};

// Why the file was left alone: it could not be read as marks, or not be written.
struct MarksFailure {
    enum class Kind { unreadable, unwritable };
    Kind kind = Kind::unreadable;
    QString path;
    QString reason;
};

// The change to the file that a failure stopped.
enum class MarksChange { save, remove, place };

// What the file looked like: a change of any of these is a change of the file.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modified_ms = -1;
    qint64 changed_ms = -1;
    bool operator==(const FileStamp&) const = default;
    static FileStamp of(const QString& path);
};

// The file as read whole; an object of products (empty when there is no file).
struct MarksRead {
    FileStamp stamp; // taken before the read: a change while reading shows at the next look
    bool exists = false;
    nlohmann::ordered_json marks = nlohmann::ordered_json::object();
    std::optional<MarksFailure> failure;
    QStringList duplicates;
};

// The marks of `product` in the file's value (an object); none when it has none.
std::optional<ProductMarks> product_marks(const nlohmann::ordered_json& marks,
                                          const std::string& product);
// The marks of the product whose member is `checkpoints`.
ProductMarks member_marks(const nlohmann::ordered_json& checkpoints, std::string_view product);
// "819.2x600", as the file holds a size.
QString size_text(QSizeF size);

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
        bool replaced = false; // a save that replaced the checkpoint's earlier points
        bool written = false;  // the file was written
    };

    MarksRead read() const;
    // Writes `marks` whole in place of the file, unless the file is read-only.
    std::optional<MarksFailure> write(const nlohmann::ordered_json& marks) const;

    // The changes, on a value read from this file (`read.failure` unset), written at once.
    // A save sets the checkpoint `number` of `product` to `points`: a new product or
    // checkpoint is added at the end of its object, one saved again keeps its place. A
    // missing file is created (its folder must exist). A removal deletes the checkpoint
    // `number` (as typed) of `product`, and the product once it has no checkpoint left.
    // Placing gives each point of `product` that has no placement `placement`; `done` even
    // when there was none.
    Outcome save(MarksRead& read, const QString& product, const QString& number,
                 const QList<MarkPoint>& points) const;
    Outcome remove(MarksRead& read, const QString& product, const QString& number) const;
    Outcome place(MarksRead& read, const QString& product, const Placement& placement) const;

    // The same, each on the file as it is now.
    Outcome save(const QString& product, const QString& number,
                 const QList<MarkPoint>& points) const;
    Outcome remove(const QString& product, const QString& number) const;

    // Whether the file holds marks for `product`; `failure` when it cannot be read.
    struct Presence {
        bool present = false;
        std::optional<MarksFailure> failure;
    };
    Presence has_product(const QString& product) const;

    // The product's marks in file order.
    struct Drawing : ProductMarks {
        std::optional<MarksFailure> failure;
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
    MarksFailure unreadable(const QString& reason) const;
    Outcome written(MarksRead& read, Outcome outcome) const;

    QString path_;
    LineEnds ends_;
};

} // namespace tolvar
