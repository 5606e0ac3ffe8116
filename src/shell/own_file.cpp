#include "shell/own_file.h"

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvar {

#if defined(Q_OS_UNIX)

OwnFileOpen open_own_file(const char* path, int flags) {
    OwnFileOpen result;
    const int fd = ::open(path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP)
            result.refusal = "it is a symbolic link";
        else if (errno == ENXIO) // a pipe without a reader, a device without its unit
            result.refusal = "it is not a regular file";
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.refusal = "it is not a regular file";
        return result;
    }
    // Only the open had to be non-blocking (a pipe without a reader); writes are plain.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return result;
    }
    result.fd = fd;
    return result;
}

bool open_own_file(QFile& file, QIODevice::OpenMode mode, QString* why) {
    int flags = O_WRONLY | O_CREAT;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    const QByteArray path = QFile::encodeName(file.fileName());
    const OwnFileOpen opened = open_own_file(path.constData(), flags);
    if (opened.fd < 0) {
        *why = opened.refusal ? QString::fromLatin1(opened.refusal) : qt_error_string(errno);
        return false;
    }
    if (!file.open(opened.fd, mode, QFileDevice::AutoCloseHandle)) {
        *why = file.errorString();
        ::close(opened.fd);
        return false;
    }
    return true;
}

#else

// Elsewhere the toolkit's own open is used: the station's folders there are the user's.
bool open_own_file(QFile& file, QIODevice::OpenMode mode, QString* why) {
    if (file.open(mode))
        return true;
    *why = file.errorString();
    return false;
}

#endif

} // namespace tolvar
