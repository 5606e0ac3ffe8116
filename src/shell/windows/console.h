#pragma once
// Windows only: the console of the modes that print (--help, --check, --export-history,
// a refused command line). Free of Qt.
#if defined(_WIN32)

namespace tolvar::windows {

// tolvar.exe is a GUI program, which Windows starts without a console: its standard
// output and error go nowhere unless they were redirected. This attaches it to the
// console of the program that started it (cmd, PowerShell), if there is one, for the
// streams that were not redirected, and makes that console show UTF-8. cmd does not wait
// for a GUI program, so there the exit status is lost; tolvar.com, the console companion,
// prints and returns its status as any console program does.
void use_parent_console();

} // namespace tolvar::windows

#endif
