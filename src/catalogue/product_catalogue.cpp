#include "catalogue/product_catalogue.h"

#include "xlsx/reader_thread.h"
#include "xlsx/workbook_reader.h"

#include <QFile>
#include <new>
#include <utility>

namespace tolvar {
namespace {

const QString catalogue_sheet = QStringLiteral("プログレス");

// What the engineer can do about the two refusals met most when commissioning: a workbook
// saved in the old format, and the catalogue's sheet under another name.
QString advice(const QString& path, const QString& why) {
    if (why.startsWith(QLatin1String("not a zip archive"))) {
        QFile file(path);
        const bool ole = file.open(QIODevice::ReadOnly) && file.read(4) == "\xD0\xCF\x11\xE0";
        return ole ? QStringLiteral("; it is an Excel 97-2003 workbook (.xls): open it in the "
                                    "spreadsheet program and save it as .xlsx")
                   : QStringLiteral("; save it as .xlsx (Excel Workbook)");
    }
    if (why.startsWith(QLatin1String("no worksheet named")))
        return QStringLiteral("; rename the catalogue's sheet to '%1'").arg(catalogue_sheet);
    return {};
}

CatalogueReadResult failure(const QString& path, const QString& why) {
    return {std::nullopt, QStringLiteral("cannot read the product workbook '%1': %2%3")
                              .arg(path, why, advice(path, why))};
}

} // namespace

CatalogueReadResult read_product_workbook(const QString& path, std::stop_token stop) {
    ProductList records;
    try {
        const auto visit = [&](int row_number, std::span<QString> cells) {
            if (row_number == 1 || cells[0].isEmpty())
                return;
            records.append({std::move(cells[2]), std::move(cells[0]), std::move(cells[1])});
        };
        // Room for the rows the worksheet says it has (less its header), so that the list
        // is not copied as it grows; what a wrong hint left unused is given back below.
        const auto reserve = [&](std::size_t rows) {
            records.reserve(static_cast<qsizetype>(rows > 1 ? rows - 1 : 0));
        };
        xlsx::visit_sheet_rows(path, catalogue_sheet, 3, visit, {reserve, stop, {}});
        if (records.capacity() - records.size() > records.size() / 8)
            records.squeeze();
        return {std::move(records), {}};
    } catch (const xlsx::WorkbookError& e) {
        if (stop.stop_requested())
            xlsx::destroy_apart(std::move(records));
        return failure(path, e.message());
    } catch (const std::bad_alloc&) {
        return failure(path, QStringLiteral("out of memory"));
    } catch (const std::exception& e) {
        return failure(path, QString::fromUtf8(e.what()));
    }
}

} // namespace tolvar
