#pragma once
// Every text of the station that follows the language, in one table: languages × keys. The
// languages and the number of texts of each row are known to the compiler: a row with a
// text missing does not compile, and text() refuses a key or language the table does not
// have instead of giving a neighbour's text. To add a language, add its name to
// `text_languages` (menu order) and its text to every row of text_rows.h.
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace tolvar {

inline constexpr std::array<std::u8string_view, 3> text_languages = {u8"English", u8"日本語",
                                                                     u8"Tiếng Việt"};
inline constexpr std::size_t language_count = text_languages.size();

// One key and its text in each of N languages.
template <std::size_t N> struct TextRow {
    std::string_view key;
    std::array<std::u8string_view, N> texts;
};

// A row of the station's table: one text per language, no more, no less.
template <typename... Texts> constexpr TextRow<language_count> row(std::string_view key,
                                                                   Texts... texts) {
    static_assert(sizeof...(Texts) == language_count, "one text for each language");
    return {key, {std::u8string_view(texts)...}};
}

// A key or language the table does not have.
struct UnknownText : std::out_of_range {
    using std::out_of_range::out_of_range;
};

// The text of `key` in `language`; throws UnknownText when either is not in the table.
QString station_text(const QString& key, const QString& language);
// The language of a station whose settings name none.
QString default_language();
// The languages, in menu order.
QStringList language_names();
bool has_language(const QString& language);
// Every key of the table, in table order.
QStringList text_keys();

// What a table of `rows` (TextRow<N>) lacks, as "key: language" for every empty text;
// empty when it is complete.
template <typename Rows, std::size_t N>
QStringList missing_texts(const Rows& rows, const std::array<std::u8string_view, N>& languages) {
    QStringList missing;
    for (const TextRow<N>& r : rows)
        for (std::size_t l = 0; l < N; ++l)
            if (r.texts[l].empty())
                missing << QString::fromUtf8(r.key.data(), qsizetype(r.key.size())) + ": " +
                               QString::fromUtf8(reinterpret_cast<const char*>(languages[l].data()),
                                                 qsizetype(languages[l].size()));
    return missing;
}

} // namespace tolvar
