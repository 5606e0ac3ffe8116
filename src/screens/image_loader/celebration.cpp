#include "screens/image_loader/celebration.h"

#include "app/tolvar.h"
#include "shell/task_runner.h"

#include <QTimer>

namespace tolvar {

Celebration::Celebration(Tolvar* app, QObject* parent)
    : QObject(parent)
    , app_(app) {
    defer(this, [this] { init_fw(); });
}

FireworksDisplay* Celebration::add_display(const FireworksDisplay::Settings& settings) {
    auto* display = new FireworksDisplay(settings, this);
    if (app_)
        // Only while no text field has the focus: an "s" typed into a field is the field's.
        app_->register_key_handler(display, [display](const KeyPress& press) {
            return press.focus == KeyFocus::none && display->on_key_down(press.codepoint);
        });
    return display;
}

// The standing display: on the screen for as long as the screen lives; only the key "s"
// starts it.
void Celebration::init_fw() {
    fw_ = add_display(standing_display);
    emit fw_changed();
}

void Celebration::run_fireworks() {
    emit fireworks_requested();
    // A repeated request does not extend the show: one made after 1 s still sees it removed at 3
    // s.
    if (fireworks_running_)
        return;
    fireworks_running_ = true;
    success_show_ = add_display(success_display);
    emit success_show_changed();
    success_show_->start();
    QTimer::singleShot(success_show_ms, Qt::PreciseTimer, this,
                       [this, show = success_show_.data()] { remove_fireworks(show); });
}

void Celebration::remove_fireworks(FireworksDisplay* show) {
    const bool on_screen = show && show == success_show_;
    // The pointer is cleared and the change announced before the delete, so that listeners no
    // longer find the dying display in success_show().
    if (on_screen)
        success_show_ = nullptr;
    fireworks_running_ = false;
    emit success_show_changed();
    if (on_screen)
        delete show; // its key handler and timers go with it
}

} // namespace tolvar
