#pragma once
// The browsing screens' own texts (not in the language table): the line selection's
// first title and the names of controls that show an icon only, in the station's three
// languages. Taken on entry, like every text that follows the language.
#include <QString>

namespace tolvar {

enum class BrowsingText {
    lines_title,      // the line selection's title before the catalogue is counted
    back_to_operator, // the line selection's back control
    back_to_lines,    // the product list's back control
    no_products,      // the product list when it shows no row
};

// `language` is a name of the language table; any other name gives the English text.
QString browsing_text(const QString& language, BrowsingText text);

} // namespace tolvar
