#pragma once
// Reading the shared-string table and worksheets, streamed through XmlScanner.
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar::xlsx {

class XmlScanner;
class ZipMemberStream;

// After the start of an <si> or <is>: the text of its runs joined, without the phonetic
// guide runs (<rPh>) of Japanese workbooks. `buffer` is scratch space reused between calls.
QString read_string_item(XmlScanner& scanner, std::string& buffer);

std::vector<QString> parse_shared_strings(ZipMemberStream& xml);

// Called for each row holding at least one cell, in worksheet order, with the row number
// (1-based) and the texts of columns 1..column_count ("" where the row has no cell).
using RowVisitor = std::function<void(int row_number, std::span<const QString> cells)>;

void parse_worksheet(ZipMemberStream& xml, const std::vector<QString>& shared_strings,
                     int column_count, const RowVisitor& visit);

} // namespace tolvar::xlsx
