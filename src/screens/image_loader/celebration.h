#pragma once
// The celebration of a run that ended good: the success show over the operator screen and
// the standing display it plays on. UI thread only.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class Celebration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")

public:
    using QObject::QObject;

    // A run has ended good: the show starts (a call while one is on is ignored by it).
    void run_fireworks() { emit fireworks_requested(); }

signals:
    void fireworks_requested();
};

} // namespace tolvar
