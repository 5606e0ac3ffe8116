#pragma once
// The station's texts for the layouts: the one table of shell/texts.h, as a singleton of the
// view.
#include "shell/texts.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class StationTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The text of `key` in `language`. A key or language the table does not have is a fault
    // of the layout: it takes the crash path.
    Q_INVOKABLE QString text(const QString& key, const QString& language) const;
};

} // namespace tolvar
