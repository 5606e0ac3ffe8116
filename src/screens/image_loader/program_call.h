#pragma once
// The operator's commands to the machine: the program call of a lookup, the start request
// (Ctrl+Enter) and the prepare command. They run one at a time through a PlcSequence; a
// failure is shown with the `plc_error` popup and leaves the run state to the monitor.
#include "plc/plc_settings.h"
#include "screens/image_loader/plc_sequence.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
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
    ProgramCall(Tolvar* app, RunMonitor* monitor, PopupSlot* popups, QObject* parent = nullptr);

    // UI thread: each queues its command behind the ones asked for before.
    void start_program_call(int program);
    Q_INVOKABLE void plc_run();
    Q_INVOKABLE void prepare_btn();

    // The sequence's task: the program call of `program` with the settings of its request.
    void calling(int program, const PlcConfig& config, std::stop_token stop);

private:
    using Clock = std::chrono::steady_clock;
    // The sequence's task.
    void full_call(int program, const PlcConfig& config, std::stop_token stop);
    void enable_only_call(int program, const PlcConfig& config, std::stop_token stop);
    void hold_already_called();
    void start_pulse(const PlcConfig& config, Clock::time_point due, std::stop_token stop);
    // Any thread: the failure popup.
    void show_plc_error();

    Tolvar* app_;
    RunMonitor* monitor_;
    PopupSlot* popups_;
    PlcSequence sequence_;
    QTimer hold_;                      // UI thread: the 5 s of "already_called"
    Clock::time_point last_release_{}; // the sequence's task only
};

} // namespace tolvar
