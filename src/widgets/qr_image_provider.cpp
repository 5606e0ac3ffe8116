#include "widgets/qr_image_provider.h"

#include <QMutexLocker>

namespace tolvar {

QrImageStore& QrImageStore::instance() {
    static QrImageStore store;
    return store;
}

QString QrImageStore::put(const QString& owner, const QImage& image) {
    QMutexLocker lock(&mutex_);
    images_.insert(owner, image);
    // A new serial per picture, so the view does not keep showing a cached earlier one.
    return QStringLiteral("image://qr/%1/%2").arg(owner).arg(++serial_);
}

QImage QrImageStore::get(const QString& id) const {
    QMutexLocker lock(&mutex_);
    return images_.value(id.section('/', 0, 0));
}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    QImage image = QrImageStore::instance().get(id);
    if (size)
        *size = image.size();
    return image;
}

} // namespace tolvar
