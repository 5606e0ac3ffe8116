/*
 * Replaces a file by writing a sibling with the suffix .new, flushing it, closing it and renaming
 * it over the target. The rename is the first step to touch the target, so an earlier failure
 * costs nothing but the sibling. An error code is saved before any cleanup call that could
 * overwrite it.
 */
#include "shell/windows/replace_file.h"

#if defined(_WIN32)
#include <windows.h>

namespace tolvar::windows {
namespace {

bool write_all(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        // WriteFile takes a 32-bit count, so larger content goes in pieces: 2.5 GiB is written as
        // 1, 1 and 0.5 GiB.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : DWORD(left);
        DWORD written = 0;
        // A write that reports success but moves no bytes would repeat forever, so it counts as a
        // failure.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool fail(std::wstring* why, unsigned long code) {
    if (why)
        *why = error_text(code);
    return false;
}

} // namespace

std::wstring error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

bool replace_file_durably(const std::wstring& path, const std::string& bytes, std::wstring* why) {
    const std::wstring next = path + L".new";
    HANDLE file = CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(why, GetLastError());
    const bool written = write_all(file, bytes) && FlushFileBuffers(file);
    const DWORD write_error = written ? 0 : GetLastError();
    // The file was opened without sharing, so the rename would fail while this handle is open.
    CloseHandle(file);
    if (!written || !MoveFileExW(next.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = written ? GetLastError() : write_error;
        DeleteFileW(next.c_str());
        return fail(why, code);
    }
    return true;
}

} // namespace tolvar::windows

#endif
