#pragma once
// The line ends of the text files the station writes: CR LF on Windows, LF elsewhere.
// Free of Qt, so that the Windows checks build it without Qt.
#include <string>

namespace tolvar {

enum class LineEnds { lf, crlf };

// The platform's text line ends.
LineEnds platform_line_ends();

// `text` with each LF made the line end `ends`. The text holds LF line ends only.
std::string with_line_ends(std::string text, LineEnds ends);

} // namespace tolvar
