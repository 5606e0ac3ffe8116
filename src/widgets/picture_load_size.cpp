/*
 * Applies the first rule that fits, from an unknown picture size to the search for a JPEG scale,
 * so the later steps can rely on non-empty sizes and a picture that must shrink.
 */
#include "widgets/picture_load_size.h"

#include <cmath>

namespace tolvar {
namespace {

// libjpeg's output side at scale m/8: rounded up.
int scaled_side(int side, int m) {
    return int((qint64(side) * m + 7) / 8);
}

} // namespace

QSize picture_load_size(QSize picture, const QByteArray& format, QSizeF box) {
    const QSize whole_box(int(std::ceil(box.width())), int(std::ceil(box.height())));
    if (picture.isEmpty())
        return whole_box;
    if (whole_box.isEmpty())
        return picture;
    const QSize shown = picture.scaled(whole_box, Qt::KeepAspectRatio);
    if (shown.width() >= picture.width())
        return picture;
    if (format != "jpeg")
        return shown;
    // A 4000 x 3000 JPEG shown at 800 x 600: m = 1 gives 500 x 375, too small; m = 2 gives 1000 x
    // 750, which is returned.
    for (int m = 1; m < 8; ++m) {
        const QSize scaled(scaled_side(picture.width(), m), scaled_side(picture.height(), m));
        if (scaled.width() >= shown.width() && scaled.height() >= shown.height())
            return scaled;
    }
    return picture;
}

} // namespace tolvar
