/*
 * Finds a text by its id in a fixed table, taking the column that the language name selects.
 */
#include "screens/select_category/browsing_texts.h"

namespace tolvar {
namespace {

struct Entry {
    BrowsingText text;
    // The order of these columns must match the numbers language_column returns, since the number
    // is used directly as the index.
    const char8_t* texts[3]; // English, 日本語, Tiếng Việt
};

const Entry entries[] = {
    {BrowsingText::lines_title,
     {u8"Select Machine Line", u8"ラインを選択", u8"Chọn dây chuyền máy"}},
    {BrowsingText::back_to_operator,
     {u8"Back to the operator screen", u8"操作画面に戻る", u8"Quay lại màn hình vận hành"}},
    {BrowsingText::back_to_lines,
     {u8"Back to the machine lines", u8"ライン選択に戻る", u8"Quay lại chọn dây chuyền"}},
    {BrowsingText::no_products, {u8"No products", u8"製品がありません", u8"Không có mã hàng"}},
};

int language_column(const QString& language) {
    // The name must match exactly, accents included; another spelling falls through to column 0.
    if (language == QString::fromUtf8(reinterpret_cast<const char*>(u8"日本語")))
        return 1;
    if (language == QString::fromUtf8(reinterpret_cast<const char*>(u8"Tiếng Việt")))
        return 2;
    return 0;
}

} // namespace

QString browsing_text(const QString& language, BrowsingText text) {
    const int column = language_column(language);
    // An id that has no row in the table yields a null QString.
    for (const Entry& e : entries)
        if (e.text == text)
            return QString::fromUtf8(reinterpret_cast<const char*>(e.texts[column]));
    return QString();
}

} // namespace tolvar
