#include "screens/image_loader/message_line.h"

#include <utility>

namespace tolvar {

MessageLine::MessageLine(QObject* parent, Clock clock)
    : QObject(parent)
    , clock_(std::move(clock)) {}

void MessageLine::keep(const QString& message) {
    // A popup's text may run over several lines; the line under the entry holds one.
    const QString line = QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    text_ = clock_().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + line;
    emit changed();
}

void MessageLine::clear() {
    if (text_.isEmpty())
        return;
    text_.clear();
    emit changed();
}

} // namespace tolvar
