#include "shell/windows/console.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>

namespace tolvar::windows {
namespace {

// Whether the stream was handed over by the parent: a file, a pipe or a console.
bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void use_parent_console() {
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    // A console program (tolvar.com) has its console already; a GUI one borrows its parent's.
    if (GetConsoleWindow() == nullptr && (!out || !err) && !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (GetConsoleWindow() == nullptr)
        return;
    SetConsoleOutputCP(CP_UTF8);
    FILE* ignored = nullptr;
    if (!out)
        freopen_s(&ignored, "CONOUT$", "w", stdout);
    if (!err)
        freopen_s(&ignored, "CONOUT$", "w", stderr);
}

} // namespace tolvar::windows

#endif
