/*
 * Answers searches from one folded copy of the list's texts, built at the first need. A search
 * folds its own text the same way, has the copy made through the once flag, then looks into each
 * record's two ranges. The buffer and spans are written only in that single build and just read
 * afterwards.
 */
#include "catalogue/product_filter.h"

#include "catalogue/program_text.h"

#include <algorithm>

namespace tolvar {

// Plain ASCII is lower-cased in place; any other text takes the full Unicode mapping,
// which may change its length.
void ProductFilter::append_folded(const QString& text) const {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        folded_ += fold_width(text.toLower());
        return;
    }
    // Offset before the append, pointer after it: growing may move the buffer.
    const qsizetype at = folded_.size();
    folded_ += text;
    char16_t* c = reinterpret_cast<char16_t*>(folded_.data()) + at;
    for (char16_t* end = c + text.size(); c != end; ++c)
        if (*c >= u'A' && *c <= u'Z')
            *c += u'a' - u'A';
}

void ProductFilter::fold() const {
    std::call_once(folding_, [this] { make_folded(); });
}

void ProductFilter::make_folded() const {
    qsizetype total = 0;
    for (const ProductRecord& record : records_)
        total += record.name.size() + record.program.size();
    folded_.reserve(total + total / 8);
    spans_.reserve(size_t(records_.size()));
    for (const ProductRecord& record : records_) {
        Span span{};
        span.name_at = folded_.size();
        append_folded(record.name);
        // Measured in the buffer, since folding can change a length. Name "AB12" and program "P7"
        // in an empty buffer give 0, 4 and 4, 2; searched apart, they do not match "12p".
        span.name_size = folded_.size() - span.name_at;
        span.program_at = folded_.size();
        append_folded(record.program);
        span.program_size = folded_.size() - span.program_at;
        spans_.push_back(span);
    }
}

ProductList ProductFilter::matching(const QString& search_text) const {
    const QString wanted = fold_width(search_text.toLower()).trimmed();
    // Blank text returns the whole list without building the folded copy.
    if (wanted.isEmpty())
        return records_;
    fold();
    ProductList kept;
    for (qsizetype i = 0; i < records_.size(); ++i) {
        const Span& s = spans_[size_t(i)];
        if (view(s.name_at, s.name_size).contains(wanted) ||
            view(s.program_at, s.program_size).contains(wanted))
            kept.append(records_[i]);
    }
    return kept;
}

} // namespace tolvar
