#pragma once
// The catalogue as the station holds it: every record's program number and name in one
// text buffer, each record a few offsets into it, and the machine lines (a handful of
// texts repeated on every row) in a table of their own. Three texts of their own per
// record cost about three times as much (a hundred thousand records: 14 MB against 4.6 MB)
// and as many allocations. Copies share their data (Qt's implicit sharing), so the whole
// table goes to another thread for the price of a pointer; it never changes once built.
#include "catalogue/product_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <iterator>

namespace tolvar {

class ProductTable {
public:
    ProductTable() = default;
    // A list converts implicitly: the reader's result, a test's few records.
    ProductTable(const ProductList& records); // NOLINT(google-explicit-constructor)

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    QStringView program(qsizetype i) const;
    QStringView name(qsizetype i) const;
    const QString& line(qsizetype i) const { return lines_[entries_[i].line]; }
    ProductRecord operator[](qsizetype i) const;

    // The records, in order, as a list of their own.
    ProductList to_list() const;
    // The records of machine line `line`, in order.
    ProductList by_line(const QString& line) const;
    // The records whose program number is exactly `program`, in order.
    ProductList with_program(QStringView program) const;

    bool operator==(const ProductTable& other) const;

    // Each record by value, made as it is reached.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ProductRecord;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = ProductRecord;

        const_iterator() = default;
        const_iterator(const ProductTable* table, qsizetype at)
            : table_(table)
            , at_(at) {}
        ProductRecord operator*() const { return (*table_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const ProductTable* table_ = nullptr;
        qsizetype at_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // A record's texts lie one after the other in `text_`: the program, then the name.
    struct Entry {
        std::uint32_t at;
        std::uint32_t program_size;
        std::uint32_t name_size;
        std::uint32_t line; // in lines_
    };
    QString text_;
    QList<Entry> entries_;
    QStringList lines_;
};

} // namespace tolvar
