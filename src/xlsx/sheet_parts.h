#pragma once
// Reading the shared-string table and worksheets, streamed through XmlScanner.
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvar::xlsx {

class XmlScanner;
class ZipMemberStream;

// After the start of an <si> or <is>: the text of its runs joined, without the phonetic
// guide runs (<rPh>) of Japanese workbooks. `buffer` is scratch space reused between calls.
// None for a text of more than `max_bytes` (UTF-8): the scanner then stands inside the item.
std::optional<QString> read_string_item(XmlScanner& scanner, std::string& buffer,
                                        std::size_t max_bytes = std::string::npos);

// Appends the table's items to `strings`. Throws WorkbookError once the table would take more
// than `budget` bytes, counting each item and each character of its text as the memory it
// takes; `strings` then holds the items before.
void parse_shared_strings(ZipMemberStream& xml, std::size_t budget, std::vector<QString>& strings);

// Called for each row holding at least one cell, in worksheet order, with the row number
// (1-based) and the texts of columns 1..column_count ("" where the row has no cell). The
// texts are the visitor's to take: they are not looked at again.
using RowVisitor = std::function<void(int row_number, std::span<QString> cells)>;

// Called at most once, before any row, with the number of rows the worksheet says it spans
// (its <dimension>): a hint for reserving room, not checked against the rows that follow.
using RowsHint = std::function<void(std::size_t rows)>;

// The shared-string table of a workbook, possibly still being read on another thread while
// the worksheet is parsed.
class SharedStringTable {
public:
    // A complete table (empty for a workbook without one).
    explicit SharedStringTable(std::vector<QString> strings = {});
    // Runs `load` on a thread of its own (or here, when no thread can be had): it fills the
    // table it is given. Once `stop` is requested, the table is destroyed apart.
    SharedStringTable(std::function<void(std::vector<QString>&)> load, std::stop_token stop);
    ~SharedStringTable(); // waits for the thread
    SharedStringTable(const SharedStringTable&) = delete;
    SharedStringTable& operator=(const SharedStringTable&) = delete;

    // True once wait() returns at once.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // The complete table; throws what reading it threw.
    const std::vector<QString>& wait();

private:
    std::vector<QString> strings_;
    std::exception_ptr failure_;
    std::stop_token stop_;
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

// Rows are visited in worksheet order. While `shared_strings` is still being read, rows
// using it are held back and visited once it is complete (at most max_held_cells cells and
// references at a time: beyond, the table is waited for); a failure is the one reading the
// table and then the worksheet in turn would give, after the same rows. A stop request
// (`xml`'s token) ends it with WorkbookError.
// With `read_ahead_after_table`, the worksheet is inflated ahead on a thread of its own
// from the moment the table is complete while rows remain: the core the table was read on
// takes the inflating over.
void parse_worksheet(ZipMemberStream& xml, SharedStringTable& shared_strings, int column_count,
                     const RowVisitor& visit, const RowsHint& rows_hint = {},
                     bool read_ahead_after_table = false);

} // namespace tolvar::xlsx
