#pragma once
// Serves the QR codes the screens show as "image://qr/<id>". Screens keep their picture
// here under an id of their own; the view asks for it by that id.
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QQuickImageProvider>

namespace tolvar {

class QrImageStore {
public:
    static QrImageStore& instance();
    // Stores `image` and returns the URL under which the view finds it.
    QString put(const QString& owner, const QImage& image);
    QImage get(const QString& id) const;

private:
    mutable QMutex mutex_;
    QMap<QString, QImage> images_; // one picture per owner: the latest
    quint64 serial_ = 0;
};

class QrImageProvider : public QQuickImageProvider {
public:
    QrImageProvider()
        : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

} // namespace tolvar
