#pragma once
#include <QString>
#include <cstddef>
#include <stdexcept>
#include <stop_token>

namespace tolvar::xlsx {

// Any reason a workbook cannot be read; what() is a UTF-8 sentence naming the cause.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& why)
        : std::runtime_error(why.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// A limit in bytes as the refusals name it: in MiB from 1 MiB on.
inline QString byte_limit_text(std::size_t bytes) {
    return bytes >= (std::size_t{1} << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                                           : QStringLiteral("%1 bytes").arg(bytes);
}

// The refusal of what goes beyond one of the reader's limits, told apart from damage.
[[noreturn, gnu::cold]] inline void fail_too_large(const QString& what, const QString& limit) {
    throw WorkbookError(QStringLiteral("too large: %1, limit %2").arg(what, limit));
}

// Every loop of the reader asks between pieces of its work (a window of XML, a row), so
// that a stop request ends a read within milliseconds wherever it is.
inline void throw_if_stopped(const std::stop_token& stop) {
    if (stop.stop_requested()) [[unlikely]]
        throw WorkbookError(QStringLiteral("the read was stopped"));
}

} // namespace tolvar::xlsx
