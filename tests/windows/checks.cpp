// Checks of the station's Windows-only code, run under Wine: `tolvar_windows_checks GROUP`
// runs one group and exits 1 when a check fails. The named-mutex group starts this program
// again as a second process (`probe-mutex NAME`), as a second station would start.
#include "shell/line_ends.h"
#include "shell/throw_trace.h"
#include "shell/windows/app_data.h"
#include "shell/windows/named_mutex.h"
#include "shell/windows/replace_file.h"
#include "shell/windows/stack_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tolvar;

namespace {

// Added to by check() and read once, at the end of wmain, to choose the exit status.
int failures = 0;

// A failed check is counted and the group goes on, so one run reports every failure. Code after a
// check cannot assume that it passed.
void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

std::string narrow(const std::wstring& text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures, the second fills. The length is given explicitly, so no
    // closing zero is counted: one "ồ" is a single wide character and gives a size of 3.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring own_path() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

// Runs this program again with ARGS and returns its exit status (-1: it did not start).
int run_self(const std::wstring& args) {
    // The program's path is quoted so that blanks in it do not split it. `args` is appended as it
    // stands, so the caller must quote where needed. CreateProcessW may write to the command line,
    // hence a string of our own and not a constant.
    std::wstring line = L"\"" + own_path() + L"\" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // After 60 seconds the wait gives up without ending the child. Its exit status then reads as
    // STILL_ACTIVE (259), which matches neither 0 nor 1, so the check on it fails.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

// The second process: 0 when it gets the mutex, 1 when another process holds it, 2 when
// the mutex cannot be made.
int probe_mutex(const wchar_t* name) {
    windows::NamedMutex mutex = windows::acquire_named_mutex(name);
    // Copied before the release, which changes the outcome held in the mutex.
    const windows::MutexOutcome outcome = mutex.outcome;
    windows::release_named_mutex(mutex);
    return outcome == windows::MutexOutcome::acquired         ? 0
           : outcome == windows::MutexOutcome::held_elsewhere ? 1
                                                              : 2;
}

void named_mutex_checks() {
    // The process id keeps this name apart from those of other runs at the same time. The probe
    // gets it as an argument, since its own id differs.
    const std::wstring name = L"tolvar_check_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring probe = L"probe-mutex " + name;
    // Run before this process takes the mutex; afterwards the same probe has to return 1.
    check(run_self(probe) == 0, "with no station running, a start gets the mutex");

    windows::NamedMutex first = windows::acquire_named_mutex(name.c_str());
    check(first.outcome == windows::MutexOutcome::acquired, "the first station gets the mutex");
    check(run_self(probe) == 1, "a second process is refused while the first holds it");

    windows::release_named_mutex(first);
    check(first.outcome != windows::MutexOutcome::acquired, "release forgets the mutex");
    windows::release_named_mutex(first); // a second release does nothing
    check(run_self(probe) == 0, "after the first station released it, the next start runs");
}

// Each row sets APPDATA for this process and nothing restores it, so code added to this group
// after the loop would see the last row's value.
void app_data_checks() {
    struct Row {
        const wchar_t* appdata; // nullptr: the variable is not set
        std::wstring expected;  // empty: the shell's roaming folder, which the check cannot know
    };
    const std::vector<Row> rows = {
        {L"C:\\Users\\an\\AppData\\Roaming", L"C:\\Users\\an\\AppData\\Roaming\\Brenvik\\Tolvar"},
        {L"D:\\Hồ sơ\\ダータ\\", L"D:\\Hồ sơ\\ダータ\\Brenvik\\Tolvar"},
        {nullptr, L""},
        {L"", L""},
    };
    for (const Row& row : rows) {
        // A null value removes the variable, while an empty string leaves it set but empty; the
        // last two rows tell these cases apart.
        SetEnvironmentVariableW(L"APPDATA", row.appdata);
        const std::wstring folder = windows::per_user_data_folder();
        const std::string label =
            row.appdata ? "APPDATA=\"" + narrow(row.appdata) + "\"" : std::string("no APPDATA");
        if (!row.expected.empty()) {
            check(folder == row.expected,
                  label + " gives " + narrow(row.expected) + " (got " + narrow(folder) + ")");
            continue;
        }
        const std::wstring tail = L"\\Brenvik\\Tolvar";
        // The real folder differs between machines, so only its shape is checked: a drive, a colon
        // and a backslash, as in "C:\". The size test comes first so that the two indexes exist.
        const bool absolute = folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\';
        // The size is tested before the subtraction, which would wrap around for a folder shorter
        // than the tail.
        check(absolute && folder.size() > tail.size() &&
                  folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0,
              label + " gives the shell's roaming folder, then Brenvik\\Tolvar (got " +
                  narrow(folder) + ")");
    }
}

std::wstring scratch_folder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends its result with a backslash, so the folder's name follows directly.
    std::wstring folder =
        std::wstring(base) + L"tolvar-check-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::string read_bytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // ReadFile succeeds with 0 bytes at the end of the file, so both conditions are needed to
    // stop.
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void crlf_file_checks() {
    check(platform_line_ends() == LineEnds::crlf, "text files get CR LF line ends on Windows");
    const std::string text = with_line_ends("{\n    \"512\": {}\n}", platform_line_ends());
    check(text == "{\r\n    \"512\": {}\r\n}", "each LF becomes CR LF, once");

    const std::wstring folder = scratch_folder();
    const std::wstring path = folder + L"\\drawings.json";
    std::wstring why;
    // Both ways are needed in this order: the first call finds no file, the second finds the one
    // just written. The contents differ, so the read below shows that the second call took effect.
    check(windows::replace_file_durably(path, "old", &why), "a new file is written");
    check(windows::replace_file_durably(path, text, &why), "an existing file is replaced");
    check(read_bytes(path) == text, "the file holds the CR LF text byte for byte (no CR added)");
    check(!exists(path + L".new"), "no .new file is left beside it");

    const std::wstring missing = folder + L"\\no-config\\config.ini";
    // Cleared so that a reason found afterwards must come from this call.
    why.clear();
    const bool refused = !windows::replace_file_durably(missing, text, &why);
    check(refused && !why.empty(),
          "a file in a missing folder fails with a reason (" + narrow(why) + ")");
    check(!exists(missing), "and nothing is made there");

    // A folder takes the name of the file to be written, so the replacement itself has to fail and
    // the new text must be cleaned up.
    const std::wstring folder_in_the_way = folder + L"\\config.ini";
    CreateDirectoryW(folder_in_the_way.c_str(), nullptr);
    why.clear();
    const bool kept = !windows::replace_file_durably(folder_in_the_way, text, &why);
    check(kept && !why.empty(),
          "a folder in the way of the file is not replaced (" + narrow(why) + ")");
    check((GetFileAttributesW(folder_in_the_way.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
              !exists(folder_in_the_way + L".new"),
          "the folder stays and the .new file is removed");

    // RemoveDirectoryW removes only empty folders, so the contents go before the scratch folder.
    RemoveDirectoryW(folder_in_the_way.c_str());
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Exported and never inlined, so that its name is in the chain whatever symbols DbgHelp
// finds (DWARF or only the export table).
extern "C" __declspec(dllexport) __attribute__((noinline)) void tolvar_check_thrower(int depth) {
    // A call with 2 goes on to 1 and then 0, where it throws, so three frames of this function are
    // on the stack.
    if (depth > 0)
        tolvar_check_thrower(depth - 1);
    else
        throw std::runtime_error("checkpoint 7 has no mark");
    // Having work left after the recursive call keeps it from being a tail call, which could fold
    // the three levels into one frame.
    std::printf("unreachable\n");
}

void throw_trace_checks() {
    std::string message;
    try {
        tolvar_check_thrower(2);
    } catch (const std::exception& e) {
        message = e.what();
    }
    check(message == "checkpoint 7 has no mark", "the exception is caught as usual");
    // Read after the handler has finished: the frames must outlast the exception they belong to.
    const ThrownFrames& thrown = last_thrown_frames();
    check(thrown.count > 0, "the throw left its chain of calls");
    const std::string text = windows::describe_frames(thrown.frames, thrown.count);
    std::printf("%s", text.c_str());
    std::size_t at = 0;
    int seen = 0;
    while ((at = text.find("tolvar_check_thrower", at)) != std::string::npos) {
        ++seen;
        // Steps past the start of this match so that the next search finds a later one.
        ++at;
    }
    check(seen >= 3, "the chain names the throwing function at each of its three levels");
    // Either name will do, because the function's own name may not be among the symbols while the
    // program's file name still shows.
    check(text.find("throw_trace_checks") != std::string::npos ||
              text.find("tolvar_windows_checks.exe") != std::string::npos,
          "the chain goes on below the throwing function, in this program");
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with frame 0.
    check(text.rfind("  #0 ", 0) == 0, "the frames are numbered from the most recent call");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring group = argc > 1 ? argv[1] : L"";
    // The second process leaves here with the probe's own status, which run_self hands back to the
    // named-mutex group; `failures` plays no part in it.
    if (group == L"probe-mutex" && argc > 2)
        return probe_mutex(argv[2]);
    if (group == L"named-mutex")
        named_mutex_checks();
    else if (group == L"app-data")
        app_data_checks();
    else if (group == L"crlf-file")
        crlf_file_checks();
    else if (group == L"throw-trace")
        throw_trace_checks();
    else {
        // No group or an unknown one exits with 2, which keeps a mistyped call apart from a failed
        // check.
        std::printf("usage: tolvar_windows_checks named-mutex|app-data|crlf-file|throw-trace\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
