#pragma once
// The product list's search: a record matches when the lower-cased search text occurs
// anywhere in its lower-cased product name or anywhere in its lower-cased program number
// (Unicode lower-case mapping). Both sides are width-folded (full-width letters and digits
// as ASCII, fold_width), and white space around the search text is dropped, so that text
// typed in full width or scanned with blanks around it finds what it names. The lower-cased texts
// are made once per list, into one buffer (a line may hold a hundred thousand records: one
// allocation per text would cost more than the search), so typing on costs one pass of substring
// searches. fold() may run on any thread, once, while matching() runs on the UI thread: a search
// that comes while another thread folds waits for it. The records never change.
#include "catalogue/product_record.h"

#include <QString>
#include <QStringView>
#include <mutex>
#include <vector>

namespace tolvar {

class ProductFilter {
public:
    explicit ProductFilter(ProductList records = {})
        : records_(std::move(records)) {}
    ProductFilter(const ProductFilter&) = delete;
    ProductFilter& operator=(const ProductFilter&) = delete;

    const ProductList& records() const { return records_; }
    // Makes the lower-cased texts, unless they are made already (any thread).
    void fold() const;
    // The matching records in list order; an empty text keeps every record.
    ProductList matching(const QString& search_text) const;

private:
    // Where a record's lower-cased name and program lie in `folded_`.
    struct Span {
        qsizetype name_at, name_size, program_at, program_size;
    };
    void make_folded() const;
    void append_folded(const QString& text) const;
    QStringView view(qsizetype at, qsizetype size) const {
        return QStringView(folded_).mid(at, size);
    }

    const ProductList records_;
    mutable std::once_flag folding_;
    mutable QString folded_;
    mutable std::vector<Span> spans_; // one per record
};

} // namespace tolvar
