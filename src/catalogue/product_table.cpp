/*
 * Packs a product list into one text buffer with fixed-size entries, and makes full records again
 * on demand. The constructor does all the writing; the accessors cut views out of the buffer, and
 * the lookups scan the entries in order, building records for matches only.
 */
#include "catalogue/product_table.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace tolvar {

ProductTable::ProductTable(const ProductList& records) {
    // Summed first, so that one check covers every offset and size narrowed to 32 bits below, and
    // the buffer is allocated once.
    qsizetype total = 0;
    for (const ProductRecord& record : records)
        total += record.program.size() + record.name.size();
    // The reader refuses members far smaller than this; offsets are 32 bits.
    if (total > qsizetype(UINT32_MAX))
        throw std::length_error("product table: texts too long");
    text_.reserve(total);
    entries_.reserve(records.size());
    QHash<QString, std::uint32_t> known_lines;
    for (const ProductRecord& record : records) {
        // Lines are numbered as they first appear: P300, P400, P300 store two texts and the
        // indexes 0, 1, 0.
        auto known = known_lines.constFind(record.line);
        if (known == known_lines.constEnd()) {
            known = known_lines.insert(record.line, std::uint32_t(lines_.size()));
            lines_.append(record.line);
        }
        // The entry must come before the appends, while the buffer's size is still this record's
        // start. Program "A1" and name "Bolt" in an empty buffer give 0, 2, 4; the next record
        // starts at 6.
        entries_.append({std::uint32_t(text_.size()), std::uint32_t(record.program.size()),
                         std::uint32_t(record.name.size()), *known});
        text_ += record.program;
        text_ += record.name;
    }
}

// The view points into the table's buffer and must not outlive it; `i` must be below size().
QStringView ProductTable::program(qsizetype i) const {
    const Entry& e = entries_[i];
    return QStringView(text_).mid(e.at, e.program_size);
}

QStringView ProductTable::name(qsizetype i) const {
    const Entry& e = entries_[i];
    return QStringView(text_).mid(qsizetype(e.at) + e.program_size, e.name_size);
}

ProductRecord ProductTable::operator[](qsizetype i) const {
    return {line(i), program(i).toString(), name(i).toString()};
}

ProductList ProductTable::to_list() const {
    ProductList records;
    records.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        records.append((*this)[i]);
    return records;
}

ProductList ProductTable::by_line(const QString& line) const {
    ProductList found;
    const auto at = std::find(lines_.begin(), lines_.end(), line);
    if (at == lines_.end())
        return found;
    // From here whole numbers are compared instead of texts.
    const auto wanted = std::uint32_t(at - lines_.begin());
    for (qsizetype i = 0; i < size(); ++i)
        if (entries_[i].line == wanted)
            found.append((*this)[i]);
    return found;
}

ProductList ProductTable::with_program(QStringView program) const {
    ProductList found;
    for (qsizetype i = 0; i < size(); ++i)
        if (this->program(i) == program)
            found.append((*this)[i]);
    return found;
}

bool ProductTable::operator==(const ProductTable& other) const {
    if (size() != other.size())
        return false;
    // Compared text by text, as the buffers alone cannot tell "AB", "C" from "A", "BC".
    for (qsizetype i = 0; i < size(); ++i)
        if (program(i) != other.program(i) || name(i) != other.name(i) || line(i) != other.line(i))
            return false;
    return true;
}

} // namespace tolvar
