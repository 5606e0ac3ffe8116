#pragma once
// The station's own texts (the prepare button, the search field's placeholder, accessible
// names, the marks file's failure messages), in the languages of the language table. They
// are kept apart from it so that the language table holds the screen texts alone.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

// The text of `key` in `language`, as StationTexts::text gives it.
QString station_text(const QString& key, const QString& language);

class StationTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The text of `key` in `language`; in English when `language` is not one of the
    // table's; the key itself when it names no text, so that a missing one shows.
    Q_INVOKABLE QString text(const QString& key, const QString& language) const;
};

} // namespace tolvar
