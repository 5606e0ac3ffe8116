#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvar {

// The full-width forms (U+FF01 to U+FF5E, as an input method left in full-width mode types
// them) as the ASCII characters they stand for, and the ideographic space as a space; every
// other character as it is. Each character stays one character.
QString fold_width(const QString& text);
bool is_digit_key(QChar c); // 0-9 in either width
// A scanned or typed program number as the station reads it: width-folded, without the
// white space around it.
QString program_input(const QString& text);
// True when `text` (as program_input reads it) is a program number the operator scanned or
// typed: digits only.
bool is_scanned_number(const QString& text);

// The entry's text as a decimal whole number: white space around it and a leading sign
// are accepted; anything else gives nullopt.
std::optional<long long> parse_whole_number(const QString& text);

// True when `text` can name a file inside a folder: no path separator, no "..", no NUL.
bool is_plain_file_name(const QString& text);

// The path of the file `name` inside `folder`, or nullopt when `name` cannot name one there.
// The result always lies directly in the folder: a name that Qt would read as a path of its
// own (":x" is a resource, "C:x" a drive) stays an ordinary name inside it.
std::optional<QString> file_in_folder(const QString& folder, const QString& name);

// The endings a setup image may have, in the order a lookup tries them.
const QStringList& setup_image_extensions();

// The setup image of `program` in `folder`: the first file named after it with one of the
// setup_image_extensions(), or nullopt.
std::optional<QString> setup_image_path(const QString& folder, const QString& program);

} // namespace tolvar
