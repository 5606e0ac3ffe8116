#pragma once
// Windows only: the named mutex that keeps one station per user logon. The name lives in
// the logon session's own namespace, so other users' stations do not count. Free of Qt.
#if defined(_WIN32)

namespace tolvar::windows {

enum class MutexOutcome { acquired, held_elsewhere, failed };

struct NamedMutex {
    MutexOutcome outcome = MutexOutcome::failed;
    void* handle = nullptr; // held while `outcome` is acquired
};

// CreateMutexW with initial ownership; held_elsewhere when the name already exists.
NamedMutex acquire_named_mutex(const wchar_t* name);
// ReleaseMutex and CloseHandle; does nothing for a mutex not acquired.
void release_named_mutex(NamedMutex& mutex);

} // namespace tolvar::windows

#endif
