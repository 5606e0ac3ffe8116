// The workbook reader and the product catalogue read, on workbooks written by
// tests/data/xlsx/make_fixtures.py (openpyxl and hand-assembled packages).
#include "catalogue/product_catalogue.h"
#include "xlsx/package_parts.h"
#include "xlsx/reader_thread.h"
#include "xlsx/workbook_reader.h"

#include <QTest>

#if defined(__linux__)
#include <sched.h>
#endif

using tolvar::ProductList;
using tolvar::ProductRecord;

namespace {

// XLSX_FIXTURE_DIR must be defined by the build as a quoted string: it is joined to "/" as
// adjacent literals. An empty name gives the fixture directory itself with its trailing slash,
// which the "directory" failure case relies on.
QString fixture(const QString& name) {
    return QStringLiteral(XLSX_FIXTURE_DIR "/") + name;
}

// Takes program, name, line, the order the expected tables are written in, while ProductRecord is
// initialized as line, program, name. All three fields take a QString, so swapping two of them
// would still compile.
ProductRecord record(const char* program, const QString& name, const char* line) {
    return {QString::fromUtf8(line), QString::fromUtf8(program), name};
}

} // namespace

namespace QTest {
// Used in failure messages, and must be declared before the first comparison that would
// instantiate the general template. It prints program, name and line in the order of record()'s
// arguments, not in that of the fields. The text comes from qstrdup, so whoever receives it owns
// it.
template <> char* toString(const ProductRecord& t) {
    return qstrdup(QStringLiteral("{%1|%2|%3}").arg(t.program, t.name, t.line).toUtf8());
}
} // namespace QTest

// Qt Test finds the private slots by name and runs each one that has a _data twin once per row of
// that twin. The catalogue tests go through read_product_workbook; the others call the zip,
// thread, sheet and part-name functions beneath it directly. No state is shared: each case opens
// its own fixture, so the order of the tests does not matter.
class XlsxReaderTest : public QObject {
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void large_catalogue();
    void read_ahead_from_the_middle_data();
    void read_ahead_from_the_middle();
    void reader_thread_free_to_move();
    void catalogue_failure_data();
    void catalogue_failure();
    void text_forms_data();
    void text_forms();
    void part_names_data();
    void part_names();
};

void XlsxReaderTest::catalogue_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<ProductList>("expected");

    // Number, zero-padded text, fraction, empty name and line, a skipped row with no
    // program, an empty row, duplicates, a boolean; the first sheet is another one.
    QTest::newRow("openpyxl workbook") << "ordinary.xlsx"
                                       << ProductList{record("1234", "Widget", "P300"),
                                                      record("007", "  Gear  ", "P400"),
                                                      record("12.5", "ブラケット（大）", "BL600"),
                                                      record("57", "", ""),
                                                      record("513", "Duplicate", "P1000"),
                                                      record("513", "Duplicate", "P1000"),
                                                      record("TRUE", "boolean program", "P110")};
    // Rich text without its phonetic run, rows and cells without references, inline
    // strings, cached formula results, a formula without one (no record), an empty
    // styled cell (no record), escaped control characters, absolute part targets.
    QTest::newRow("hand-assembled workbook")
        << "handmade.xlsx"
        << ProductList{record("7", "取付 金具", "P300"), record("1234", "Inline", "P400"),
                       record("1234", "", "P300"),
                       record("512", "  spaced & <kept>  ", "line\rbreak"),
                       record("008", "#N/A", "TRUE")};
    QTest::newRow("namespace prefixes")
        << "prefixed.xlsx" << ProductList{record("2040", "Plate", "P2800")};
    // An empty list is still a successful read: catalogue() requires records to hold a value, so a
    // sheet without products is told apart from a failed read.
    QTest::newRow("header only") << "header_only.xlsx" << ProductList{};
    QTest::newRow("dimension of far more rows than the worksheet holds")
        << "wide_dimension.xlsx" << ProductList{record("31", "Plate", "P750")};
    QTest::newRow("dimension without a row number")
        << "odd_dimension.xlsx" << ProductList{record("31", "Plate", "P750")};
    QTest::newRow("comment after the root, at the end of the reader's window")
        << "comment_at_window_end.xlsx" << ProductList{record("42", "Edge", "P300")};
}

void XlsxReaderTest::catalogue() {
    QFETCH(QString, file);
    QFETCH(ProductList, expected);
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(fixture(file));
    // Must come before the dereference below: on failure the macro returns from the test, showing
    // the reader's own error, and the empty optional is never touched.
    QVERIFY2(result.records.has_value(), qPrintable(result.error));
    QCOMPARE(result.error, QString());
    QCOMPARE(*result.records, expected);
}

// Written by make_fixtures.py: 40,000 products after the header.
void XlsxReaderTest::large_catalogue() {
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(fixture("large.xlsx"));
    QVERIFY2(result.records.has_value(), qPrintable(result.error));
    // Checked before the loop so that at(i) stays in range when the reader returns too few
    // records.
    QCOMPARE(result.records->size(), 40000);
    const char* const lines[] = {"P110", "P300", "P400", "P750", "P1000", "P1300", "P2500"};
    for (int i = 0; i < 40000; ++i) {
        // For i = 8 this expects program "1008", name "Name 00008 ブラケット" and line lines[1],
        // "P300". The temporary QByteArray lives until the end of the whole expression, so its
        // constData() is still valid while record() copies from it.
        const ProductRecord expected = record(
            QByteArray::number(1000 + i).constData(),
            QStringLiteral("Name %1 ブラケット").arg(i, 5, 10, QLatin1Char('0')), lines[i % 7]);
        if (result.records->at(i) != expected)
            QFAIL(qPrintable(QStringLiteral("record %1 is %2")
                                 .arg(i)
                                 .arg(QString::fromUtf8(QTest::toString(result.records->at(i))))));
    }
}

void XlsxReaderTest::read_ahead_from_the_middle_data() {
    // The most bytes asked for per read; 0 stands for all the room left in the buffer.
    QTest::addColumn<std::size_t>("piece");
    // All the rest asked for at once: the reading side inflates most pieces itself, between
    // the thread's. In small pieces: mostly the thread's.
    QTest::newRow("the rest at once") << std::size_t{0};
    QTest::newRow("4 KiB at a time") << std::size_t{4096};
}

// Inflating ahead on a thread of its own, started once part of a member has been read (as
// the worksheet's is when the shared strings are complete), goes on where reading stood,
// the pieces in order whichever side inflated them.
void XlsxReaderTest::read_ahead_from_the_middle() {
    QFETCH(std::size_t, piece);
    const char* const member = "xl/worksheets/sheet1.xml";
    // The reference copy, read in one call through an archive object of its own, so that it shares
    // nothing with the stream under test.
    const std::string whole = tolvar::xlsx::ZipArchive(fixture("large.xlsx")).read(member);
    const tolvar::xlsx::ZipArchive archive(fixture("large.xlsx"));
    tolvar::xlsx::ZipMemberStream stream = archive.open(member);
    // One byte more than the member holds. Once all of it has been read there is still room for
    // one byte, so a read that returns 0 means the end and not a full buffer, and a stream that
    // delivers too much shows up as a wrong size.
    std::string bytes(whole.size() + 1, '\0');
    // Puts the stream part of the way in before the thread starts. The buffer must have room for
    // these 100,000 bytes, so the fixture's worksheet has to stay at least about that long. The
    // returned count is kept, as a read may deliver less than was asked for.
    std::size_t got = stream.read(bytes.data(), 100000);
    stream.start_read_ahead();
    // n starts at 1 only to enter the loop; after that it is the size of the last read, added to
    // got before the test for 0 ends the loop.
    for (std::size_t n = 1; n != 0; got += n) {
        const std::size_t rest = bytes.size() - got;
        n = stream.read(bytes.data() + got, piece == 0 ? rest : std::min(piece, rest));
    }
    // Cuts off the unused spare byte, so that the size and the contents can be compared with the
    // reference.
    bytes.resize(got);
    QCOMPARE(bytes.size(), whole.size());
    QVERIFY(bytes == whole);
}

// A reader thread is placed on another core only to start: it runs with the cores its
// creator may use, not held to the one it started on.
void XlsxReaderTest::reader_thread_free_to_move() {
#if defined(__linux__)
    cpu_set_t creator;
    // Process id 0 means the calling thread, so the same call gives the creator's cores here and
    // the new thread's cores inside the lambda.
    QCOMPARE(sched_getaffinity(0, sizeof creator, &creator), 0);
    cpu_set_t inside;
    CPU_ZERO(&inside);
    bool ran = false;
    // The lambda only records its outcome in ran, because a QVERIFY inside it would return from
    // the lambda and not from the test.
    std::thread thread = tolvar::xlsx::start_reader_thread(
        [&] { ran = sched_getaffinity(0, sizeof inside, &inside) == 0; });
    // The lambda writes to locals by reference, so the thread has to end before they are read
    // below or go out of scope.
    thread.join();
    QVERIFY(ran);
    QVERIFY(CPU_EQUAL(&inside, &creator));
#else
    QSKIP("thread placement is Linux only");
#endif
}

void XlsxReaderTest::catalogue_failure_data() {
    QTest::addColumn<QString>("file");
    // Only a part of the message: catalogue_failure() looks for it anywhere in the error, so the
    // wording around it may change.
    QTest::addColumn<QString>("cause");

    QTest::newRow("missing file") << "does_not_exist.xlsx"
                                  << "file not found";
    QTest::newRow("directory") << ""
                               << "not a regular file";
    QTest::newRow("not a zip") << "not_a_zip.xlsx"
                               << "not a zip archive";
    QTest::newRow("zip without workbook") << "no_workbook.xlsx"
                                          << "holds no workbook part";
    QTest::newRow("no catalogue sheet")
        << "missing_sheet.xlsx"
        << "no worksheet named 'プログレス' (the workbook has: Sheet1)";
    QTest::newRow("malformed worksheet") << "malformed_sheet.xlsx"
                                         << "malformed XML in 'xl/worksheets/sheet1.xml'";
    QTest::newRow("malformed workbook part") << "malformed_workbook.xlsx"
                                             << "malformed XML in 'xl/workbook.xml'";
    QTest::newRow("shared string out of range") << "bad_shared_index.xlsx"
                                                << "shared string index '5' is out of range";
    QTest::newRow("shared string out of range, far in")
        << "large_bad_index.xlsx"
        << "shared string index '99999' is out of range";
    QTest::newRow("zip bomb") << "zip_bomb.xlsx"
                              << "too large: zip member 'xl/strings.xml' inflated, limit 256 MiB";
}

void XlsxReaderTest::catalogue_failure() {
    QFETCH(QString, file);
    QFETCH(QString, cause);
    const QString path = fixture(file);
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(path);
    QVERIFY(!result.records.has_value());
    QVERIFY2(result.error.contains(cause), qPrintable(result.error));
    // The message must hold the path just as it was passed in; for the directory case that
    // includes the trailing slash.
    QVERIFY2(result.error.contains(path), qPrintable(result.error));
}

void XlsxReaderTest::text_forms_data() {
    // Row and column count from 1, as in the sheet; text_forms() subtracts one from each.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    const QStringList numbers = {"1234",
                                 "1234",
                                 "1234",
                                 "12.5",
                                 "0.1",
                                 "-3",
                                 "1e-07",
                                 "1e+22",
                                 "123456789012345680000",
                                 "0.30000000000000004",
                                 "0",
                                 "12"};
    // Runs parallel to numbers and must have as many entries. It serves only to label the cases:
    // what is read comes from the fixture, so an edit here needs the same edit there. For example,
    // the third cell of row 1, labelled "1.234E3", must read as "1234".
    const QStringList stored = {"1234",
                                "1234.0",
                                "1.234E3",
                                "12.5",
                                "0.1",
                                "-3",
                                "1E-7",
                                "1E+22",
                                "123456789012345680000",
                                "0.30000000000000004",
                                "-0",
                                "0012"};
    for (int i = 0; i < numbers.size(); ++i)
        QTest::addRow("number %s", qPrintable(stored[i])) << 1 << i + 1 << numbers[i];
    const QStringList others = {"TRUE", "FALSE",   "#DIV/0!", "2024-03-01T08:30:00",
                                "text", "#DIV/0!", " 007 "};
    const QStringList what = {"boolean 1",         "boolean 0",      "error",
                              "ISO date",          "formula string", "formula error",
                              "string with spaces"};
    // The labels go through "%s" because addRow takes a printf format.
    for (int i = 0; i < others.size(); ++i)
        QTest::addRow("%s", qPrintable(what[i])) << 2 << i + 1 << others[i];
    // A row without cells keeps its place in the result, and its cells read as empty strings, just
    // like a cell missing from a row that has others.
    QTest::newRow("row without cells") << 3 << 1 << "";
    QTest::newRow("cell absent") << 4 << 1 << "";
    QTest::newRow("escaped carriage return") << 4 << 2 << "line\rbreak";
    QTest::newRow("character references") << 4 << 3 << "aあい";
    QTest::newRow("character data section") << 4 << 4 << "<raw> & ";
}

void XlsxReaderTest::text_forms() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    // Small enough to read per case; keeps each case independent.
    const auto sheet = tolvar::xlsx::read_sheet(fixture("handmade.xlsx"), "Forms", 12);
    // Guards the indexing below and shows that the row without cells is counted. Row 1, column 4
    // is then rows[0][3], "12.5".
    QCOMPARE(sheet.rows.size(), std::size_t{4});
    QCOMPARE(sheet.rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
             text);
}

void XlsxReaderTest::part_names_data() {
    // The folder that a target is relative to, ending in a slash, or empty for the root of the
    // package. The resolved names have no leading slash.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("part");

    QTest::newRow("relative") << "xl/"
                              << "worksheets/sheet1.xml"
                              << "xl/worksheets/sheet1.xml";
    // A leading slash makes the target start from the root, so the base is dropped and "xl/" is
    // not doubled.
    QTest::newRow("absolute") << "xl/"
                              << "/xl/worksheets/a.xml"
                              << "xl/worksheets/a.xml";
    // From "xl/", the ".." removes "xl", "custom" is added and the "." is skipped, leaving
    // "custom/s.xml".
    QTest::newRow("parent") << "xl/"
                            << "../custom/./s.xml"
                            << "custom/s.xml";
    QTest::newRow("from root") << ""
                               << "xl/workbook.xml"
                               << "xl/workbook.xml";
}

void XlsxReaderTest::part_names() {
    QFETCH(QString, base);
    QFETCH(QString, target);
    QFETCH(QString, part);
    QCOMPARE(QString::fromStdString(
                 tolvar::xlsx::resolve_part_name(base.toStdString(), target.toStdString())),
             part);
}

QTEST_GUILESS_MAIN(XlsxReaderTest)
#include "test_xlsx_reader.moc"
