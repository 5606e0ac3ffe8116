// Whole product workbooks, read as the station reads its catalogue (a file, sheet
// "プログレス"). The input is the file's bytes, or, when it starts with "@@ ", the members of
// a package: each after a line "@@ <member name>", up to the next such line. Those are
// stored uncompressed in a zip made here, so that changes reach the XML of every part.
// Oracle: the reader never throws, a failure says why, and a second read of the same file
// (its three threads racing otherwise) gives the same records or the same failure.
#include "fuzz_check.h"
#include "in_memory_zip.h"
#include "catalogue/product_catalogue.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace tolvar;
using fuzz::require;

std::vector<fuzz::ZipMember> members_of(std::string_view text) {
    std::vector<fuzz::ZipMember> members;
    constexpr std::string_view mark = "@@ ";
    while (text.starts_with(mark)) {
        const std::size_t name_end = std::min(text.find('\n'), text.size());
        const std::size_t next = text.find("\n@@ ", name_end); // name_end: an empty member
        const std::size_t body_start = std::min(name_end + 1, text.size());
        const std::size_t body_end = std::max(std::min(next, text.size()), body_start);
        const std::string_view body = text.substr(body_start, body_end - body_start);
        members.push_back({std::string(text.substr(mark.size(), name_end - mark.size())), body});
        text = next == std::string_view::npos ? std::string_view() : text.substr(next + 1);
    }
    return members;
}

bool same(const CatalogueReadResult& a, const CatalogueReadResult& b) {
    return a.error == b.error && a.records == b.records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("catalogue.xlsx"));
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the harness writes its file");
    if (input.starts_with("@@ ")) {
        const std::string zip = fuzz::InMemoryZip(members_of(input)).bytes();
        file.write(zip.data(), static_cast<qint64>(zip.size()));
    } else {
        file.write(input.data(), static_cast<qint64>(input.size()));
    }
    file.close();

    const CatalogueReadResult first = read_product_workbook(path);
    require(first.records.has_value() == first.error.isEmpty(),
            "a failure says why, only a failure");
    require(same(first, read_product_workbook(path)), "a second read gives the same result");
    return 0;
}
