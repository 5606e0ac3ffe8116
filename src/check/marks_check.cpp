// drawings.json as the marked image reads it: every product's checkpoints numbered 1 to 20,
// every point with numbers "x" and "y".
#include "check/station_check.h"
#include "plc/status_snapshot.h"
#include "widgets/marks_file.h"

namespace tolvar {

// Three outcomes end early or late: an unreadable file fails at once, a file not yet there passes,
// and otherwise every product is walked and the faults gathered before the verdict, so that one
// run reports them all.
CheckResult check_marks(const QString& marks_file) {
    CheckResult r(QStringLiteral("drawings.json"));
    r.details["file"] = utf8(marks_file);
    const MarksFile file(marks_file);
    const MarksFile::Contents contents = file.contents();
    if (contents.failure) {
        r.ok = false;
        r.line = QStringLiteral("%1 cannot be read: %2").arg(marks_file, contents.failure->reason);
        return r;
    }
    // r.ok keeps its initial true here: a station where nothing has been marked yet is in order.
    if (!contents.exists) {
        r.line = QStringLiteral("%1 does not exist yet (no marks)").arg(marks_file);
        return r;
    }
    QStringList faults;
    int checkpoints = 0;
    int points = 0;
    for (const QString& product : contents.products) {
        const MarksFile::Drawing drawing = file.drawing(product);
        // Entries the reader had to leave out come back as text in `skipped`; they count as faults
        // but not in the totals below.
        for (const QString& skipped : drawing.skipped)
            faults << QStringLiteral("product \"%1\": %2").arg(product, skipped);
        for (const CheckpointPoints& checkpoint : drawing.checkpoints) {
            ++checkpoints;
            points += int(checkpoint.points.size());
            // A checkpoint out of range is still counted with its points, so the totals tell what
            // was read, not what is valid. With 20 checkpoints, 0 and 21 are faults, 1 and 20 are
            // not.
            if (checkpoint.value < 1 || checkpoint.value > StatusSnapshot::checkpoints)
                faults << QStringLiteral("product \"%1\": checkpoint \"%2\" is not 1 to %3")
                              .arg(product, checkpoint.number)
                              .arg(StatusSnapshot::checkpoints);
        }
    }
    r.ok = faults.isEmpty();
    r.details["products"] = contents.products.size();
    r.details["checkpoints"] = checkpoints;
    r.details["points"] = points;
    r.details["faults"] = count_and_first_ten_json(faults);
    r.line = QStringLiteral("%1: %2 products, %3 checkpoints, %4 points; faults %5")
                 .arg(marks_file)
                 .arg(contents.products.size())
                 .arg(checkpoints)
                 .arg(points)
                 .arg(count_and_first_ten(faults));
    return r;
}

} // namespace tolvar
