#pragma once
// The product list screen: the products of the chosen machine line.
#include "shell/product_record.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class Tolvar;

class ProductScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString line READ line NOTIFY products_changed)
    Q_PROPERTY(int count READ count NOTIFY products_changed)

public:
    ProductScreen(Tolvar* app, const QString& name, QObject* parent = nullptr);

    QString name() const { return name_; }
    QString line() const { return line_; }
    int count() const { return int(products_.size()); }
    const ProductList& products() const { return products_; }

    Q_INVOKABLE bool on_enter();
    Q_INVOKABLE void go_back();

signals:
    void products_changed();

private:
    Tolvar* app_;
    QString name_;
    QString line_;
    ProductList products_;
};

} // namespace tolvar
