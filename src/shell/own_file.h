#pragma once
// Opening the station's own log and report files for writing: the name must be a regular
// file of its own, so that a symbolic link, a pipe or a device put in its place is refused
// rather than written through.
#include <QFile>
#include <QString>

namespace tolvar {

#if defined(Q_OS_UNIX)
// The file was opened, or why not: a static text, or nullptr for the system's reason in
// errno.
struct OwnFileOpen {
    int fd = -1;
    const char* refusal = nullptr;
};

// POSIX open(2) of `path` with `flags` (O_WRONLY and the like), never following a symbolic
// link at the end of the path and never waiting for the reader of a pipe. Anything but a
// regular file is closed again and refused; O_TRUNC empties only a regular file.
// Async-signal-safe.
OwnFileOpen open_own_file(const char* path, int flags);
#endif

// Opens `file` (its name already set) for writing through open_own_file; false with `why`
// set when it is refused or cannot be opened.
bool open_own_file(QFile& file, QIODevice::OpenMode mode, QString* why);

} // namespace tolvar
