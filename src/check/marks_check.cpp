// drawings.json as the marked image reads it: every product's checkpoints numbered 1 to 20,
// every point with numbers "x" and "y", and every key one that the station looks up.
#include "check/json_words.h"
#include "check/station_check.h"
#include "plc/status_snapshot.h"
#include "widgets/marks_file.h"

#include <QFile>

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

} // namespace

CheckResult check_marks(const QString& marks_file) {
    CheckResult r(QStringLiteral("drawings.json"));
    r.details["file"] = utf8(marks_file);
    const MarksFile file(marks_file);
    const MarksFile::Contents contents = file.contents();
    if (contents.failure) {
        r.fail(QStringLiteral("%1 cannot be read: %2; the station refuses to save marks until it "
                              "can")
                   .arg(marks_file, refusal_in_words(marks_file, contents.failure->reason)));
        return r;
    }
    if (!contents.exists) {
        r.line = QStringLiteral("%1 does not exist yet (no marks)").arg(marks_file);
        return r;
    }
    QStringList faults;
    int checkpoints = 0;
    int points = 0;
    for (const QString& product : contents.products) {
        if (const QString fault = product_key_fault(product); !fault.isEmpty())
            r.warnings << fault;
        const MarksFile::Drawing drawing = file.drawing(product);
        for (const QString& skipped : drawing.skipped)
            faults << QStringLiteral("product \"%1\": %2").arg(product, skipped);
        for (const CheckpointPoints& checkpoint : drawing.checkpoints) {
            ++checkpoints;
            points += int(checkpoint.points.size());
            if (checkpoint.value < 1 || checkpoint.value > StatusSnapshot::checkpoints)
                faults << QStringLiteral("product \"%1\": checkpoint \"%2\" is not 1 to %3: its "
                                         "marks never turn green")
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
