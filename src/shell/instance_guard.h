#pragma once
// One station per user logon: a named mutex on Windows, an flock(2) on a lock file in the
// per-user data folder elsewhere. The guard is held until release() or destruction.
#include <QString>

#if defined(_WIN32)
#include "shell/windows/named_mutex.h"
#endif

namespace tolvar {

class InstanceGuard {
public:
    InstanceGuard() = default;
    ~InstanceGuard() { release(); }
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the guard; false when another station holds it.
    bool acquire();
    void release();

private:
#if defined(_WIN32)
    windows::NamedMutex mutex_;
#else
    int fd_ = -1;
#endif
};

} // namespace tolvar
