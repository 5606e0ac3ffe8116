#pragma once
// The toolkit's application with the station's crash path: a failure that escapes any
// operation run by the event loop (input, timers, deferred calls) ends the event loop
// and is reported; the process then ends in order.
#include <QGuiApplication>
#include <QString>

namespace tolvar {

class StationApplication : public QGuiApplication {
public:
    StationApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    bool crashed() const { return crashed_; }
    // Takes a failure that escaped: reports it and stops the event loop.
    void take_crash_path(const std::exception* e);

private:
    bool crashed_ = false;
};

} // namespace tolvar
