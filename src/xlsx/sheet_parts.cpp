#include "xlsx/sheet_parts.h"

#include "xlsx/cell_text.h"
#include "xlsx/reader_thread.h"
#include "xlsx/workbook_error.h"
#include "xlsx/xml_scanner.h"
#include "xlsx/zip_archive.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <system_error>

namespace tolvar::xlsx {
namespace {

using Token = XmlScanner::Token;

// The sheet size limits of the format; larger numbers mean a damaged worksheet.
constexpr int max_rows = 1048576;
constexpr int max_columns = 16384;

// What one shared-string item takes besides its text: the QString in a vector that may
// have doubled, and the header and allocator overhead of its heap block.
constexpr std::size_t shared_item_cost = 2 * sizeof(QString) + 32;

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<int> parse_positive(std::string_view digits) {
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || value < 1)
        return std::nullopt;
    return value;
}

// The column of a cell reference such as "C12" (3); beyond max_columns for a column past
// the last one ("XFE1"), none when the reference is malformed.
std::optional<int> reference_column(std::string_view ref) {
    int column = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
        column = std::min(column * 26 + (ref[i] - 'A' + 1), max_columns + 1);
    // The row part is not used: the enclosing row says which row this is.
    if (i == 0 || i == ref.size() ||
        !std::all_of(ref.begin() + i, ref.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return column;
}

QString count_text(int count) {
    return QString::number(count);
}

// A failure of the cell loop, built out of its way.
[[noreturn, gnu::cold, gnu::noinline]] void fail_index(const XmlScanner& scanner,
                                                       const std::string& index) {
    scanner.fail(QStringLiteral("shared string index '%1' is out of range").arg(utf8(index)));
}

enum class CellType { Number, SharedString, InlineString, FormulaString, Boolean, StoredText };

CellType cell_type(std::string_view t) {
    if (t == "n")
        return CellType::Number;
    if (t == "s")
        return CellType::SharedString;
    if (t == "inlineStr")
        return CellType::InlineString;
    if (t == "str")
        return CellType::FormulaString;
    if (t == "b")
        return CellType::Boolean;
    return CellType::StoredText; // "e", "d" and types unknown to this reader
}

QString index_text(std::size_t index, std::size_t digits) {
    QString text = QString::number(index);
    return text.rightJustified(static_cast<qsizetype>(digits), QLatin1Char('0'));
}

class WorksheetParser {
public:
    WorksheetParser(XmlScanner& scanner, const std::stop_token& stop, SharedStringTable& shared,
                    int column_count, const RowVisitor& visit, const RowsHint& rows_hint,
                    ZipMemberStream* read_ahead_after_table)
        : scanner_(scanner)
        , stop_(stop)
        , read_ahead_after_table_(read_ahead_after_table)
        , table_(shared)
        , cells_(static_cast<std::size_t>(column_count))
        , held_in_column_(cells_.size())
        , visit_(visit)
        , rows_hint_(rows_hint) {}

    void run() {
        try {
            if (table_.ready())
                take_table();
            for (Token t = scanner_.next(); t != Token::EndOfDocument; t = scanner_.next()) {
                if (t != Token::StartElement)
                    continue;
                if (scanner_.name() == "sheetData")
                    read_sheet_data();
                else if (scanner_.name() == "dimension")
                    give_rows_hint();
            }
            if (!shared_)
                take_table();
        } catch (...) {
            if (!shared_) {
                // Read in turn, the table's failure or a row held back would have come first.
                take_table();
                for (const HeldString& held : row_refs_) // of the row the failure is in
                    check(held);
            }
            throw;
        }
    }

private:
    // A shared-string cell read before the table was complete.
    struct HeldString {
        std::size_t index;         // into the table
        std::size_t offset;        // where the failure for an index out of range is reported
        std::uint32_t slot;        // in held_cells_, or the column while its row is being read
        std::uint32_t digits : 31; // as written, leading zeros included
        std::uint32_t applies : 1; // 0 once a later cell of the row took the column
    };
    // Beyond this many cells and shared-string references held back, the table is waited
    // for instead: also within a row, as one row may hold any number of cells that name a
    // column again.
    static constexpr std::size_t max_held = std::size_t{1} << 17;
    // No reference of the row being read holds the column (held_in_column_).
    static constexpr std::uint32_t none_held = UINT32_MAX;

    std::size_t held() const { return held_cells_.size() + held_refs_.size() + row_refs_.size(); }

    // From <dimension ref="A1:C10001">: the last row of the range. Whatever else it holds
    // is no failure; the rows themselves say what the worksheet has.
    void give_rows_hint() {
        const auto ref = scanner_.attribute("ref");
        if (!rows_hint_ || rows_seen_ || !ref)
            return;
        std::string_view last = ref->substr(ref->rfind(':') + 1); // npos + 1: all of it
        while (!last.empty() && last.front() >= 'A' && last.front() <= 'Z')
            last.remove_prefix(1);
        if (const auto rows = parse_positive(last); rows && *rows <= max_rows)
            rows_hint_(static_cast<std::size_t>(*rows));
    }

    void read_sheet_data() {
        rows_seen_ = true;
        const std::size_t depth = scanner_.depth();
        for (Token t = scanner_.next(); !(t == Token::EndElement && scanner_.depth() < depth);
             t = scanner_.next()) {
            if (t != Token::StartElement)
                continue;
            if (scanner_.name() == "row")
                read_row();
            else
                scanner_.skip_element();
        }
    }

    void read_row() {
        if (!shared_ && table_.ready()) {
            take_table();
            if (read_ahead_after_table_)
                read_ahead_after_table_->start_read_ahead();
        }
        if (const auto r = scanner_.attribute("r")) {
            const auto number = parse_positive(*r);
            if (!number && r->find_first_not_of("0123456789") == std::string_view::npos &&
                r->find_first_not_of('0') != std::string_view::npos)
                scanner_.fail_too_large("row number '%1'", count_text(max_rows), *r);
            if (!number)
                scanner_.fail_with("bad row number '%1'", *r);
            if (*number > max_rows)
                scanner_.fail_too_large("row number '%1'", count_text(max_rows), *r);
            row_ = *number;
        } else {
            if (++row_ > max_rows)
                scanner_.fail_too_large("rows of the worksheet", count_text(max_rows));
        }
        for (QString& cell : cells_)
            cell.clear();
        std::fill(held_in_column_.begin(), held_in_column_.end(), none_held);
        column_ = 0;
        bool has_cells = false;
        const std::size_t depth = scanner_.depth();
        for (Token t = scanner_.next(); !(t == Token::EndElement && scanner_.depth() < depth);
             t = scanner_.next()) {
            if (t != Token::StartElement)
                continue;
            if (scanner_.name() == "c") {
                read_cell();
                has_cells = true;
            } else {
                scanner_.skip_element();
            }
        }
        if (!has_cells)
            return;
        if (!shared_ && held() + cells_.size() > max_held)
            take_table();
        if (shared_)
            resolve_row_and_visit();
        else
            hold_row();
    }

    void read_cell() {
        if (const auto r = scanner_.attribute("r")) {
            const auto column = reference_column(*r);
            if (!column)
                scanner_.fail_with("bad cell reference '%1'", *r);
            if (*column > max_columns)
                scanner_.fail_too_large("column of cell reference '%1'", count_text(max_columns),
                                        *r);
            column_ = *column;
        } else if (++column_ > max_columns) {
            scanner_.fail_too_large("cells of a row", count_text(max_columns));
        }
        if (column_ > static_cast<int>(cells_.size())) {
            scanner_.skip_element(); // a column nobody asked for
            return;
        }
        const CellType type = cell_type(scanner_.attribute("t").value_or("n"));
        value_.clear();
        bool has_value = scanner_.read_child_text("v", value_);
        QString inline_text;
        bool has_inline = false;
        const std::size_t depth = scanner_.depth();
        for (Token t = scanner_.next(); !(t == Token::EndElement && scanner_.depth() < depth);
             t = scanner_.next()) {
            if (t != Token::StartElement)
                continue;
            if (scanner_.name() == "v") {
                scanner_.read_element_text(value_);
                has_value = true;
            } else if (scanner_.name() == "is") {
                inline_text = *read_string_item(scanner_, text_buffer_);
                has_inline = true;
            } else {
                scanner_.skip_element(); // <f> formula text, extensions
            }
        }
        const auto column = static_cast<std::size_t>(column_ - 1);
        QString& cell = cells_[column];
        if (type == CellType::InlineString && has_inline) {
            overrule_held(column);
            cell = std::move(inline_text);
        } else if (has_value) { // a formula without a cached value stays empty
            overrule_held(column);
            cell = value_text(type, column);
        }
    }

    QString value_text(CellType type, std::size_t column) {
        switch (type) {
        case CellType::SharedString: {
            std::size_t index = 0;
            const char* const end = value_.data() + value_.size();
            const auto [parsed_end, ec] = std::from_chars(value_.data(), end, index);
            const bool number = !value_.empty() && ec == std::errc{} && parsed_end == end;
            if (number && !shared_ && held() >= max_held) {
                take_table();
                resolve_row_refs();
            }
            if (number && !shared_) {
                // The token limit keeps the digits far below 2^31.
                held_in_column_[column] = static_cast<std::uint32_t>(row_refs_.size());
                row_refs_.push_back({index, scanner_.offset(), static_cast<std::uint32_t>(column),
                                     static_cast<std::uint32_t>(value_.size()), 1});
                return {}; // until the table is complete
            }
            if (!number || index >= shared_->size())
                fail_index(scanner_, value_);
            return (*shared_)[index];
        }
        case CellType::Number:
            return number_text(value_);
        case CellType::Boolean:
            return boolean_text(value_);
        case CellType::FormulaString:
        case CellType::InlineString:
            unescape_control_characters(value_);
            return utf8(value_);
        case CellType::StoredText: // "e" (the error text such as "#N/A"), "d" (ISO date)
            return utf8(value_);
        }
        return {};
    }

    // A later cell of the same column in a row replaces the value of an earlier one.
    void overrule_held(std::size_t column) {
        std::uint32_t& held = held_in_column_[column];
        if (held != none_held)
            row_refs_[held].applies = false;
        held = none_held;
    }

    void hold_row() {
        const std::size_t base = held_cells_.size();
        held_rows_.push_back(row_);
        for (QString& cell : cells_)
            held_cells_.push_back(std::move(cell));
        for (HeldString held : row_refs_) {
            held.slot += static_cast<std::uint32_t>(base);
            held_refs_.push_back(held);
        }
        row_refs_.clear();
    }

    // The references of the row being read, once the table is complete.
    void resolve_row_refs() {
        for (const HeldString& held : row_refs_) {
            check(held);
            if (held.applies)
                cells_[held.slot] = (*shared_)[held.index];
        }
        row_refs_.clear();
        std::fill(held_in_column_.begin(), held_in_column_.end(), none_held);
    }

    void resolve_row_and_visit() {
        resolve_row_refs();
        visit_(row_, cells_);
    }

    void check(const HeldString& held) const {
        if (held.index >= shared_->size())
            scanner_.fail_at(held.offset, QStringLiteral("shared string index '%1' is out of range")
                                              .arg(index_text(held.index, held.digits)));
    }

    // Waits for the table, then visits the rows held back in the meantime, giving up their
    // memory as it goes.
    void take_table() {
        shared_ = &table_.wait();
        const std::size_t width = cells_.size();
        std::vector<QString> row_cells(width); // cells_ may hold the row being read
        for (std::size_t first = 0; !held_rows_.empty(); first += width) {
            throw_if_stopped(stop_);
            for (std::size_t c = 0; c < width; ++c) {
                row_cells[c] = std::move(held_cells_.front());
                held_cells_.pop_front();
            }
            for (; !held_refs_.empty() && held_refs_.front().slot < first + width;
                 held_refs_.pop_front()) {
                const HeldString& held = held_refs_.front();
                check(held);
                if (held.applies)
                    row_cells[held.slot - first] = (*shared_)[held.index];
            }
            const int row = held_rows_.front();
            held_rows_.pop_front();
            visit_(row, row_cells);
        }
    }

    XmlScanner& scanner_;
    const std::stop_token& stop_;
    ZipMemberStream* read_ahead_after_table_;
    SharedStringTable& table_;
    const std::vector<QString>* shared_ = nullptr; // once the table is complete
    std::vector<QString> cells_;
    // Per column, where in row_refs_ the reference that holds it is, or none_held.
    std::vector<std::uint32_t> held_in_column_;
    const RowVisitor& visit_;
    const RowsHint& rows_hint_;
    bool rows_seen_ = false; // the hint comes before the rows or not at all
    int row_ = 0;
    int column_ = 0;
    std::string value_;
    std::string text_buffer_;
    // Rows read before the table was complete: their numbers, cells and shared strings.
    std::deque<int> held_rows_;
    std::deque<QString> held_cells_;
    std::deque<HeldString> held_refs_;
    std::vector<HeldString> row_refs_; // of the row being read
};

} // namespace

std::optional<QString> read_string_item(XmlScanner& scanner, std::string& buffer,
                                        std::size_t max_bytes) {
    buffer.clear();
    if (scanner.read_child_text("t", buffer) && buffer.size() > max_bytes)
        return std::nullopt;
    const std::size_t depth = scanner.depth();
    for (Token t = scanner.next(); !(t == Token::EndElement && scanner.depth() < depth);
         t = scanner.next()) {
        if (t != Token::StartElement)
            continue;
        if (scanner.name() == "t") {
            scanner.read_element_text(buffer);
            if (buffer.size() > max_bytes)
                return std::nullopt;
        } else if (scanner.name() == "rPh") {
            scanner.skip_element();
        }
        // <r> runs are entered: their <t> is read above; <rPr> holds no text.
    }
    unescape_control_characters(buffer);
    QString text = QString::fromUtf8(buffer.data(), static_cast<qsizetype>(buffer.size()));
    // fromUtf8 keeps room for a unit per byte: for Japanese text half again the memory the
    // text takes, in a table of a million names hundreds of megabytes.
    if (text.capacity() - text.size() > 8)
        text.squeeze();
    return text;
}

void parse_shared_strings(ZipMemberStream& xml, std::size_t budget, std::vector<QString>& strings) {
    XmlScanner scanner(xml);
    std::string buffer;
    std::size_t used = 0;
    for (Token t = scanner.next(); t != Token::EndOfDocument; t = scanner.next()) {
        if (t != Token::StartElement)
            continue;
        if (scanner.name() == "si") {
            used += shared_item_cost;
            // UTF-8 takes at most 3/2 the bytes of UTF-16 (three for a character UTF-16
            // holds in two): a text of more is surely over, and is not read further.
            std::optional<QString> text;
            if (used <= budget)
                text = read_string_item(scanner, buffer, (budget - used) / 2 * 3);
            if (text)
                used += static_cast<std::size_t>(text->size()) * sizeof(QChar);
            if (!text || used > budget)
                scanner.fail_too_large("the shared strings", byte_limit_text(budget));
            strings.push_back(std::move(*text));
        } else if (scanner.name() == "sst") {
            // A hint only, bounded by what the document could possibly hold.
            if (const auto count = scanner.attribute("uniqueCount"))
                if (const auto n = parse_positive(*count))
                    strings.reserve(std::min(*n, 1 << 20));
        }
    }
}

SharedStringTable::SharedStringTable(std::vector<QString> strings)
    : strings_(std::move(strings))
    , ready_(true) {}

SharedStringTable::SharedStringTable(std::function<void(std::vector<QString>&)> load,
                                     std::stop_token stop)
    : stop_(std::move(stop)) {
    auto run = [this, load = std::move(load)] {
        try {
            load(strings_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        ready_.store(true, std::memory_order_release);
    };
    try {
        thread_ = start_reader_thread(run);
    } catch (const std::system_error&) {
        run();
    }
}

SharedStringTable::~SharedStringTable() {
    if (thread_.joinable())
        thread_.join();
    if (stop_.stop_requested())
        destroy_apart(std::move(strings_));
}

const std::vector<QString>& SharedStringTable::wait() {
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(failure_);
    return strings_;
}

void parse_worksheet(ZipMemberStream& xml, SharedStringTable& shared_strings, int column_count,
                     const RowVisitor& visit, const RowsHint& rows_hint,
                     bool read_ahead_after_table) {
    XmlScanner scanner(xml);
    WorksheetParser(scanner, xml.stop_token(), shared_strings, column_count, visit, rows_hint,
                    read_ahead_after_table ? &xml : nullptr)
        .run();
}

} // namespace tolvar::xlsx
