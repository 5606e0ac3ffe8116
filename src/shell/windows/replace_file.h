#pragma once
// Windows only: replaces a file's content so that a power loss leaves the old file or the
// new one, never a part of either. Free of Qt.
#if defined(_WIN32)
#include <string>

namespace tolvar::windows {

// Writes `bytes` as they are (no line end conversion) to `path`.new, flushes it to the
// disk and moves it over `path` with write-through. On failure `path` is untouched, the
// .new file is removed and `why` says what went wrong.
bool replace_file_durably(const std::wstring& path, const std::string& bytes, std::wstring* why);

// The system's text for the error code `code` (GetLastError), without a trailing line end.
std::wstring error_text(unsigned long code);

} // namespace tolvar::windows

#endif
