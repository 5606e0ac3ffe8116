#pragma once
#include <QString>

namespace tolvar {

// Registers the font file under the name `alias` as well as its own family name, so that
// layouts can ask for it by that name. Returns the font's own family, or an empty text
// when the file could not be loaded.
QString register_font(const QString& font_file, const QString& alias);

} // namespace tolvar
