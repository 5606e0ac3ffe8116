#pragma once
#include <QList>
#include <QString>

namespace tolvar {

// One row of the product workbook.
struct ProductRecord {
    QString line;    // machine line, column 3
    QString program; // program number, column 1
    QString name;    // product name, column 2

    bool operator==(const ProductRecord&) const = default;
};

using ProductList = QList<ProductRecord>;

} // namespace tolvar

// Three QStrings, each relocatable: a growing list moves its records with realloc.
Q_DECLARE_TYPEINFO(tolvar::ProductRecord, Q_RELOCATABLE_TYPE);
