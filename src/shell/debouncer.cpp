/*
 * Each request stores its text and restarts one timer, whose timeout passes the text stored last
 * to the action.
 */
#include "shell/debouncer.h"

namespace tolvar {

Debouncer::Debouncer(std::function<void(const QString&)> action, QObject* parent)
    : QObject(parent)
    , action_(std::move(action)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { action_(text_); });
}

void Debouncer::request(const QString& text, std::chrono::milliseconds delay) {
    text_ = text;
    timer_.start(delay);
}

} // namespace tolvar
