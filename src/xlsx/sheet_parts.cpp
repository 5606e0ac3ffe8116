#include "xlsx/sheet_parts.h"

#include "xlsx/cell_text.h"
#include "xlsx/xml_scanner.h"

#include <algorithm>
#include <charconv>

namespace tolvar::xlsx {
namespace {

using Token = XmlScanner::Token;

// The sheet size limits of the format; larger numbers mean a damaged worksheet.
constexpr int max_rows = 1048576;
constexpr int max_columns = 16384;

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

// The column of a cell reference such as "C12" (3).
std::optional<int> reference_column(std::string_view ref) {
    int column = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= max_columns; ++i)
        column = column * 26 + (ref[i] - 'A' + 1);
    // The row part is not used: the enclosing row says which row this is.
    if (i == 0 || column > max_columns || i == ref.size() ||
        !std::all_of(ref.begin() + i, ref.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return column;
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

class WorksheetParser {
public:
    WorksheetParser(XmlScanner& scanner, const std::vector<QString>& shared, int column_count,
                    const RowVisitor& visit)
        : scanner_(scanner)
        , shared_(shared)
        , cells_(static_cast<std::size_t>(column_count))
        , visit_(visit) {}

    void run() {
        for (Token t = scanner_.next(); t != Token::EndOfDocument; t = scanner_.next())
            if (t == Token::StartElement && scanner_.name() == "sheetData")
                read_sheet_data();
    }

private:
    void read_sheet_data() {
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
        if (const auto r = scanner_.attribute("r")) {
            const auto number = parse_positive(*r);
            if (!number || *number > max_rows)
                scanner_.fail(QStringLiteral("bad row number '%1'").arg(QLatin1String(*r)));
            row_ = *number;
        } else {
            if (++row_ > max_rows)
                scanner_.fail(QStringLiteral("more rows than a worksheet can hold"));
        }
        for (QString& cell : cells_)
            cell.clear();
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
        if (has_cells)
            visit_(row_, cells_);
    }

    void read_cell() {
        if (const auto r = scanner_.attribute("r")) {
            const auto column = reference_column(*r);
            if (!column)
                scanner_.fail(QStringLiteral("bad cell reference '%1'").arg(QLatin1String(*r)));
            column_ = *column;
        } else if (++column_ > max_columns) {
            scanner_.fail(QStringLiteral("more cells in a row than a worksheet can hold"));
        }
        if (column_ > static_cast<int>(cells_.size())) {
            scanner_.skip_element(); // a column nobody asked for
            return;
        }
        const CellType type = cell_type(scanner_.attribute("t").value_or("n"));
        value_.clear();
        bool has_value = false;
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
                inline_text = read_string_item(scanner_, text_buffer_);
                has_inline = true;
            } else {
                scanner_.skip_element(); // <f> formula text, extensions
            }
        }
        QString& cell = cells_[static_cast<std::size_t>(column_ - 1)];
        if (type == CellType::InlineString && has_inline)
            cell = std::move(inline_text);
        else if (has_value) // a formula without a cached value stays empty
            cell = value_text(type);
    }

    QString value_text(CellType type) {
        switch (type) {
        case CellType::SharedString: {
            std::size_t index = 0;
            const char* const end = value_.data() + value_.size();
            const auto [parsed_end, ec] = std::from_chars(value_.data(), end, index);
            if (value_.empty() || ec != std::errc{} || parsed_end != end || index >= shared_.size())
                scanner_.fail(
                    QStringLiteral("shared string index '%1' is out of range").arg(utf8(value_)));
            return shared_[index];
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

    XmlScanner& scanner_;
    const std::vector<QString>& shared_;
    std::vector<QString> cells_;
    const RowVisitor& visit_;
    int row_ = 0;
    int column_ = 0;
    std::string value_;
    std::string text_buffer_;
};

} // namespace

QString read_string_item(XmlScanner& scanner, std::string& buffer) {
    buffer.clear();
    const std::size_t depth = scanner.depth();
    for (Token t = scanner.next(); !(t == Token::EndElement && scanner.depth() < depth);
         t = scanner.next()) {
        if (t != Token::StartElement)
            continue;
        if (scanner.name() == "t")
            scanner.read_element_text(buffer);
        else if (scanner.name() == "rPh")
            scanner.skip_element();
        // <r> runs are entered: their <t> is read above; <rPr> holds no text.
    }
    unescape_control_characters(buffer);
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

std::vector<QString> parse_shared_strings(ZipMemberStream& xml) {
    XmlScanner scanner(xml);
    std::vector<QString> strings;
    std::string buffer;
    for (Token t = scanner.next(); t != Token::EndOfDocument; t = scanner.next()) {
        if (t != Token::StartElement)
            continue;
        if (scanner.name() == "si") {
            strings.push_back(read_string_item(scanner, buffer));
        } else if (scanner.name() == "sst") {
            // A hint only, bounded by what the document could possibly hold.
            if (const auto count = scanner.attribute("uniqueCount"))
                if (const auto n = parse_positive(*count))
                    strings.reserve(std::min(*n, 1 << 20));
        }
    }
    return strings;
}

void parse_worksheet(ZipMemberStream& xml, const std::vector<QString>& shared_strings,
                     int column_count, const RowVisitor& visit) {
    XmlScanner scanner(xml);
    WorksheetParser(scanner, shared_strings, column_count, visit).run();
}

} // namespace tolvar::xlsx
