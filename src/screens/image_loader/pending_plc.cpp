// Temporary until the PLC link lands.
#include "screens/image_loader/image_loader_screen.h"
namespace tolvar {
void ImageLoaderScreen::load_plc_stats(std::stop_token) {}
void ImageLoaderScreen::calling(int, std::stop_token) {}
void ImageLoaderScreen::plc_run() {}
void ImageLoaderScreen::prepare_btn() {}
void ImageLoaderScreen::show_checkpoints_pos(std::optional<int>) {}
} // namespace tolvar
