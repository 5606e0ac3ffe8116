// The operator screen's side of the checkpoint row and the marks on the setup image.
#include "screens/image_loader/image_loader_screen.h"
#include "shell/task_runner.h"

namespace tolvar {

void ImageLoaderScreen::generate_checkpoint(int n, const QList<int>& p_values, bool running) {
    delete checkpoint_row_;
    checkpoint_row_ = create_checkpoint_row(this, n, p_values, running, [this] {
        defer(this, [this] { show_checkpoints_pos(prg_.load()); });
    });
    checkpoint_row_->green.clear();
    checkpoint_row_->red.clear();
    emit checkpoint_row_changed();
}

void ImageLoaderScreen::show_checkpoints_pos(std::optional<int> prg) {
    if (!zoomable_image_ || !eye_open_)
        return;
    zoomable_image_->check_position(prg, checkpoint_row_ ? checkpoint_row_->green : QList<int>());
}

void ImageLoaderScreen::run_fireworks() {
    emit fireworks_requested();
}

} // namespace tolvar
