#pragma once
// The rows of the product list: one per product record, with its program number and
// product name. The list view makes a row item only for the rows in sight, so a line of
// many products costs no more to show than a short one. UI thread only.
#include "catalogue/product_record.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tolvar {

class ProductListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the product list screen")

public:
    enum Role { program_role = Qt::UserRole + 1, name_role };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Every row goes, then one per record of `rows`, in order (one model reset).
    void show(ProductList rows);
    const ProductList& rows() const { return rows_; }
    // The program of row `row`, or none for a row the list does not have.
    std::optional<QString> program_at(int row) const;

private:
    ProductList rows_;
};

} // namespace tolvar
