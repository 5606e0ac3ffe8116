// Workbooks of a few kilobytes whose XML inflates to hundreds of megabytes built to make the
// reader hold far more than that: each must be refused, and the process reading it (this test
// run again with --read) must stay below a memory ceiling.
#include "catalogue/product_catalogue.h"
#include "zip_stream_source.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A member's text: head, then `unit` repeated to about hostile_size bytes, then tail.
struct Repeated {
    // Three parts joined in order. An empty `unit` leaves head and tail alone, as in the plain
    // sheet; an empty `head` in the strings value tells write_workbook to leave the table out. A
    // sheet may have an empty head and is still written.
    std::string head;
    std::string unit;
    std::string tail;
};

// QTest::addColumn and QFETCH carry a Repeated through Qt's metatype system, which needs this
// declaration at global scope before their first use.
Q_DECLARE_METATYPE(Repeated)

using tolvar::testing::stream_source;

namespace {

// 262,144,000 bytes, the most the repeated units add up to, since a remainder is dropped: a 5-byte
// unit is repeated 52,428,800 times.
constexpr std::size_t hostile_size = std::size_t{250} << 20;
// Far above what a refused workbook needs, far below the gigabytes such workbooks took.
constexpr long ceiling_kib = 192L * 1024;

const char* const main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const pkg_rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";

// Streams a Repeated member into libzip piece by piece, never holding it whole.
class RepeatedSource {
public:
    // `text_` is declared before `units_`, so it is already filled when the count is worked out
    // from it; the parameter has been moved from by then. An empty unit counts as 0, which avoids
    // a division by zero.
    explicit RepeatedSource(Repeated text)
        : text_(std::move(text))
        , units_(text_.unit.empty() ? 0 : hostile_size / text_.unit.size()) {}

    bool open() {
        piece_ = 0;
        offset_ = 0;
        return true;
    }
    std::size_t size() const {
        return text_.head.size() + units_ * text_.unit.size() + text_.tail.size();
    }

    // Pieces in order: head, units_ times the unit, tail.
    std::size_t read(char* out, std::size_t len) {
        std::size_t done = 0;
        // Piece 0 is the head, 1 to units_ are the unit and units_ + 1 is the tail. With units_ at
        // 0 that leaves pieces 0 and 1, head then tail.
        while (done < len && piece_ < units_ + 2) {
            const std::string& piece =
                piece_ == 0 ? text_.head : (piece_ <= units_ ? text_.unit : text_.tail);
            // Limited by both the room left and the rest of this piece, so a piece cut by the end
            // of the buffer goes on from offset_ at the next call. An empty piece gives 0 here and
            // is stepped over below, so it cannot stall the loop.
            const std::size_t n = std::min(len - done, piece.size() - offset_);
            std::copy_n(piece.data() + offset_, n, out + done);
            done += n;
            offset_ += n;
            if (offset_ == piece.size()) {
                ++piece_;
                offset_ = 0;
            }
        }
        // Less than len only once the tail is used up; the call after that returns 0, which libzip
        // takes as the end of the data.
        return done;
    }

private:
    Repeated text_;
    std::size_t units_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
};

// A failing QVERIFY returns from this function alone, and the callers carry on. The test therefore
// asks currentTestFailed() once the workbook is written.
void add_member(zip_t* archive, const char* name, zip_source_t* source) {
    QVERIFY2(source != nullptr, name);
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
    QVERIFY2(index >= 0, zip_strerror(archive));
    // The fastest level: the repeated text compresses to kilobytes at any.
    QVERIFY(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     1) == 0);
}

// libzip reads the bytes only when the archive is closed, after `text` may be gone, so it gets a
// copy. The last argument, 1, makes libzip release the copy with free(), hence malloc here.
void add_text(zip_t* archive, const char* name, const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size()));
    std::copy_n(text.data(), text.size(), copy);
    add_member(archive, name, zip_source_buffer(archive, copy, text.size(), 1));
}

void add_repeated(zip_t* archive, const char* name, const Repeated& text) {
    add_member(archive, name,
               stream_source(archive, new RepeatedSource(text)));
}

// A workbook whose catalogue sheet and (when given) shared-string table are `sheet` and
// `strings`.
void write_workbook(const QString& path, const Repeated& sheet, const Repeated& strings) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive != nullptr);
    const std::string ns(main_ns);
    add_text(archive, "[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    add_text(archive, "_rels/.rels",
             std::string("<Relationships xmlns=\"") + pkg_rel_ns +
                 "\"><Relationship Id=\"r1\" Type=\"" + rel_ns +
                 "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    add_text(archive, "xl/workbook.xml",
             "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel_ns +
                 "\"><sheets><sheet name=\"プログレス\" sheetId=\"1\" r:id=\"s1\"/></sheets>"
                 "</workbook>");
    std::string rels = std::string("<Relationships xmlns=\"") + pkg_rel_ns +
                       "\"><Relationship Id=\"s1\" Type=\"" + rel_ns +
                       "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // This test and the one before sharedStrings.xml is added must agree, or the workbook would
    // point at a table it lacks or hold one that nothing points at.
    if (!strings.head.empty())
        rels += std::string("<Relationship Id=\"s2\" Type=\"") + rel_ns +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    add_text(archive, "xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    add_repeated(archive, "xl/worksheets/sheet1.xml", sheet);
    if (!strings.head.empty())
        add_repeated(archive, "xl/sharedStrings.xml", strings);
    // The members are read, compressed and written here, not when they are added, so this is where
    // the repeated text is generated.
    QVERIFY2(zip_close(archive) == 0, zip_strerror(archive));
}

// In the child: reads the workbook, prints the reason it was refused and the peak resident size.
int read_in_child(const char* path) {
    const tolvar::CatalogueReadResult result =
        tolvar::read_product_workbook(QString::fromLocal8Bit(path));
    // ru_maxrss is a high-water mark, so asking after the read still catches a peak whose memory
    // has been given back.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A workbook that was accepted prints "read", which holds none of the expected causes and so
    // fails in the parent. The exit status is 0 either way.
    std::printf("%s\n%ld\n", result.records ? "read" : qPrintable(result.error), usage.ru_maxrss);
    return 0;
}

} // namespace

class HostileWorkbookTest : public QObject {
    Q_OBJECT

private slots:
    void refused_within_memory_ceiling_data();
    void refused_within_memory_ceiling();
};

void HostileWorkbookTest::refused_within_memory_ceiling_data() {
    QTest::addColumn<Repeated>("sheet");
    QTest::addColumn<Repeated>("strings");
    // The refusal names the limit: "too large: <what> in <part> at byte <n>, limit <limit>".
    QTest::addColumn<QString>("cause");

    const std::string ns = std::string("<worksheet xmlns=\"") + main_ns + "\">";
    const Repeated plain_sheet{ns + "<sheetData>", "", "</sheetData></worksheet>"};
    const Repeated deep_sheet{ns + "<sheetData>", "<a>", ""};
    const Repeated empty_items{"<sst xmlns=\"" + std::string(main_ns) + "\">", "<si/>", "</sst>"};
    const Repeated no_strings{};

    // 128 MiB, or more for a workbook of more than 2 MiB (src/xlsx/read_limits.h).
    const QString table = "too large: the shared strings in 'xl/sharedStrings.xml' at byte \\d+, "
                          "limit \\d+ MiB$";
    const QString token = "too large: a tag, text or run of comments in 'xl/%1.xml' at byte "
                          "\\d+, limit 8 MiB$";
    QTest::newRow("empty shared strings") << plain_sheet << empty_items << table;
    QTest::newRow("elements nested deep")
        << deep_sheet << no_strings
        << "too large: nesting of elements in 'xl/worksheets/sheet1.xml' at byte \\d+, limit 64$";
    // The table is read first: its failure is the one reported.
    QTest::newRow("both") << deep_sheet << empty_items << table;
    QTest::newRow("one long comment") << Repeated{ns + "<!--", "-",
                                                  "-->"
                                                  "<sheetData/></worksheet>"}
                                      << no_strings << token.arg("worksheets/sheet1");
    QTest::newRow("one long string")
        << plain_sheet
        << Repeated{"<sst xmlns=\"" + std::string(main_ns) + "\"><si><t>", "x", "</t></si></sst>"}
        << token.arg("sharedStrings");
    QTest::newRow("one long text outside any element")
        << Repeated{"", " ", ns + "<sheetData/></worksheet>"} << no_strings
        << token.arg("worksheets/sheet1");
}

void HostileWorkbookTest::refused_within_memory_ceiling() {
    QFETCH(Repeated, sheet);
    QFETCH(Repeated, strings);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
    write_workbook(path, sheet, strings);
    if (QTest::currentTestFailed())
        return;

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QRegularExpression(cause)), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(path), qPrintable(lines[0]));
    const long peak_kib = lines[1].toLong();
    qInfo("peak resident size %ld KiB, workbook of %lld bytes", peak_kib, QFileInfo(path).size());
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's shadow memory multiplies the resident size: its build checks the
    // refusal and its cause, not the ceiling.
    return;
#endif
    QVERIFY2(peak_kib > 0 && peak_kib < ceiling_kib,
             qPrintable(QStringLiteral("peak resident size %1 KiB").arg(peak_kib)));
}

int main(int argc, char** argv) {
    // Handled before QTest sees the arguments, as it would reject --read as an unknown option. The
    // child also makes no application object, which keeps its peak close to what the reader needs.
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0)
        return read_in_child(argv[2]);
    QCoreApplication app(argc, argv);
    HostileWorkbookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hostile_workbooks.moc"
