/*
 * Keeps descriptions of pictures under numbered URLs and decodes a picture when the view asks for
 * it. put files a description and returns its URL, requestImage looks the id up and decodes, and
 * drop ends the entry. One mutex guards the shared map and counter.
 */
#include "widgets/setup_picture.h"

#include "shell/diagnostics.h"
#include "widgets/picture_decoder.h"

#include <QMutexLocker>

namespace tolvar {
namespace {

const QString url_prefix = QStringLiteral("image://setup/");

} // namespace

QImage decode_setup_picture(const SetupPicture& picture) {
    QString why;
    QImage image = decode_picture(picture.path, picture.decode_size, picture.orientation, &why);
    if (image.isNull())
        diag(QStringLiteral("%1: %2").arg(picture.path, why));
    return image;
}

SetupPictures& SetupPictures::instance() {
    static SetupPictures pictures;
    return pictures;
}

QString SetupPictures::put(const SetupPicture& picture) {
    QMutexLocker lock(&mutex_);
    // The counter only rises, so a dropped URL does not come to name a later picture.
    const QString id = QString::number(++serial_);
    pictures_.insert(id, picture);
    return url_prefix + id;
}

void SetupPictures::drop(const QString& url) {
    QMutexLocker lock(&mutex_);
    pictures_.remove(url.mid(url_prefix.size()));
}

std::optional<SetupPicture> SetupPictures::get(const QString& id) const {
    QMutexLocker lock(&mutex_);
    const auto found = pictures_.constFind(id);
    if (found == pictures_.cend())
        return std::nullopt;
    // A copy goes out, so the slow decode runs without the lock and a drop meanwhile cannot
    // disturb it.
    return *found;
}

QImage SetupPictureProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const auto picture = SetupPictures::instance().get(id);
    QImage image = picture ? decode_setup_picture(*picture) : QImage();
    if (size)
        *size = image.size();
    return image;
}

} // namespace tolvar
