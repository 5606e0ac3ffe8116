#pragma once
// The setup image shown on the operator screen for one product: its picture, the product
// it belongs to and the size it was given. The view draws the picture; the checkpoint
// marks stored for the product are drawn over it in the colours of the green list.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tolvar {

class ZoomableImage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program lookup")
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QString product_id READ product_id CONSTANT)
    Q_PROPERTY(double width READ width CONSTANT)
    Q_PROPERTY(double height READ height CONSTANT)

public:
    // Fails (throws) when `source` is not a picture that can be read.
    ZoomableImage(const QString& marks_file, const QString& source, double width, double height,
                  QObject* parent = nullptr);

    QString marks_file() const { return marks_file_; }
    QUrl source() const { return QUrl::fromLocalFile(source_path_); }
    QString source_path() const { return source_path_; }
    double width() const { return width_; }
    double height() const { return height_; }
    QString product_id() const { return product_id_; }
    void set_product_id(const QString& id) { product_id_ = id; }
    QObject* sc() const { return sc_; }
    void set_sc(QObject* screen) { sc_ = screen; }

    // Redraws the marks of program `prg`: checkpoint k is green when k - 1 is in `green`.
    void check_position(std::optional<int> prg, const QList<int>& green);
    QList<int> green() const { return green_; }

signals:
    void marks_changed();

private:
    QString marks_file_;
    QString source_path_;
    double width_;
    double height_;
    QString product_id_;
    QObject* sc_ = nullptr;
    QList<int> green_;
};

} // namespace tolvar
