/*
 * Reads a password from the first line of a file, on Unix only once the file's mode and owner have
 * passed. A refusal leaves the password unset, while an empty path gives one that is set but
 * empty, so callers can tell the two apart.
 */
#include "plant/password_file.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvar {
namespace {

PasswordRead refused(const QString& why) {
    PasswordRead read;
    read.error = why;
    return read;
}

} // namespace

PasswordRead read_password_file(const QString& path) {
    if (path.isEmpty())
        return PasswordRead{QByteArray(), QString()};
#if defined(Q_OS_UNIX)
    // The mode test looks at the group and other bits: 0640 & 077 leaves 040 and is refused, 0600
    // leaves 0 and passes.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return refused(QStringLiteral("password_file %1 cannot be read").arg(path));
    // Group or others with any access to the file could read the password, or replace it.
    if ((st.st_mode & 077) != 0)
        return refused(QStringLiteral("password_file %1 is open to others (mode %2): it must "
                                      "be readable by its owner only (chmod 600 %1)")
                           .arg(path)
                           .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
    if (st.st_uid != ::geteuid())
        return refused(QStringLiteral("password_file %1 belongs to another user: it must be the "
                                      "station's own, readable by it only")
                           .arg(path));
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(
            QStringLiteral("password_file %1 cannot be read: %2").arg(path, file.errorString()));
    // Line ends of either style go, so "abc\r\n" gives "abc"; spaces stay part of the password.
    QByteArray first = file.readLine(4096);
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    return PasswordRead{first, QString()};
}

} // namespace tolvar
