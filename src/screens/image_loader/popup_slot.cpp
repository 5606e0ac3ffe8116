/*
 * Holds the state of the popup and the dialog and signals the view when it changes. Requests from
 * other threads are deferred, so the flags are tested when the request is carried out, not when it
 * was made. Ordinary messages go through open(), which respects an open popup, while a held one
 * goes straight to show().
 */
#include "screens/image_loader/popup_slot.h"

#include "shell/task_runner.h"

namespace tolvar {

void PopupSlot::open(const QString& message, bool show_btn, bool error, bool notice) {
    if (popup_open_)
        return; // one popup at a time: a later message is dropped
    show(message, show_btn, error, notice);
}

void PopupSlot::show(const QString& message, bool show_btn, bool error, bool notice) {
    popup_message_ = message;
    popup_show_btn_ = show_btn;
    popup_error_ = error;
    notice_ = notice;
    popup_open_ = true;
    emit popup_changed();
    emit popup_opened(message);
}

// The text and the button flag stay as they were; only the open, error and notice flags are
// cleared.
void PopupSlot::close() {
    popup_open_ = false;
    popup_error_ = false;
    notice_ = false;
    emit popup_changed();
}

void PopupSlot::show_popup(const QString& message, bool show_btn) {
    defer(this, [this, message, show_btn] { open(message, show_btn, false, false); });
}

void PopupSlot::show_error(const QString& message) {
    defer(this, [this, message] { open(message, true, true, false); });
}

void PopupSlot::show_notice(const QString& message) {
    defer(this, [this, message] { open(message, true, false, true); });
}

void PopupSlot::dismiss_popup() {
    // An error stays open here, and popup_closed_by_view() in turn leaves a held message alone.
    defer(this, [this] {
        if (!popup_error_)
            popup_closed_by_view();
    });
}

void PopupSlot::dismiss_state_popup() {
    defer(this, [this] {
        if (!notice_ && !popup_error_)
            popup_closed_by_view();
    });
}

void PopupSlot::acknowledge_popup() {
    defer(this, [this] {
        if (popup_open_ && !popup_held_)
            close();
    });
}

void PopupSlot::hold_popup(const QString& message) {
    defer(this, [this, message] {
        // Repeating the same text emits nothing, so popup_opened is not raised again for it.
        if (popup_held_ && popup_message_ == message)
            return;
        // Set before show(), whose signals make the view read it. The message it covers is not
        // restored on release.
        popup_held_ = true;
        show(message, false, false, false);
    });
}

void PopupSlot::release_held_popup() {
    defer(this, [this] {
        if (!popup_held_)
            return;
        // Cleared before close() emits, so the view does not read a closed popup as still held.
        popup_held_ = false;
        close();
    });
}

void PopupSlot::popup_closed_by_view() {
    if (!popup_open_ || popup_held_)
        return;
    close();
}

void PopupSlot::open_dialog() {
    dialog_open_ = true;
    emit dialog_changed();
}

void PopupSlot::dismiss_dialog() {
    defer(this, [this] {
        if (!dialog_open_)
            return;
        dialog_open_ = false;
        emit dialog_changed();
    });
}

} // namespace tolvar
