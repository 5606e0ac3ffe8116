// The catalogue read on workbooks of every shape and size a spreadsheet program saves,
// written here through libzip: one long row whose cells name their columns again, one long
// column, the largest catalogue (1,048,576 rows), a sheet list of a million sheets. Each
// reads whole; a stop request ends any read within 100 ms; a limit's refusal says so.
#include "catalogue/product_catalogue.h"
#include "workbook_writer.h"
#include "xlsx/workbook_reader.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

using tolvar::ProductList;
using tolvar::ProductRecord;
using tolvar::testing::SheetPart;
using tolvar::testing::WorkbookWriter;
using tolvar::testing::XmlPieces;

namespace {

const std::string catalogue = "プログレス";
const char* const lines[] = {"P110",  "P300",  "P400",  "P750",  "P1000",
                             "P1300", "P2500", "P2800", "BL300", "BL600"};
constexpr int line_count = 10;
constexpr int max_rows = 1048576;
// Header texts, then the lines, then one name per product.
constexpr int first_name_item = 3 + line_count;

std::string line_of(int product) {
    return lines[product % line_count];
}

// 255 characters, Japanese and Latin, each name another: its number and where its part of
// a longer text starts. Most of it repeats the names before, as real names do.
std::string name_of(int product) {
    static const std::u32string text = [] {
        std::u32string t;
        while (t.size() < 600)
            t += U"取付金具 ブラケット（大） Cover plate フランジ Housing ステー 右 左 ";
        return t;
    }();
    std::u32string name = U"品名 " + QString::number(product).toStdU32String() + U" ";
    name += text.substr(static_cast<std::size_t>(product % 311), 255 - name.size());
    return QString::fromStdU32String(name).toStdString();
}

std::string program_of(int product) {
    return std::to_string(100000 + product);
}

std::string cell(const std::string& ref, const std::string& value, bool shared) {
    return "<c r=\"" + ref + (shared ? "\" t=\"s\"><v>" : "\"><v>") + value + "</v></c>";
}

// The catalogue's rows: the header, then `products` rows of program, name and line.
XmlPieces catalogue_rows(int products) {
    return [products, row = 1](std::string& out) mutable {
        if (row > products + 1)
            return false;
        const std::string r = std::to_string(row);
        out += "<row r=\"" + r + "\">";
        if (row == 1) {
            for (int c = 0; c < 3; ++c)
                out += cell(std::string(1, char('A' + c)) + r, std::to_string(c), true);
        } else {
            const int product = row - 2;
            out += cell("A" + r, program_of(product), false) +
                   cell("B" + r, std::to_string(first_name_item + product), true) +
                   cell("C" + r, std::to_string(3 + product % line_count), true);
        }
        out += "</row>";
        ++row;
        return true;
    };
}

XmlPieces catalogue_items(int products) {
    return [products, item = 0](std::string& out) mutable {
        if (item == first_name_item + products)
            return false;
        static const char* const header[] = {"番号", "品名", "ライン"};
        const std::string text = item < 3                 ? header[item]
                                 : item < first_name_item ? lines[item - 3]
                                                          : name_of(item - first_name_item);
        out += "<si><t>" + text + "</t></si>";
        ++item;
        return true;
    };
}

ProductRecord product(int i) {
    return {QString::fromStdString(line_of(i)), QString::fromStdString(program_of(i)),
            QString::fromStdString(name_of(i))};
}

// `cells` cells in one row after the header's, naming A2, B2 and C2 in turn, each a shared string
// of the table of catalogue_items: the last of each column wins.
XmlPieces one_long_row(int cells, const std::function<int(int)>& item_of_cell) {
    return [cells, item_of_cell, k = 0](std::string& out) mutable {
        if (k > cells)
            return false;
        if (k == 0)
            out += "<row r=\"2\">";
        for (const int end = std::min(cells, k + 1000); k < end; ++k)
            out += cell(std::string(1, char('A' + k % 3)) + "2", std::to_string(item_of_cell(k)),
                        true);
        if (k == cells) {
            out += "</row>";
            ++k;
        }
        return true;
    };
}

// Rows of one cell each, column A, the numbers 1.. from row 1 on.
XmlPieces one_long_column(int rows) {
    return [rows, row = 1](std::string& out) mutable {
        if (row > rows)
            return false;
        const std::string r = std::to_string(row++);
        out += "<row r=\"" + r + "\">" + cell("A" + r, r, false) + "</row>";
        return true;
    };
}

XmlPieces repeated(std::string unit, long count) {
    return [unit = std::move(unit), count](std::string& out) mutable {
        if (count == 0)
            return false;
        for (int i = 0; i < 1000 && count > 0; ++i, --count)
            out += unit;
        return true;
    };
}

XmlPieces text(std::string xml) {
    return [xml = std::move(xml), done = false](std::string& out) mutable {
        if (done)
            return false;
        out += xml;
        done = true;
        return true;
    };
}

void write(const QString& path, std::vector<SheetPart> sheets, XmlPieces items = {}) {
    WorkbookWriter(path).write(std::move(sheets), std::move(items));
}

constexpr int large_table_products = 400000;
constexpr int long_row_cells = 300000;

// The item the cells of the long row name: across the whole table, so that most of them come
// before the table is read; the last three are the products 7, 8 and 9.
int long_row_item(int k) {
    return k >= long_row_cells - 3 ? first_name_item + 7 + k - (long_row_cells - 3)
                                   : first_name_item + int(k * 7919LL % large_table_products);
}

} // namespace

namespace QTest {
template <> char* toString(const ProductRecord& t) {
    return qstrdup(QStringLiteral("{%1|%2|%3}").arg(t.program, t.name, t.line).toUtf8());
}
} // namespace QTest

class WorkbookShapesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shapes_read_whole_data();
    void shapes_read_whole();
    void largest_catalogue();
    void stop_ends_the_read_data();
    void stop_ends_the_read();
    void limit_refusals_data();
    void limit_refusals();

private:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

void WorkbookShapesTest::initTestCase() {
    QVERIFY(dir_.isValid());
    write(path("largest.xlsx"), {{catalogue, catalogue_rows(max_rows - 1)}},
          catalogue_items(max_rows - 1));
    write(path("long_row.xlsx"), {{catalogue, one_long_row(long_row_cells, long_row_item)}},
          catalogue_items(large_table_products));
    write(
        path("long_row_bad_index.xlsx"),
        {{catalogue, one_long_row(long_row_cells,
                                  [](int k) { return k == 1000 ? 99999999 : long_row_item(k); })}},
        catalogue_items(large_table_products));
    write(path("long_column.xlsx"), {{catalogue, one_long_column(max_rows)}});
    // The table waited for at the end of a worksheet of three rows.
    write(path("large_table.xlsx"), {{catalogue, catalogue_rows(2)}},
          catalogue_items(max_rows - 1));
    // A million sheets, the catalogue the last of them, in a sheet list of 50 MB.
    std::vector<SheetPart> many;
    for (int i = 1; i < 1000000; ++i)
        many.push_back({"Sheet" + std::to_string(i), {}});
    many.push_back({catalogue, catalogue_rows(2)});
    write(path("many_sheets.xlsx"), std::move(many));
    // 100,000 sheets, each a part of its own: a zip directory of as many members.
    std::vector<SheetPart> members;
    for (int i = 1; i < 100000; ++i)
        members.push_back({"Sheet" + std::to_string(i), catalogue_rows(0)});
    members.push_back({catalogue, catalogue_rows(2)});
    write(path("many_members.xlsx"), std::move(members));
    write(path("row_beyond.xlsx"),
          {{catalogue, text("<row r=\"1048577\">" + cell("A1048577", "1", false) + "</row>")}});
    write(path("rows_beyond.xlsx"),
          {{catalogue, repeated("<row><c><v>1</v></c></row>", max_rows + 1)}});
    write(path("column_beyond.xlsx"),
          {{catalogue, text("<row r=\"1\">" + cell("XFE1", "1", false) + "</row>")}});
    std::string cells = "<row r=\"1\">";
    for (int c = 0; c <= 16384; ++c)
        cells += "<c><v>1</v></c>";
    write(path("cells_beyond.xlsx"), {{catalogue, text(cells + "</row>")}});
}

void WorkbookShapesTest::shapes_read_whole_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<ProductList>("expected");
    QTest::addColumn<QString>("failure");

    // While the table is read, the cells of the row are held back, then the table is
    // waited for within the row.
    QTest::newRow("one long row naming its columns again")
        << "long_row.xlsx" << ProductList{{product(9).name, product(7).name, product(8).name}}
        << QString();
    ProductList column;
    for (int r = 2; r <= max_rows; ++r)
        column.append({QString(), QString::number(r), QString()});
    QTest::newRow("one long column") << "long_column.xlsx" << column << QString();
    // An index out of range in a cell a later one overrules is still a failure, as it is
    // when the table is read first.
    QTest::newRow("one long row, an overruled cell out of range")
        << "long_row_bad_index.xlsx" << ProductList{}
        << "shared string index '99999999' is out of range";
}

void WorkbookShapesTest::shapes_read_whole() {
    QFETCH(QString, file);
    QFETCH(ProductList, expected);
    QFETCH(QString, failure);
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(dir_.filePath(file));
    if (!failure.isEmpty()) {
        QVERIFY2(result.error.contains(failure), qPrintable(result.error));
        return;
    }
    QVERIFY2(result.records, qPrintable(result.error));
    QCOMPARE(result.records->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (result.records->at(i) != expected[i])
            QCOMPARE(result.records->at(i), expected[i]);
}

// 1,048,575 products with names of 255 characters, as a spreadsheet program saves them:
// the shared-string table takes far more than a small workbook may.
void WorkbookShapesTest::largest_catalogue() {
    const QString file = path("largest.xlsx");
    const auto start = std::chrono::steady_clock::now();
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    QVERIFY2(result.records, qPrintable(result.error));
    QCOMPARE(result.records->size(), max_rows - 1);
    for (int i = 0; i < max_rows - 1; ++i)
        if (result.records->at(i) != product(i))
            QCOMPARE(result.records->at(i), product(i));
    const qint64 file_bytes = QFileInfo(file).size();
    const double peak = double(usage.ru_maxrss) * 1024;
    qInfo("workbook of %lld bytes read in %.2f s; peak resident size %.0f MiB, %.0f bytes per row",
          file_bytes, took.count(), peak / (1 << 20), peak / max_rows);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // A name of 255 characters takes 510 bytes, the rest of its record about 120: the read
    // holds no more than a kibibyte a row (the sanitizers' shadow memory would).
    QVERIFY2(peak < 1024.0 * max_rows, qPrintable(QString::number(peak / max_rows)));
#endif
}

void WorkbookShapesTest::stop_ends_the_read_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("after_ms");

    for (const int ms : {5, 100, 400, 1000})
        QTest::addRow("largest catalogue, after %d ms", ms) << "largest.xlsx" << ms;
    QTest::newRow("shared strings read while the worksheet is done") << "large_table.xlsx" << 200;
    QTest::newRow("one long row") << "long_row.xlsx" << 20;
    QTest::newRow("sheet list of a million sheets") << "many_sheets.xlsx" << 100;
    QTest::newRow("zip directory of 100,000 members") << "many_members.xlsx" << 50;
}

void WorkbookShapesTest::stop_ends_the_read() {
    QFETCH(QString, file);
    QFETCH(int, after_ms);
    using Clock = std::chrono::steady_clock;
    std::stop_source stop;
    std::atomic<bool> done{false};
    Clock::time_point returned;
    tolvar::CatalogueReadResult result;
    std::thread read([&] {
        result = tolvar::read_product_workbook(dir_.filePath(file), stop.get_token());
        returned = Clock::now();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    const bool running = !done;
    const Clock::time_point requested = Clock::now();
    stop.request_stop();
    read.join();
    QVERIFY2(running, "the read ended before the stop request");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(returned - requested);
    qInfo("ended %lld ms after the request", static_cast<long long>(took.count()));
    // 100 ms in the station's own build; the sanitizers' instrumented loops run several
    // times slower, on a machine shared with the other tests.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr long long limit_ms = 400;
#else
    constexpr long long limit_ms = 100;
#endif
    QVERIFY2(took.count() <= limit_ms, qPrintable(QString::number(took.count())));
    QVERIFY(!result.records);
    QVERIFY2(result.error.contains("the read was stopped"), qPrintable(result.error));
}

void WorkbookShapesTest::limit_refusals_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qulonglong>("table_limit"); // 0: the limits for the file
    QTest::addColumn<QString>("refusal");

    const QString at = " in 'xl/worksheets/sheet1.xml' at byte \\d+, limit ";
    QTest::newRow("row number") << "row_beyond.xlsx" << 0ULL
                                << "too large: row number '1048577'" + at + "1048576$";
    QTest::newRow("rows") << "rows_beyond.xlsx" << 0ULL
                          << "too large: rows of the worksheet" + at + "1048576$";
    QTest::newRow("column") << "column_beyond.xlsx" << 0ULL
                            << "too large: column of cell reference 'XFE1'" + at + "16384$";
    QTest::newRow("cells of a row")
        << "cells_beyond.xlsx" << 0ULL << "too large: cells of a row" + at + "16384$";
    // The largest catalogue within the table's limit of a small workbook.
    QTest::newRow("shared strings")
        << "largest.xlsx" << qulonglong{tolvar::xlsx::member_limit_floor / 2}
        << "too large: the shared strings in 'xl/sharedStrings.xml' at byte \\d+, limit 128 MiB$";
}

void WorkbookShapesTest::limit_refusals() {
    QFETCH(QString, file);
    QFETCH(qulonglong, table_limit);
    QFETCH(QString, refusal);
    tolvar::xlsx::ReadOptions options;
    if (table_limit != 0)
        options.limits = tolvar::xlsx::ReadLimits{std::size_t{4} << 30, table_limit};
    try {
        tolvar::xlsx::visit_sheet_rows(
            dir_.filePath(file), QString::fromStdString(catalogue), 3,
            [](int, std::span<QString>) {}, options);
        QFAIL("read without refusal");
    } catch (const tolvar::xlsx::WorkbookError& e) {
        QVERIFY2(e.message().contains(QRegularExpression(refusal)), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(WorkbookShapesTest)
#include "test_workbook_shapes.moc"
