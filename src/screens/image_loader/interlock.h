#pragma once
// The interlock between the operator and the machine: what the station knows of the machine
// and of its own screen at the moment a command is asked for, and the rules that decide
// whether the command may go out. A start goes out only for the program on screen, whose
// picture is shown, with nothing over the screen, once per press, and never into a running
// machine; a program call or Servo ON never goes into a running machine. Every command is
// checked when it is asked for and again at the moment it writes (on the sequence's
// thread), so that what changed in between counts.
#include "plc/status_snapshot.h"
#include "shell/texts.h"

#include <QString>
#include <QTime>
#include <mutex>
#include <optional>

namespace tolvar {

// What the rules read. Filled on the UI thread, read on any.
struct MachineView {
    bool operator_screen_shown = true;
    bool overlay_open = false; // a dialog, menu, chooser or the history view over the screen
    bool popup_open = false;
    bool link_up = false;               // the last poll read the status and no answer is overdue
    QTime link_lost_at;                 // when the PLC last answered, while the link is down
    std::optional<int> plc_program;     // the last good poll's, or the one this station called
    std::optional<int> screen_program;  // the program whose setup image is shown
    QString entry_text;                 // what the program entry holds now
    std::optional<int> entry_program;   // that text as a program number
    bool machine_running = false;       // the last good poll said running (1 or 3)
    std::optional<int> running_program; // the program of that run, as far as known
    bool start_under_way = false;       // from a start request until its run is seen
    QString language = default_language(); // of the operator's texts
};

enum class Refusal {
    none,
    covered,         // another screen, a dialog, menu or the history view is over the screen
    popup_open,      // a message is open
    start_under_way, // a start is pending or its pulse is under way
    machine_running,
    plc_offline,
    no_picture,     // no setup image on screen
    entry_differs,  // the entry holds another program than the one shown (a scan not yet shown)
    no_plc_program, // the PLC has not reported its program
    programs_differ,
};

// When the rule is asked: at the operator's request, or at the command's moment, when its
// own popup is open and its own start is under way.
enum class Asked { at_request, at_moment };

enum class Command {
    start,   // the start pulse, for the program on screen
    call,    // the program call of a lookup, for `wanted`
    prepare, // Servo ON
};

// Why `command` for program `wanted` must not go out now; Refusal::none when it may.
Refusal refusal(Command command, const MachineView& view, std::optional<int> wanted, Asked asked);

// The sentence that tells the operator why nothing was sent, in `language`.
QString refusal_text(Command command, Refusal refusal, const MachineView& view,
                     std::optional<int> wanted, const QString& language);

// A start from its request until the machine is seen running it, or seen not to follow it.
class StartWatch {
public:
    void requested();
    void not_sent(); // dropped or failed: the machine got no pulse
    void sent();     // the pulse is over
    // A good poll after the pulse: the run has begun, or, after two polls without it, the
    // machine did not follow.
    void poll(bool running);
    bool under_way() const { return phase_ != Phase::idle; }

private:
    enum class Phase { idle, requested, sent };
    Phase phase_ = Phase::idle;
    int polls_after_ = 0;
};

// The view and the start watch, shared between the UI thread and the sequences' thread.
class Interlock {
public:
    MachineView view() const;

    // UI thread.
    void set_screen(bool operator_screen_shown, bool overlay_open, bool popup_open);
    void set_screen_program(std::optional<int> program);
    void set_entry(const QString& text, std::optional<int> program);
    void set_link(bool up, QTime lost_at);
    void set_language(const QString& language);
    void poll_applied(const StatusSnapshot& snapshot);

    // Any thread.
    void program_called(int program);
    void start_requested();
    void start_not_sent();
    void start_sent();

private:
    mutable std::mutex mutex_;
    MachineView view_;
    StartWatch start_;
};

} // namespace tolvar
