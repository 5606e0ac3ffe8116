#pragma once
#include <QString>
#include <optional>

namespace tolvar {

// The entry's text as a decimal whole number: white space around it and a leading sign
// are accepted; anything else gives nullopt.
std::optional<long long> parse_whole_number(const QString& text);

// True when `text` can name a file inside a folder: no path separator, no "..", no NUL.
bool is_plain_file_name(const QString& text);

// The path of the file `name` inside `folder`, or nullopt when `name` cannot name one there.
// The result always lies directly in the folder: a name that Qt would read as a path of its
// own (":x" is a resource, "C:x" a drive) stays an ordinary name inside it.
std::optional<QString> file_in_folder(const QString& folder, const QString& name);

} // namespace tolvar
