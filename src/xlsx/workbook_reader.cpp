#include "xlsx/workbook_reader.h"

#include "xlsx/package_parts.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tolvar::xlsx {
namespace {

QStringList names_of(const WorkbookParts& parts) {
    QStringList names;
    for (const SheetEntry& s : parts.sheets)
        names << s.name;
    return names;
}

const SheetEntry& find_sheet(const WorkbookParts& parts, const QString& name) {
    const auto it = std::find_if(parts.sheets.begin(), parts.sheets.end(),
                                 [&](const SheetEntry& s) { return s.name == name; });
    if (it == parts.sheets.end())
        throw WorkbookError(QStringLiteral("no worksheet named '%1' (the workbook has: %2)")
                                .arg(name, names_of(parts).join(QStringLiteral(", "))));
    if (!it->is_worksheet)
        throw WorkbookError(QStringLiteral("sheet '%1' is not a worksheet").arg(name));
    if (it->part.empty())
        throw WorkbookError(QStringLiteral("sheet '%1' has no part in the package").arg(name));
    return *it;
}

// Below this much XML to parse (worksheet and shared strings, inflated, as the archive's
// directory gives them), a thread for the table costs more than it saves: starting it and
// opening the archive a second time take longer than parsing the table first. Measured on
// two cores, reading one workbook over and over (the other core kept awake): 1,000 rows
// (150 KiB) read fastest on one thread, 2,000 rows (300 KiB) and more with the table on a
// thread of its own. On more than two cores, the threads have cores of their own.
constexpr std::size_t threaded_from = std::size_t{256} << 10;

// On two cores the reader's threads start on the other core (reader_thread.h), but that core
// is often asleep when the read starts, and waking it takes 0.1-0.2 ms, at times
// milliseconds on a busy machine. Measured on two cores, reading one workbook over and over
// with the cores idle in between: 2,000 and 4,000 rows (300 and 600 KiB with the table)
// read as fast or faster on one thread. With bench/catalogue, 10,000 rows (1.5 MiB) took
// 7.0-8.3 ms with the table on a thread of its own against 9.7-9.9 ms on one thread (medians
// of 15, three runs each), for a tenth more CPU time; while the machine was busy enough that
// the two cores hardly ran at once, 10.0-10.9 ms against 9.4-9.7 ms.
constexpr std::size_t threaded_on_two_cores_from = std::size_t{1} << 20;

// The shortest row holding a cell, "<row><c/></row>": a worksheet of n bytes holds no
// more such rows than n divided by this.
constexpr std::size_t min_row_bytes = 15;

// Cores this process may run on.
unsigned usable_cores() {
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
#endif
    return std::thread::hardware_concurrency();
}

// Inflating the worksheet ahead on a third thread pays when that thread has a core of its
// own, or on two cores for a worksheet this large. Measured with bench/catalogue on two
// cores: at 10,000 rows (1.2 MiB) it adds a sixth to the CPU time and saves no wall time;
// at 100,000 rows (12.5 MiB) it saves a fifth of the wall time.
constexpr std::size_t read_ahead_on_two_cores_from = std::size_t{4} << 20;

// The inflated sizes of the parts to parse, as the archive's directory gives them (a
// member without a declared size is taken for a large one), and the cores to parse them on.
struct XmlSizes {
    std::size_t worksheet = 0;
    std::size_t table = 0;
    unsigned cores = usable_cores();

    XmlSizes(const ZipArchive& archive, const WorkbookParts& parts, const SheetEntry& sheet) {
        const auto size_of = [&](const std::string& part) {
            return part.empty() ? 0 : archive.declared_size(part).value_or(SIZE_MAX / 2);
        };
        worksheet = size_of(sheet.part);
        table = size_of(parts.shared_strings);
    }
    bool threaded() const {
        const std::size_t from = cores <= 2 ? threaded_on_two_cores_from : threaded_from;
        return worksheet >= from || table >= from - worksheet;
    }
    bool read_ahead() const { return cores > 2 || worksheet >= read_ahead_on_two_cores_from; }
    // Otherwise, on two cores, the table's thread is done long before the worksheet: from
    // then the other core inflates it, and no third thread ever competes for the two.
    bool read_ahead_after_table() const { return cores == 2; }
};

void read_shared_strings(const ZipArchive& archive, const WorkbookParts& parts,
                         const ReadLimits& limits, const std::stop_token& stop,
                         std::vector<QString>& strings) {
    if (parts.shared_strings.empty())
        return;
    ZipMemberStream xml = archive.open(parts.shared_strings, limits.member, stop);
    parse_shared_strings(xml, limits.shared_strings, strings);
}

} // namespace

void visit_sheet_rows(const QString& path, const QString& sheet_name, int column_count,
                      const RowVisitor& visit, const ReadOptions& options) {
    const std::stop_token& stop = options.stop;
    const ZipArchive archive(path, stop);
    const ReadLimits limits = options.limits.value_or(ReadLimits::for_file(archive.file_size()));
    const WorkbookParts parts = locate_workbook_parts(archive, limits.member, sheet_name, stop);
    const SheetEntry& sheet = find_sheet(parts, sheet_name);
    const int columns = std::max(column_count, 0);
    const XmlSizes sizes(archive, parts, sheet);
    RowsHint bounded_hint;
    if (options.rows_hint)
        bounded_hint = [&](std::size_t rows) {
            options.rows_hint(
                std::min(rows, std::min(sizes.worksheet, limits.member) / min_row_bytes));
        };
    if (!sizes.threaded()) {
        // Table first, then the worksheet, on this thread: the table's failure comes first.
        std::vector<QString> strings;
        read_shared_strings(archive, parts, limits, stop, strings);
        SharedStringTable shared_strings(std::move(strings));
        ZipMemberStream xml = archive.open(sheet.part, limits.member, stop);
        parse_worksheet(xml, shared_strings, columns, visit, bounded_hint);
        return;
    }
    // The shared strings are read on a thread of their own while the worksheet is parsed
    // here, and the worksheet may be inflated on a third: through a second handle of the
    // archive, as one is not for two threads at once.
    std::optional<SharedStringTable> shared_strings;
    if (parts.shared_strings.empty()) {
        shared_strings.emplace();
    } else {
        shared_strings.emplace(
            [path, &parts, limits, stop](std::vector<QString>& strings) {
                const ZipArchive own(path, stop);
                read_shared_strings(own, parts, limits, stop, strings);
            },
            stop);
    }
    try {
        ZipMemberStream xml = archive.open(sheet.part, limits.member, stop);
        const bool at_once = sizes.read_ahead();
        if (at_once)
            xml.start_read_ahead();
        parse_worksheet(xml, *shared_strings, columns, visit, bounded_hint,
                        !at_once && sizes.read_ahead_after_table());
    } catch (...) {
        shared_strings->wait(); // read first, the table's failure comes first
        throw;
    }
}

SheetRows read_sheet(const QString& path, const QString& sheet_name, int column_count) {
    SheetRows out;
    const std::vector<QString> empty_row(static_cast<std::size_t>(std::max(column_count, 0)));
    visit_sheet_rows(path, sheet_name, column_count, [&](int row_number, std::span<QString> cells) {
        const auto index = static_cast<std::size_t>(row_number - 1);
        if (out.rows.size() <= index)
            out.rows.resize(index + 1, empty_row);
        std::move(cells.begin(), cells.end(), out.rows[index].begin());
    });
    return out;
}

} // namespace tolvar::xlsx
