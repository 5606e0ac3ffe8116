#pragma once
// The settings dialog and the language menu of the operator screen's title bar. The room
// is here so that the dialog's logic lands beside the screen, not inside it.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class SettingsDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")

public:
    using QObject::QObject;
};

} // namespace tolvar
