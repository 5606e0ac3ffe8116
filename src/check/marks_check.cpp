// drawings.json as the marked image reads it: every product's checkpoints numbered 1 to 20,
// every point with numbers "x" and "y"; and where the marks were placed. Marks placed at
// another size are carried over to the station's by their place on the picture; marks on a
// picture whose size changed since, and marks placed before pictures were shown upright on
// one whose EXIF orientation is not 1, may have left their feature: they are faults.
#include "catalogue/program_text.h"
#include "check/station_check.h"
#include "plc/status_snapshot.h"
#include "widgets/marks_file.h"
#include "widgets/picture_frame.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QMap>
#include <algorithm>

namespace tolvar {
namespace {

// The setup picture of a product as the station would show it.
struct PictureNow {
    QSize stored;
    int orientation = 1;
};

std::optional<PictureNow> picture_of(const StationSettings& settings, const QString& product) {
    if (!settings.img_directory)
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
    bool picture_changed = false;
    bool stored_view = false; // placed on the pixels as stored, now shown turned
    QString placed_picture;
};

Placements placements_of(const ProductMarks& marks, const std::optional<PictureNow>& now) {
    Placements found;
    for (const CheckpointPoints& checkpoint : marks.checkpoints)
        for (const MarkPoint& p : checkpoint.points) {
            const bool turned_now = now && now->orientation != 1;
            if (!p.placed) {
                found.unplaced = true;
                found.stored_view = found.stored_view || turned_now;
                continue;
            }
            ++found.frames[size_text(p.placed->frame)];
            if (now && p.placed->picture != now->stored) {
                found.picture_changed = true;
                found.placed_picture = size_text(QSizeF(p.placed->picture));
            }
            found.stored_view = found.stored_view || (turned_now && p.placed->orientation == 1);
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

} // namespace

CheckResult check_marks(const QString& marks_file, const StationSettings& settings) {
    CheckResult r(QStringLiteral("drawings.json"));
    r.details["file"] = utf8(marks_file);
    const MarksFile file(marks_file);
    const MarksRead read = file.read();
    if (read.failure) {
        r.ok = false;
        r.line = QStringLiteral("%1 cannot be read: %2").arg(marks_file, read.failure->reason);
        return r;
    }
    if (!read.exists) {
        r.line = QStringLiteral("%1 does not exist yet (no marks)").arg(marks_file);
        return r;
    }
    QStringList faults;
    QStringList unplaced;
    QMap<QString, QMap<QString, int>> frames;
    int checkpoints = 0;
    int points = 0;
    QStringList products;
    for (const auto& [key, value] : read.marks.items()) {
        const QString product = QString::fromStdString(key);
        products << product;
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
                faults << QStringLiteral("product \"%1\": checkpoint \"%2\" is not 1 to %3")
                              .arg(product, checkpoint.number)
                              .arg(StatusSnapshot::checkpoints);
        }
        const auto picture = picture_of(settings, product);
        const Placements placed = placements_of(marks, picture);
        if (!placed.frames.isEmpty())
            frames.insert(product, placed.frames);
        if (placed.unplaced)
            unplaced << product;
        if (placed.picture_changed)
            faults << QStringLiteral("product \"%1\": marks placed on a picture of %2, which is "
                                     "%3 now")
                          .arg(product, placed.placed_picture, size_text(QSizeF(picture->stored)));
        if (placed.stored_view)
            faults << QStringLiteral("product \"%1\": marks placed before pictures were shown "
                                     "upright, on a picture whose EXIF orientation is %2")
                          .arg(product)
                          .arg(picture->orientation);
    }
    const FrameSizes sizes = frame_sizes(frames);
    r.ok = faults.isEmpty();
    r.details["products"] = products.size();
    r.details["checkpoints"] = checkpoints;
    r.details["points"] = points;
    r.details["faults"] = count_and_first_ten_json(faults);
    r.details["placed_at"] = utf8(sizes.usual);
    r.details["placed_at_another_size"] = count_and_first_ten_json(sizes.elsewhere);
    r.details["no_size_yet"] = count_and_first_ten_json(unplaced);
    QString placement;
    if (!sizes.usual.isEmpty())
        placement += QStringLiteral("; placed at %1, at another size %2")
                         .arg(sizes.usual, count_and_first_ten(sizes.elsewhere));
    if (!unplaced.isEmpty())
        placement += QStringLiteral("; no size yet (taken as placed at the size first shown) %1")
                         .arg(count_and_first_ten(unplaced));
    r.line = QStringLiteral("%1: %2 products, %3 checkpoints, %4 points%5; faults %6")
                 .arg(marks_file)
                 .arg(products.size())
                 .arg(checkpoints)
                 .arg(points)
                 .arg(placement, count_and_first_ten(faults));
    return r;
}

} // namespace tolvar
