/*
 * Turns each return address into one line of text by asking Windows for its module and DbgHelp for
 * its function and source line. A lookup that fails does not stop the others, so a frame yields a
 * line in any case. The symbol handler is started on first use and serves later traces too.
 */
#include "shell/windows/stack_trace.h"

#if defined(_WIN32)
// dbghelp.h needs windows.h before it.
#include <windows.h>

#include <dbghelp.h>

#include <cstdio>

namespace tolvar::windows {
namespace {

bool symbols_ready() {
    // The symbol handler is to be started once per process. The static keeps the result, so a
    // failed start is not retried and later frames go without symbols.
    static const bool ready = [] {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }();
    return ready;
}

std::string module_name(const void* address) {
    HMODULE module = nullptr;
    // With these flags the argument is an address inside the module, not a name, and the module's
    // reference count stays as it was, so nothing is to be released.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return "?";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    std::string name(path, length);
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string frame_line(int index, void* frame) {
    const auto address = reinterpret_cast<DWORD64>(frame);
    char text[1024];
    int used = std::snprintf(text, sizeof(text), "  #%d %s(", index, module_name(frame).c_str());
    // SYMBOL_INFO ends in the start of its name array; the 512 bytes after it hold the rest, and
    // MaxNameLen cuts longer names short.
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 512];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 511;
    DWORD64 displacement = 0;
    if (symbols_ready() && SymFromAddr(GetCurrentProcess(), address, &displacement, symbol))
        used += std::snprintf(text + used, sizeof(text) - std::size_t(used), "%s+0x%llx",
                              symbol->Name, static_cast<unsigned long long>(displacement));
    used += std::snprintf(text + used, sizeof(text) - std::size_t(used), ") [0x%llx]",
                          static_cast<unsigned long long>(address));
    std::string line(text, std::size_t(used) < sizeof(text) ? std::size_t(used) : sizeof(text) - 1);
    IMAGEHLP_LINE64 source{};
    source.SizeOfStruct = sizeof(source);
    DWORD column = 0;
    if (symbols_ready() && SymGetLineFromAddr64(GetCurrentProcess(), address, &column, &source))
        line += " at " + std::string(source.FileName) + ":" + std::to_string(source.LineNumber);
    return line + "\n";
}

} // namespace

std::string describe_frames(void* const* frames, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame_line(i, frames[i]);
    return out;
}

} // namespace tolvar::windows

#endif
