#pragma once
// A debounced search: the action runs with the latest text once the text has been still
// for the delay. One restartable single-shot timer on the UI thread, so a burst of
// keystrokes costs no thread and leaves exactly one run. UI thread only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tolvar {

class Debouncer : public QObject {
public:
    explicit Debouncer(std::function<void(const QString&)> action, QObject* parent = nullptr);

    // Holds `text` and (re)starts the wait; an earlier request that has not run is dropped.
    void request(const QString& text, std::chrono::milliseconds delay);
    bool pending() const { return timer_.isActive(); }
    // Drops the request that has not run.
    void cancel() { timer_.stop(); }

private:
    std::function<void(const QString&)> action_;
    QTimer timer_;
    QString text_;
};

} // namespace tolvar
