#pragma once
#include <QString>

namespace tolvar {

// Appends Qt's own records of level INFO and above to `log_file`, one line each:
// "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message". A file that cannot be opened, or is no
// regular file of its own (a symbolic link, a pipe), is said on stderr and the records
// are dropped: false then.
bool install_log_handler(const QString& log_file);

// The line written for one record (without the line break).
QString format_log_line(const QString& level, const QString& message);

} // namespace tolvar
