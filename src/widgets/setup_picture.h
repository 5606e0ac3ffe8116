#pragma once
// Setup pictures for the view, served as "image://setup/<id>": each is opened by its file
// path (a URL of the file would pass through the QML engine's file selectors, which take a
// picture in a folder "+linux" beside it for the one asked for), decoded off the UI thread
// at the size it is shown at and turned upright by its EXIF orientation.
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <optional>

namespace tolvar {

struct SetupPicture {
    QString path;
    QSize decode_size;   // of the pixels as stored, before they are turned
    int orientation = 1; // EXIF
};

// Decodes `picture`: its pixels at `decode_size`, turned upright. Null when it cannot.
QImage decode_setup_picture(const SetupPicture& picture);

// The pictures the marked images show, by id. Any thread.
class SetupPictures {
public:
    static SetupPictures& instance();
    // The URL under which the view finds `picture`, until it is dropped.
    QString put(const SetupPicture& picture);
    void drop(const QString& url);
    std::optional<SetupPicture> get(const QString& id) const;

private:
    mutable QMutex mutex_;
    QMap<QString, SetupPicture> pictures_;
    quint64 serial_ = 0;
};

class SetupPictureProvider : public QQuickImageProvider {
public:
    SetupPictureProvider()
        : QQuickImageProvider(QQuickImageProvider::Image,
                              QQmlImageProviderBase::ForceAsynchronousImageLoading) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

} // namespace tolvar
