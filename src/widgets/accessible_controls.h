#pragma once
// The station's controls as assistive tools see them, with their enabled state. Qt 6.4
// tells assistive tools the name, role, place and focus of a Qt Quick control, but never
// that it is disabled, so a tool announces a disabled button as one that can be pressed.
// The station's buttons (those whose layout declares `stationControl`) are described by an
// interface of the station's own, which says so; and their layouts report each change of
// their enabled state (AccessibleState), which Qt 6.4 does not report either.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tolvar {

// Installs the interface; after the first window exists, so that it is asked before Qt
// Quick's own. Once per process.
void install_accessible_controls();

class AccessibleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The control `item` has become enabled or disabled.
    Q_INVOKABLE void enabled_changed(QQuickItem* item) const;
};

} // namespace tolvar
