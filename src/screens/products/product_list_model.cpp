/*
 * Serves a held list of product records to a view, one row each, and replaces that list only as a
 * whole.
 */
#include "screens/products/product_list_model.h"

namespace tolvar {

int ProductListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    // Turns away an invalid index, one with a parent and a row past the end, so the lookup below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ProductRecord& record = rows_[index.row()];
    switch (role) {
    case program_role:
        return record.program;
    case name_role:
    case Qt::DisplayRole:
        return record.name;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
    return {{program_role, "program"}, {name_role, "name"}};
}

std::optional<QString> ProductListModel::program_at(int row) const {
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_[row].program;
}

void ProductListModel::show(ProductList rows) {
    // The swap has to sit between the two reset calls, or views would keep indexes into the old
    // rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

} // namespace tolvar
