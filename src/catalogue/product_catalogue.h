#pragma once
// The product catalogue: the products the line can run, read from the product workbook.
#include "catalogue/product_record.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace tolvar {

struct CatalogueReadResult {
    std::optional<ProductList> records; // unset when the workbook could not be read
    QString error;                      // why, naming the file; empty on success
};

// Reads worksheet "プログレス": row 1 is the header; every later row whose column 1 (the
// program number) is not empty gives a record of columns 1-3, in workbook order,
// duplicates included. Never throws.
// With a stop token, a stop request ends the read within milliseconds, on every thread of
// the reader (the result is then a failure).
CatalogueReadResult read_product_workbook(const QString& path, std::stop_token stop = {});

} // namespace tolvar
