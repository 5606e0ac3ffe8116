#pragma once
// What the window's Enter, Escape, Up, Down and digits do, from what is shown and where the
// keyboard focus is. A scanner types digits and Enter into whatever has the focus; the
// station makes sure they reach the program entry and that Enter acts on what was scanned:
// - digits typed while no text field has the focus go to the program entry, whatever screen,
//   dialog, menu or view is shown; blanks around them are dropped;
// - Enter after such digits (or digits typed into the entry) acts on them: over a message
//   it closes the message first (a held one stays, and the scan is only shown), on a
//   browsing screen or under the history view it returns to the operator screen; with a
//   checkpoint dialog open it waits, so that the placed mark is not lost;
// - Enter without new digits acts only on the operator screen with nothing over it (or
//   closes its message); elsewhere it is the focused control's;
// - a key typed into another text field is that field's;
// - Escape closes the topmost thing open, and leaves a browsing screen.
// Plain functions, so that every case can be tried without a window.
#include "app/key_dispatch.h"

#include <QChar>
#include <QString>

namespace tolvar {

// What is shown when a key comes.
struct KeyScene {
    bool operator_screen = true; // the operator screen is the current screen
    bool popup_open = false;
    bool popup_held = false;  // a message that only the station closes
    bool mark_dialog = false; // the checkpoint dialog holds the dialog slot
    bool settings = false;    // the settings dialog
    bool chooser = false;     // a folder or workbook chooser over it
    bool menu = false;        // the language menu
    bool history = false;     // the run history view
    bool scan_typed = false;  // the entry was typed into since the last Enter, message or change
    bool scan_routed = false; // digits of a scan are being routed to the entry
    KeyFocus focus = KeyFocus::none;

    bool overlay() const { return settings || chooser || menu || history; }
};

enum class EnterAction {
    not_mine,    // the focused control's: the window does nothing with it
    start,       // Ctrl+Enter: the start request, under the interlock's rules
    acknowledge, // close the message
    nothing,     // taken, and nothing is done
    look_up,     // the entry's program, with its PLC call
    land_scan,   // close what is in the way, go to the operator screen, look up with the call
    show_scan,   // look the scan up without a call (a held message allows no command)
};

enum class EscapeAction {
    acknowledge, // close the message
    close_chooser,
    close_settings,
    close_menu,
    close_history,
    leave_screen, // from a browsing screen to the operator screen
    nothing,      // taken; the marked image and the checkpoint dialog have their own Escape
};

enum class KeyRoute {
    not_mine, // to whatever has the focus
    to_entry, // a digit for the program entry
    dropped,  // a blank around a scan
};

EnterAction enter_action(const KeyScene& scene, bool ctrl);
EscapeAction escape_action(const KeyScene& scene);
// Up and Down step the entry's program only on the operator screen with nothing over it
// but a message, and not while another text field has the focus.
bool steps_entry(const KeyScene& scene);
// Where a typed character goes.
KeyRoute route_character(const KeyScene& scene, QChar c);

// What has lately been typed into the program entry: whether it was typed into since the
// operator last acted (an Enter, a message opening, a change of screen or overlay), and
// whether the digits of a scan are being routed to it from elsewhere (the first of them
// replaces the entry's text, as a key typed into the entry replaces its selected text).
class EntryTyping {
public:
    // A digit routed to the entry: the entry's text with it.
    QString route(const QString& entry_text, QChar digit);
    // The entry itself was typed into.
    void typed() { typed_ = true; }
    void message_opened() { typed_ = false; }
    // Enter, or a change of screen or overlay: what comes next is a new scan.
    void acted() {
        typed_ = false;
        routing_ = false;
    }
    // A lookup showed the entry's program: the next routed digit replaces it.
    void looked_up() { routing_ = false; }

    bool scan_typed() const { return typed_; }
    bool routing() const { return routing_; }

private:
    bool typed_ = false;
    bool routing_ = false;
};

} // namespace tolvar
