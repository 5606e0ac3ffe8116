#pragma once
// Windows only: readable text of a chain of calls (return addresses), named with DbgHelp
// from the program's symbols (a .pdb beside the executable for MSVC builds, DWARF or the
// export table for MinGW ones). Free of Qt.
#if defined(_WIN32)
#include <string>

namespace tolvar::windows {

// One line per frame, most recent call first:
// "  #<i> <module>(<function>+0x<offset>) [0x<address>]", then " at <file>:<line>" when
// the symbols know it. A frame without a symbol shows its module and address only.
// UI thread (DbgHelp is not thread-safe).
std::string describe_frames(void* const* frames, int count);

} // namespace tolvar::windows

#endif
