/*
 * Decides, from a KeyScene snapshot, what a key does; nothing here acts on the screen itself. Each
 * function is a chain of early returns, so the order of the tests is the precedence between things
 * shown at once. EntryTyping holds the only state: whether digits are new and whether a scan is in
 * progress.
 */
#include "screens/image_loader/operator_keys.h"

#include "catalogue/program_text.h"

namespace tolvar {

namespace {

// Enter after digits that reached the entry.
EnterAction scan_enter(const KeyScene& s) {
    if (s.mark_dialog)
        return EnterAction::nothing; // the digits stay in the entry for after the dialog
    if (s.popup_held)
        return EnterAction::show_scan;
    // An ordinary message on the operator screen fails this test and falls to land_scan, which
    // closes it before the lookup.
    if (s.operator_screen && !s.overlay() && !s.popup_open)
        return EnterAction::look_up;
    return EnterAction::land_scan;
}

} // namespace

EnterAction enter_action(const KeyScene& s, bool ctrl) {
    if (ctrl)
        return EnterAction::start;
    // Tested before scan_typed, so unused scan digits never take Enter away from a field being
    // edited.
    if (s.focus == KeyFocus::text_field)
        return EnterAction::not_mine;
    if (s.scan_typed)
        return scan_enter(s);
    // No new digits: only the operator screen's own Enter, on what it shows.
    if (!s.operator_screen || s.overlay())
        return EnterAction::not_mine;
    if (s.popup_open)
        return s.popup_held ? EnterAction::nothing : EnterAction::acknowledge;
    if (s.mark_dialog)
        return EnterAction::nothing;
    return EnterAction::look_up;
}

EscapeAction escape_action(const KeyScene& s) {
    // A held message is passed over, so Escape still closes, say, the settings beneath it.
    if (s.popup_open && !s.popup_held)
        return EscapeAction::acknowledge;
    if (s.chooser)
        return EscapeAction::close_chooser;
    if (s.settings)
        return EscapeAction::close_settings;
    if (s.menu)
        return EscapeAction::close_menu;
    if (s.history)
        return EscapeAction::close_history;
    if (!s.operator_screen)
        return EscapeAction::leave_screen;
    return EscapeAction::nothing;
}

bool steps_entry(const KeyScene& s) {
    return s.operator_screen && !s.overlay() && !s.mark_dialog && s.focus != KeyFocus::text_field;
}

KeyRoute route_character(const KeyScene& s, QChar c) {
    if (s.focus != KeyFocus::none)
        return KeyRoute::not_mine;
    if (is_digit_key(c))
        return KeyRoute::to_entry;
    if (s.scan_routed && fold_width(QString(c)) == QLatin1String(" "))
        return KeyRoute::dropped;
    return KeyRoute::not_mine;
}

QString EntryTyping::route(const QString& entry_text, QChar digit) {
    QString folded = fold_width(QString(digit));
    typed_ = true;
    // With "513" in the entry, a routed 4 gives "4"; a following 2 gives "42" once the entry holds
    // that "4".
    if (!routing_) {
        routing_ = true;
        return folded;
    }
    return entry_text + folded;
}

} // namespace tolvar
