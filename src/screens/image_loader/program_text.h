#pragma once
#include <QString>
#include <optional>

namespace tolvar {

// The entry's text as a decimal whole number: white space around it and a leading sign
// are accepted; anything else gives nullopt.
std::optional<long long> parse_whole_number(const QString& text);

// True when `text` can name a file inside a folder: no path separator, no "..", no NUL.
bool is_plain_file_name(const QString& text);

} // namespace tolvar
