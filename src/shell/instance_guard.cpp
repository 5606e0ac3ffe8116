#include "shell/instance_guard.h"

#include "shell/file_locations.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tolvar {

#if defined(_WIN32)

bool InstanceGuard::acquire() {
    mutex_ = windows::acquire_named_mutex(L"my_unique_app_mutex");
    // A mutex that cannot be made at all does not keep the operator from working.
    return mutex_.outcome != windows::MutexOutcome::held_elsewhere;
}

void InstanceGuard::release() {
    windows::release_named_mutex(mutex_);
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
