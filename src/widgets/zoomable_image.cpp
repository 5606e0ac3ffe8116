#include "widgets/zoomable_image.h"

#include <QImageReader>
#include <stdexcept>

namespace tolvar {

ZoomableImage::ZoomableImage(const QString& marks_file, const QString& source, double width,
                             double height, QObject* parent)
    : QObject(parent)
    , marks_file_(marks_file)
    , source_path_(source)
    , width_(width)
    , height_(height) {
    // Only the header is read here; the view decodes the picture off the UI thread.
    QImageReader reader(source);
    if (!reader.canRead())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(source, reader.errorString()).toStdString());
}

void ZoomableImage::check_position(std::optional<int>, const QList<int>& green) {
    green_ = green;
    emit marks_changed();
}

} // namespace tolvar
