#pragma once
// The operator's commands to the machine: the program call of a lookup, the start request
// (Ctrl+Enter, the "Start run" control) and the prepare command (Servo ON). They run one at
// a time through a PlcSequence, each under the interlock: checked when asked for and again
// at the moment it writes; one that cannot go out is dropped with the reason, never sent
// later. A failure is shown with the `plc_error` popup and leaves the run state to the
// monitor; a bit it left away from rest is shown in a popup that stays until it is back.
#include "plc/device_operations.h"
#include "plc/plc_link.h"
#include "plc/plc_settings.h"
#include "screens/image_loader/interlock.h"
#include "screens/image_loader/plc_sequence.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <stop_token>

namespace tolvar {

class PopupSlot;
class RunMonitor;
class Tolvar;

class ProgramCall : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")

public:
    // Tells the operator why nothing was sent: in a popup when `popup` and the slot is
    // free, else in the message line. Any thread.
    using Say = std::function<void(const QString& message, bool popup)>;

    ProgramCall(Tolvar* app, RunMonitor* monitor, PopupSlot* popups, Interlock& interlock, Say say,
                QObject* parent = nullptr);
    ~ProgramCall() override;

    // UI thread: each queues its command behind the ones asked for before.
    void start_program_call(int program);
    Q_INVOKABLE void plc_run();
    Q_INVOKABLE void prepare_btn();

    // The sequence's task: the program call of `program` with the settings of its request.
    bool calling(int program, const PlcConfig& config, std::stop_token stop);

private:
    using Clock = std::chrono::steady_clock;
    // The sequence's task.
    bool full_call(int program, const PlcConfig& config, std::stop_token stop);
    bool enable_only_call(int program, const PlcConfig& config, std::stop_token stop);
    void hold_already_called();
    bool start_pulse(const PlcConfig& config, Clock::time_point due, std::stop_token stop);
    bool run_prepare(const QString& file, std::stop_token stop);
    // Why `command` must not go out now (empty: it may), said to the operator when not.
    QString refused(Command command, std::optional<int> program, Asked asked, bool popup);
    SequenceGate gate(Command command, std::optional<int> program);
    void dropped(const QString& why);
    // Any thread: the failure popup.
    void show_plc_error();
    // The bits waiting to be put back, shown while they wait.
    void watch_releases(const PlcConfig& config);
    void show_releases(const std::vector<PendingRelease>& pending);

    Tolvar* app_;
    RunMonitor* monitor_;
    PopupSlot* popups_;
    Interlock& interlock_;
    Say say_;
    PlcSequence sequence_;
    QTimer hold_;                // UI thread: the 5 s of "already_called"
    PlcLink* watched_ = nullptr; // the sequence's task only
    int listener_ = 0;
};

} // namespace tolvar
