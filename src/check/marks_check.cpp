// drawings.json as the marked image reads it: every product's checkpoints numbered 1 to 20,
// every point with numbers "x" and "y", every key one that the station looks up; and where
// the marks were placed. Marks placed at another size, or on a picture whose size changed
// since, are carried over to the station's frame by their place on the picture: they are
// named, the second with a warning (it may have left its feature when the new picture is
// not the old one scaled). Marks placed before pictures were shown upright, on one whose
// EXIF orientation is not 1, were placed on a turned view: they are faults.
#include "catalogue/program_text.h"
#include "check/json_words.h"
#include "check/station_check.h"
#include "plc/status_snapshot.h"
#include "widgets/marks_file.h"
#include "widgets/picture_frame.h"

#include <QFile>
#include <QImageReader>
#include <QMap>

namespace tolvar {
namespace {

// Why a file the marks reader refused cannot be read, in plain words where it is a syntax
// fault.
QString refusal_in_words(const QString& path, const QString& reason) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        if (QString fault = json_syntax_fault(file.readAll()); !fault.isEmpty())
            return fault;
    return reason;
}

// The marks of a program are looked up under its number as the station writes it: "3",
// never "03", "+3" or " 3"; program 0 is no program.
QString product_key_fault(const QString& product) {
    bool ok = false;
    const int number = product.toInt(&ok);
    if (ok && number != 0 && QString::number(number) == product)
        return {};
    if (ok && number != 0)
        return QStringLiteral("product \"%1\" is never looked up: the station looks up the marks "
                              "of program %2 under \"%2\"; rename the key")
            .arg(product)
            .arg(number);
    return QStringLiteral("product \"%1\" is never looked up: marks belong to program numbers")
        .arg(product);
}

// The setup picture of a product as the station would show it.
struct PictureNow {
    QSize stored;
    int orientation = 1;
};

std::optional<PictureNow> picture_of(const StationSettings& settings, const QString& product) {
    if (!settings.img_directory || !settings.unusable.isEmpty())
        return std::nullopt;
    const auto path = setup_image_path(*settings.img_directory, product);
    if (!path)
        return std::nullopt;
    QImageReader reader(*path);
    if (!reader.canRead())
        return std::nullopt;
    return PictureNow{reader.size(), exif_orientation(reader.transformation())};
}

// Where one product's marks were placed.
struct Placements {
    QMap<QString, int> frames; // size text, points
    bool unplaced = false;     // some point has no placement yet
    bool turned_since = false; // placed on the pixels as stored, shown turned now
    QString placed_picture;    // a picture size other than the picture's now
};

Placements placements_of(const ProductMarks& marks, const std::optional<PictureNow>& now) {
    Placements found;
    const bool turned_now = now && now->orientation != 1;
    for (const CheckpointPoints& checkpoint : marks.checkpoints)
        for (const MarkPoint& p : checkpoint.points) {
            if (!p.placed) {
                found.unplaced = true;
                found.turned_since = found.turned_since || turned_now;
                continue;
            }
            ++found.frames[size_text(p.placed->frame)];
            if (now && p.placed->picture != now->stored)
                found.placed_picture = size_text(QSizeF(p.placed->picture));
            found.turned_since = found.turned_since || (turned_now && p.placed->orientation == 1);
        }
    return found;
}

// The frame most of the products' marks were placed in, and the products placed otherwise.
struct FrameSizes {
    QString usual;
    QStringList elsewhere;
};

FrameSizes frame_sizes(const QMap<QString, QMap<QString, int>>& by_product) {
    QMap<QString, int> products_at;
    for (const auto& frames : by_product)
        for (auto it = frames.cbegin(); it != frames.cend(); ++it)
            ++products_at[it.key()];
    FrameSizes sizes;
    int most = 0;
    for (auto it = products_at.cbegin(); it != products_at.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            sizes.usual = it.key();
        }
    for (auto it = by_product.cbegin(); it != by_product.cend(); ++it)
        if (it.value().size() > 1 || (!it.value().isEmpty() && !it.value().contains(sizes.usual)))
            sizes.elsewhere << it.key();
    return sizes;
}

// What the placements of every product say, gathered.
struct PlacementNotes {
    QMap<QString, QMap<QString, int>> frames;
    QStringList unplaced;
    QStringList picture_changed;
};

void note_placements(const QString& product, const ProductMarks& marks,
                     const StationSettings& settings, PlacementNotes& notes, QStringList& faults) {
    const auto picture = picture_of(settings, product);
    const Placements placed = placements_of(marks, picture);
    if (!placed.frames.isEmpty())
        notes.frames.insert(product, placed.frames);
    if (placed.unplaced)
        notes.unplaced << product;
    if (!placed.placed_picture.isEmpty())
        notes.picture_changed << QStringLiteral("%1 (placed on %2, now %3)")
                                     .arg(product, placed.placed_picture,
                                          size_text(QSizeF(picture->stored)));
    if (placed.turned_since)
        faults << QStringLiteral("product \"%1\": marks placed before pictures were shown "
                                 "upright, on a picture whose EXIF orientation is %2; place them "
                                 "again")
                      .arg(product)
                      .arg(picture->orientation);
}

// The placements in the report: named in the line and the details; a warning where the
// engineer should look. Gives the part of the line that names them.
QString report_placements(const PlacementNotes& notes, CheckResult& r) {
    const FrameSizes sizes = frame_sizes(notes.frames);
    r.details["placed_at"] = utf8(sizes.usual);
    r.details["placed_at_another_size"] = count_and_first_ten_json(sizes.elsewhere);
    r.details["no_size_yet"] = count_and_first_ten_json(notes.unplaced);
    r.details["picture_changed"] = count_and_first_ten_json(notes.picture_changed);
    if (!notes.picture_changed.isEmpty())
        r.warnings << QStringLiteral("marks on a picture whose size changed since they were "
                                     "placed (they keep their place on it; check them): %1")
                          .arg(count_and_first_ten(notes.picture_changed));
    QString said;
    if (!sizes.usual.isEmpty())
        said += QStringLiteral("; placed at %1, at another size %2")
                    .arg(sizes.usual, count_and_first_ten(sizes.elsewhere));
    if (!notes.unplaced.isEmpty())
        said += QStringLiteral("; no size yet (taken as placed at the size first shown) %1")
                    .arg(count_and_first_ten(notes.unplaced));
    return said;
}

} // namespace

CheckResult check_marks(const QString& marks_file, const StationSettings& settings) {
    CheckResult r(QStringLiteral("drawings.json"));
    r.details["file"] = utf8(marks_file);
    const MarksRead read = MarksFile(marks_file).read();
    if (read.failure) {
        r.fail(QStringLiteral("%1 cannot be read: %2; the station refuses to save marks until it "
                              "can")
                   .arg(marks_file, refusal_in_words(marks_file, read.failure->reason)));
        return r;
    }
    if (!read.exists) {
        r.line = QStringLiteral("%1 does not exist yet (no marks)").arg(marks_file);
        return r;
    }
    QStringList faults;
    PlacementNotes notes;
    int products = 0;
    int checkpoints = 0;
    int points = 0;
    for (const auto& [key, value] : read.marks.items()) {
        ++products;
        const QString product = QString::fromStdString(key);
        if (const QString fault = product_key_fault(product); !fault.isEmpty())
            r.warnings << fault;
        const ProductMarks marks = member_marks(value, key);
        for (const QString& skipped : marks.skipped)
            faults << QStringLiteral("product \"%1\": %2").arg(product, skipped);
        for (const QString& odd : marks.odd_placements)
            faults << QStringLiteral("product \"%1\": %2 (its placement is not understood)")
                          .arg(product, odd);
        for (const CheckpointPoints& checkpoint : marks.checkpoints) {
            ++checkpoints;
            points += int(checkpoint.points.size());
            if (checkpoint.value < 1 || checkpoint.value > StatusSnapshot::checkpoints)
                faults << QStringLiteral("product \"%1\": checkpoint \"%2\" is not 1 to %3: its "
                                         "marks never turn green")
                              .arg(product, checkpoint.number)
                              .arg(StatusSnapshot::checkpoints);
        }
        note_placements(product, marks, settings, notes, faults);
    }
    r.ok = faults.isEmpty();
    r.details["products"] = products;
    r.details["checkpoints"] = checkpoints;
    r.details["points"] = points;
    r.details["faults"] = count_and_first_ten_json(faults);
    const QString placements = report_placements(notes, r);
    r.line = QStringLiteral("%1: %2 products, %3 checkpoints, %4 points%5; faults %6")
                 .arg(marks_file)
                 .arg(products)
                 .arg(checkpoints)
                 .arg(points)
                 .arg(placements, count_and_first_ten(faults));
    return r;
}

} // namespace tolvar
