#pragma once
// A probe of the UI thread and the window's frames for the engineers' measurements, off
// unless TOLVAR_UI_PROBE names a file. It appends one line per event to that file, each
// stamped with the monotonic clock in ms (the clock of CLOCK_MONOTONIC, so that a script
// can set its own times beside them):
//   gap T MS      the UI thread ran no timer for MS ms (> 4 ms), ending at T: as long as
//                 the longest piece of work it did in between (a 1 ms timer measures it;
//                 TOLVAR_UI_PROBE_TICK=0 leaves the timer out, for CPU measurements)
//   frame T       a frame of the window was swapped to the screen, at T
//   mark T NAME   a step of the station ("shown": the window is shown, which also counts
//                 as a tick; "screens": the screens are created)
#include <QObject>
#include <QString>
#include <memory>

class QQuickWindow;

namespace tolvar {

class UiProbe : public QObject {
public:
    // The probe the environment asks for, owned by `window`; nullptr when none is asked for.
    static UiProbe* from_environment(QQuickWindow* window);
    ~UiProbe() override;

    // Writes "mark T NAME" (any thread).
    void mark(const QString& name);

private:
    UiProbe(QQuickWindow* window, const QString& file, bool tick);
    void write(const QByteArray& line);
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace tolvar
