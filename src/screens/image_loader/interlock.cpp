/*
 * Decides whether a start, a program call or Servo ON may go out to the PLC, and words the reason
 * when it may not. Setters and status polls fill one MachineView under a mutex; Interlock::view()
 * hands out a copy, on which refusal() and refusal_text() work without a lock. A StartWatch beside
 * the view bridges the time between a start request and the poll that shows its run. It is told of
 * start_requested() first, then of start_sent() or start_not_sent().
 */
#include "screens/image_loader/interlock.h"

#include "shell/texts.h"

namespace tolvar {
namespace {

constexpr int polls_to_follow = 2;

// The machine is busy with a run, or about to be with the start this station sent.
bool busy(const MachineView& v) {
    return v.machine_running || v.start_under_way;
}

// The first rule broken is the one reported, so the order decides which reason the operator reads.
// A pending start and an open popup refuse only at the request: at the moment of writing, the
// start's own popup and pending state would otherwise refuse it.
Refusal start_rule(const MachineView& v, Asked asked) {
    if (!v.operator_screen_shown || v.overlay_open)
        return Refusal::covered;
    if (asked == Asked::at_request && v.start_under_way)
        return Refusal::start_under_way;
    if (v.machine_running)
        return Refusal::machine_running;
    if (asked == Asked::at_request && v.popup_open)
        return Refusal::popup_open;
    // Has to come before the comparisons: two empty optionals are equal, so an empty entry with no
    // picture would pass the next test, and *v.screen_program further down would read an empty
    // optional.
    if (!v.screen_program)
        return Refusal::no_picture;
    if (v.entry_program != v.screen_program)
        return Refusal::entry_differs;
    if (!v.plc_program)
        return Refusal::no_plc_program;
    if (!v.link_up)
        return Refusal::plc_offline;
    if (*v.plc_program != *v.screen_program)
        return Refusal::programs_differ;
    return Refusal::none;
}

QString program_text(std::optional<int> program) {
    return program ? QString::number(*program) : QStringLiteral("?");
}

QString text(const char* key, const QString& language) {
    return station_text(QString::fromLatin1(key), language);
}

} // namespace

Refusal refusal(Command command, const MachineView& view, std::optional<int> wanted, Asked asked) {
    switch (command) {
    case Command::start:
        return start_rule(view, asked);
    case Command::call:
        if (busy(view))
            return Refusal::machine_running;
        // A later lookup has replaced the program this call was for.
        if (asked == Asked::at_moment && view.screen_program != wanted)
            return Refusal::no_picture;
        return Refusal::none;
    case Command::prepare:
        return busy(view) ? Refusal::machine_running : Refusal::none;
    }
    return Refusal::none;
}

QString refusal_text(Command command, Refusal refusal, const MachineView& v,
                     std::optional<int> wanted, const QString& language) {
    // A run whose program is not known is named by the PLC's program, and by "?" when that is
    // unknown too.
    const QString running = program_text(v.running_program ? v.running_program : v.plc_program);
    switch (refusal) {
    case Refusal::none:
        return QString();
    case Refusal::covered:
        return text("refused_covered", language);
    case Refusal::popup_open:
        return text("refused_popup", language);
    case Refusal::start_under_way:
        return text("refused_start_under_way", language);
    case Refusal::machine_running:
        if (command == Command::call)
            return text("refused_running_call", language).arg(running, program_text(wanted));
        if (command == Command::prepare)
            return text("refused_running_prepare", language).arg(running);
        return text("refused_running_start", language).arg(running);
    case Refusal::plc_offline:
        return text("refused_offline", language)
            .arg(v.link_lost_at.isValid() ? v.link_lost_at.toString(QStringLiteral("HH:mm:ss"))
                                          : QStringLiteral("?"));
    case Refusal::no_picture:
        return text(command == Command::call ? "refused_screen_changed" : "refused_no_picture",
                    language)
            .arg(program_text(wanted));
    case Refusal::entry_differs:
        // Both values go into one arg() call, so a "%2" typed into the entry is not taken for a
        // place marker.
        return text("refused_entry_differs", language)
            .arg(v.entry_text.trimmed(), program_text(v.screen_program));
    case Refusal::no_plc_program:
        return text("refused_no_plc_program", language).arg(program_text(v.screen_program));
    case Refusal::programs_differ:
        return text("refused_programs_differ", language)
            .arg(program_text(v.plc_program), program_text(v.screen_program));
    }
    return QString();
}

void StartWatch::requested() {
    phase_ = Phase::requested;
    polls_after_ = 0;
}

void StartWatch::not_sent() {
    phase_ = Phase::idle;
}

void StartWatch::sent() {
    // After not_sent() has ended the start, a late sent() does not revive it.
    if (phase_ == Phase::requested)
        phase_ = Phase::sent;
}

void StartWatch::poll(bool running) {
    if (phase_ != Phase::sent)
        return;
    // Without a run the first poll after the pulse gives 1 and keeps the start under way; the
    // second gives 2 and ends it. A running poll ends it at once.
    if (running || ++polls_after_ >= polls_to_follow)
        phase_ = Phase::idle;
}

MachineView Interlock::view() const {
    std::lock_guard lock(mutex_);
    MachineView v = view_;
    // Taken from the watch at each call; the field stored in view_ is not kept up to date.
    v.start_under_way = start_.under_way();
    return v;
}

void Interlock::set_screen(bool operator_screen_shown, bool overlay_open, bool popup_open) {
    std::lock_guard lock(mutex_);
    view_.operator_screen_shown = operator_screen_shown;
    view_.overlay_open = overlay_open;
    view_.popup_open = popup_open;
}

void Interlock::set_screen_program(std::optional<int> program) {
    std::lock_guard lock(mutex_);
    view_.screen_program = program;
}

void Interlock::set_entry(const QString& text, std::optional<int> program) {
    std::lock_guard lock(mutex_);
    view_.entry_text = text;
    view_.entry_program = program;
}

void Interlock::set_language(const QString& language) {
    std::lock_guard lock(mutex_);
    view_.language = language;
}

void Interlock::set_link(bool up, QTime lost_at) {
    std::lock_guard lock(mutex_);
    view_.link_up = up;
    view_.link_lost_at = lost_at;
}

void Interlock::poll_applied(const StatusSnapshot& snapshot) {
    std::lock_guard lock(mutex_);
    const bool running = snapshot.running == 1 || snapshot.running == 3;
    view_.plc_program = snapshot.program;
    // Only the change into running sets the program of the run, so a number that changes during
    // the run does not rename it. The test needs the old machine_running and so stands before its
    // assignment.
    if (running && !view_.machine_running)
        view_.running_program = snapshot.program;
    view_.machine_running = running;
    // Under the same lock as machine_running, so busy() sees no gap between the pending start and
    // its run.
    start_.poll(running);
}

void Interlock::program_called(int program) {
    std::lock_guard lock(mutex_);
    // Lets start_rule() compare with the called program before the next poll, which overwrites
    // this value.
    view_.plc_program = program;
}

void Interlock::start_requested() {
    std::lock_guard lock(mutex_);
    start_.requested();
    // A call refused while the start is pending then names the program about to run, not that of
    // an earlier run.
    view_.running_program = view_.plc_program;
}

void Interlock::start_not_sent() {
    std::lock_guard lock(mutex_);
    start_.not_sent();
}

void Interlock::start_sent() {
    std::lock_guard lock(mutex_);
    start_.sent();
}

} // namespace tolvar
