#pragma once
// The plant's password: the first line of a file that only its owner may read. Read when
// a connection is made, on the thread that makes it, and held no longer than that.
#include <QByteArray>
#include <QString>
#include <optional>

namespace tolvar {

struct PasswordRead {
    std::optional<QByteArray> password; // nullopt: refused, with `error`
    QString error;
};

// An empty `path` gives an empty password (none configured). A file that others can read
// or write is refused, and so is one that cannot be read; the error names the file and
// the fix, never the password.
PasswordRead read_password_file(const QString& path);

} // namespace tolvar
