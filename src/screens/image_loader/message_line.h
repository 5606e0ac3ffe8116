#pragma once
// The message line under the program entry: the text of the latest popup with the clock
// time it opened, kept until the next lookup. The popup itself still closes as it always
// did (at the next applied poll result, or by the operator); the line lets the operator
// read afterwards what it said. UI thread.
#include <QObject>
#include <QString>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tolvar {

class MessageLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    using Clock = std::function<QTime()>;
    explicit MessageLine(QObject* parent = nullptr, Clock clock = &QTime::currentTime);

    // A popup opened with `message`.
    void keep(const QString& message);
    // A lookup begins.
    void clear();

    // "14:02:11  Image '513' not found.", or empty.
    QString text() const { return text_; }

signals:
    void changed();

private:
    Clock clock_;
    QString text_;
};

} // namespace tolvar
