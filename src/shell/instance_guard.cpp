#include "shell/instance_guard.h"

#include "shell/file_locations.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tolvar {

#if defined(_WIN32)

bool InstanceGuard::acquire() {
    handle_ = CreateMutexW(nullptr, TRUE, L"my_unique_app_mutex");
    if (handle_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

void InstanceGuard::release() {
    if (handle_) {
        ReleaseMutex(handle_);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

#else

bool InstanceGuard::acquire() {
    const QByteArray path =
        get_app_data_path(QStringLiteral("my_unique_app_mutex.lock")).toLocal8Bit();
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return true; // no lock file can be made: do not keep the operator from working
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void InstanceGuard::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

#endif

} // namespace tolvar
