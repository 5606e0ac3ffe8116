#include "shell/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tolvar {

QString register_font(const QString& font_file, const QString& alias) {
    const int id = QFontDatabase::addApplicationFont(font_file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QString();
    QFont::insertSubstitution(alias, families.first());
    return families.first();
}

} // namespace tolvar
