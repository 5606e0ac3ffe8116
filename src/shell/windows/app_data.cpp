/*
 * Builds the per-user folder path from APPDATA or, failing that, the shell's known folder; it only
 * composes the text.
 */
#include "shell/windows/app_data.h"

#if defined(_WIN32)
// The shell's headers need windows.h before them.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace tolvar::windows {
namespace {

std::wstring environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    // The first call counts the terminating null, this one does not: a value of 4 characters gives
    // size 5, length 4. If the variable grew in between, length is at least size and the result is
    // empty.
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring roaming_app_data() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        folder = path;
    // The buffer is to be freed after a failed call too; a null pointer is accepted.
    CoTaskMemFree(path);
    return folder;
}

} // namespace

std::wstring per_user_data_folder() {
    std::wstring base = environment_variable(L"APPDATA");
    if (base.empty())
        base = roaming_app_data();
    if (base.empty())
        return {};
    if (base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    return base + L"Brenvik\\Tolvar";
}

} // namespace tolvar::windows

#endif
