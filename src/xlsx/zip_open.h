#pragma once
// Opening a zip archive so that a stop request ends the wait for it. zip_open reads the whole
// central directory before it returns, and libzip's work for each member (mktime looks at
// /etc/localtime each time unless TZ is set: 12 us a member on the test machines) makes that
// 0.6 s for a workbook of 50,000 sheets.
#include <QByteArray>
#include <cstdint>
#include <stop_token>

struct zip;

namespace tolvar::xlsx {

// zip_open(path, ZIP_RDONLY); on failure none, with libzip's error code in `code`. A file of
// `file_bytes` that may hold thousands of members is opened on a thread of its own while
// this one waits for it or for `stop`: once stopped, WorkbookError, and the thread closes
// the archive itself when it is done.
zip* open_zip(const QByteArray& path, std::uint64_t file_bytes, const std::stop_token& stop,
              int& code);

} // namespace tolvar::xlsx
