// The setup images a lookup of the catalogue's programs opens: each read far enough to
// know that it decodes, and the files the lookup never finds for the letter case of their
// ending.
#include "catalogue/program_text.h"
#include "check/picture_file.h"
#include "check/station_check.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace tolvar {
namespace {

// `checked` counts each picture opened, faulty ones too, while `formats` counts those without a
// fault. The format counts and the number of faults therefore add up to `checked`: 12 JPEG, 3 PNG
// and 1 fault make 16.
struct PicturesSeen {
    int checked = 0;
    QMap<QString, int> formats; // "JPEG" -> 12
    QStringList faults;
    QStringList warnings;
};

void inspect_catalogue_pictures(const ProductList& records, const QString& folder,
                                PicturesSeen& seen) {
    QSet<QString> done;
    for (const ProductRecord& record : records) {
        const QString program = record.program.trimmed();
        // Several records may call one program. The trimmed name is the key, so "A1" and "A1 " are
        // one picture, opened and counted once.
        if (done.contains(program))
            continue;
        done.insert(program);
        // A program with no path to a setup image is passed over: it adds to no count and gives no
        // fault here.
        const auto path = setup_image_path(folder, program);
        if (!path)
            continue;
        const QString name = QFileInfo(*path).fileName();
        const PictureInspection picture = inspect_picture(*path);
        ++seen.checked;
        if (!picture.fault.isEmpty()) {
            seen.faults << QStringLiteral("%1: %2").arg(name, picture.fault);
            continue;
        }
        // The format is empty when Qt can read a picture whose first bytes the sniffer does not
        // know. A new key starts at 0, so the first picture of a format makes it 1.
        ++seen.formats[picture.format.isEmpty() ? QStringLiteral("other")
                                                : picture.format.toUpper()];
        for (const QString& warning : picture.warnings)
            seen.warnings << QStringLiteral("%1: %2").arg(name, warning);
    }
}

// A QMap runs in key order, so the text does not depend on the order of the records: 3 PNG and 12
// JPEG give "JPEG 12, PNG 3".
QString formats_text(const QMap<QString, int>& formats) {
    QStringList parts;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

} // namespace

CheckResult check_pictures(const StationSettings& settings, const CatalogueFound& found) {
    CheckResult r(QStringLiteral("pictures"));
    const auto& folder = settings.img_directory;
    // `folder` is an optional, so it must be tested before `*folder` is read; the rest of the
    // function relies on this return.
    if (!settings.unusable.isEmpty() || !folder || !QFileInfo(*folder).isDir()) {
        r.fail(QStringLiteral("not tried: %1")
                   .arg(settings.unusable.isEmpty()
                            ? QStringLiteral("no image folder (config.ini above)")
                            : settings.unusable));
        return r;
    }
    // Needs the folder alone, so it comes before the test for records: the names are told even
    // when the catalogue could not be used.
    const QStringList miscased = miscased_image_names(*folder);
    if (!miscased.isEmpty())
        r.warnings << QStringLiteral("not looked up for the letter case of their ending %1: a "
                                     "lookup tries %2 (on Windows, whose file names ignore case, "
                                     "they are found)")
                          .arg(count_and_first_ten(miscased),
                               setup_image_extensions().join(QStringLiteral(", ")));
    r.details["not_looked_up"] = count_and_first_ten_json(miscased);
    if (!found.records) {
        r.fail(QStringLiteral("not tried: ") + found.unusable);
        return r;
    }
    PicturesSeen seen;
    inspect_catalogue_pictures(*found.records, *folder, seen);
    // A folder of pictures that all carry the same trait is told by its first ten.
    r.warnings += seen.warnings.mid(0, 10);
    // With 13 warnings, ten are listed and one more line says "3 more warnings of this kind"; the
    // details keep the full count.
    if (seen.warnings.size() > 10)
        r.warnings
            << QStringLiteral("%1 more warnings of this kind").arg(seen.warnings.size() - 10);
    r.details["warnings"] = seen.warnings.size();
    // Warnings, the miscased names among them, do not fail the check; a single faulty picture
    // does.
    r.ok = seen.faults.isEmpty();
    r.details["checked"] = seen.checked;
    r.details["faults"] = count_and_first_ten_json(seen.faults);
    r.line = QStringLiteral("%1 pictures of catalogue programs read (%2); faults %3")
                 .arg(seen.checked)
                 .arg(formats_text(seen.formats), count_and_first_ten(seen.faults));
    return r;
}

} // namespace tolvar
