#pragma once
// Tells assistive tools of a control's changed enabled state. Qt 6.4 updates the state it
// reports when asked, but sends no event when an item's enabled state changes, so tools
// that keep what they were told (AT-SPI's cache) keep announcing a disabled control as
// enabled. The view calls this from the control's own change handler.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tolvar {

class AccessibleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void enabled_changed(QQuickItem* item) const;
};

} // namespace tolvar
