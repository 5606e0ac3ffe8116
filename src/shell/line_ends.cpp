/*
 * Chooses the platform's line end and, for CR LF, copies the text with a CR put before each LF.
 */
#include "shell/line_ends.h"

namespace tolvar {

LineEnds platform_line_ends() {
#if defined(_WIN32)
    return LineEnds::crlf;
#else
    return LineEnds::lf;
#endif
}

std::string with_line_ends(std::string text, LineEnds ends) {
    if (ends == LineEnds::lf)
        return text;
    std::string out;
    // Leaves room for one CR per 16 bytes: 1600 bytes reserve 1700.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace tolvar
