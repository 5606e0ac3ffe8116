#include "shell/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace tolvar {

QString register_font(const QString& font_file, const QString& alias) {
    // The same file is asked for under several names: it is loaded once.
    static QHash<QString, QString> loaded; // file -> family; UI thread only
    auto it = loaded.constFind(font_file);
    if (it == loaded.constEnd()) {
        const int id = QFontDatabase::addApplicationFont(font_file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return QString();
        it = loaded.insert(font_file, families.first());
    }
    QFont::insertSubstitution(alias, *it);
    return *it;
}

} // namespace tolvar
