#pragma once
#include <QString>
#include <stdexcept>

namespace tolvar::xlsx {

// Any reason a workbook cannot be read; what() is a UTF-8 sentence naming the cause.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& why)
        : std::runtime_error(why.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace tolvar::xlsx
