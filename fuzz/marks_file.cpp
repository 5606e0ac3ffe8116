// The marks file drawings.json (the input as the file's bytes), through MarksFile as the
// operator screen uses it: the drawing of a product, a save of a new checkpoint, its removal.
// The product is the file's first member (or "P100"); CR LF line ends for an input of odd
// length, LF otherwise.
// Oracle: a file the station cannot read as marks of the product is never written; otherwise
// the file written reads back as what was read with only the new checkpoint added, at the end
// of its product, whose drawing shows exactly the points saved; the removal gives back what
// was read.
#include "widgets/marks_file.h"
#include "fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>
#include <iterator>
#include <limits>

namespace {

using namespace tolvar;
using fuzz::require;
using Json = nlohmann::ordered_json;
using Status = MarksFile::Status;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Json parsed(const QByteArray& bytes) {
    return bytes.trimmed().isEmpty() ? Json::object()
                                     : Json::parse(bytes.constBegin(), bytes.constEnd());
}

const QList<MarkPoint> points{
    {0.1, -0.0}, {1e-320, std::numeric_limits<double>::max()}, {-12345.678, 3}};

bool shows_points(const MarksFile::Drawing& drawing, const QString& number) {
    for (const CheckpointPoints& checkpoint : drawing.checkpoints)
        if (checkpoint.number == number)
            return checkpoint.points == points;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("drawings.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(bytes) == bytes.size(),
                "the harness writes its file");
    }
    const MarksFile marks(path, size % 2 ? LineEnds::crlf : LineEnds::lf);
    const bool readable = !marks.drawing(QStringLiteral("P100")).failure;
    const Json before = readable ? parsed(bytes) : Json::object();
    const std::string product = before.empty() ? "P100" : before.begin().key();
    const QString id = QString::fromStdString(product);
    if (!readable || (before.contains(product) && !before[product].is_object())) {
        require(marks.save(id, QStringLiteral("1"), points).status == Status::refused &&
                    contents(path) == bytes,
                "a file that holds no marks of the product is left as it was");
        return 0;
    }
    Json unchanged = before;
    if (!unchanged.contains(product))
        unchanged[product] = Json::object();
    std::string number = "1";
    while (unchanged[product].contains(number))
        number += "0";
    const QString checkpoint = QString::fromStdString(number);

    require(marks.save(id, checkpoint, points).status == Status::done, "the save is done");
    Json after = parsed(contents(path));
    require(after.contains(product) && after[product].is_object() && !after[product].empty() &&
                std::prev(after[product].end()).key() == number,
            "the new checkpoint comes last in its product");
    after[product].erase(number);
    require(after == unchanged, "all else reads as it was read");
    require(shows_points(marks.drawing(id), checkpoint), "the drawing shows the points saved");

    require(marks.remove(id, checkpoint).status == Status::done, "the removal is done");
    if (unchanged[product].empty())
        unchanged.erase(product);
    require(parsed(contents(path)) == unchanged, "the removal gives back what was read");
    return 0;
}
