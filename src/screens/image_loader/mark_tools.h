#pragma once
// The mark editing tools: the drawing tool column and its checkpoint dialogs, and whether
// the marks are shown on the setup image (the eye). UI thread only.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class MarkTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool eye_open READ eye_open NOTIFY eye_changed)

public:
    using QObject::QObject;

    bool eye_open() const { return eye_open_; }

signals:
    void eye_changed();

private:
    bool eye_open_ = true;
};

} // namespace tolvar
