#include "shell/windows/named_mutex.h"

#if defined(_WIN32)
#include <windows.h>

namespace tolvar::windows {

NamedMutex acquire_named_mutex(const wchar_t* name) {
    NamedMutex mutex;
    HANDLE handle = CreateMutexW(nullptr, TRUE, name);
    if (!handle)
        return mutex;
    // The existing mutex is opened, not owned: this handle is of no use.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        mutex.outcome = MutexOutcome::held_elsewhere;
        return mutex;
    }
    mutex.outcome = MutexOutcome::acquired;
    mutex.handle = handle;
    return mutex;
}

void release_named_mutex(NamedMutex& mutex) {
    if (mutex.outcome != MutexOutcome::acquired)
        return;
    ReleaseMutex(mutex.handle);
    CloseHandle(mutex.handle);
    mutex = NamedMutex{};
}

} // namespace tolvar::windows

#endif
