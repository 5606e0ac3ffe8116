// HistoryStore::try_write: whether the database would take a run now, without changing it.
#include "history/history_file.h"
#include "history/history_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUuid>

namespace tolvar {
namespace {

// Below this a run may still fit, but the next checkpoint of the journal may not.
constexpr qint64 least_free_bytes = qint64(1024) * 1024;

} // namespace

bool HistoryStore::try_write(const QString& path) {
    if (!begin(path))
        return false;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("the folder %1 does not exist").arg(folder));
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.bytesAvailable() < least_free_bytes)
        return fail(
            QStringLiteral("the file system has %1 bytes free").arg(volume.bytesAvailable()),
            StoreFailure::full);
    // Without a database yet, a scratch one beside it shows that the folder takes one.
    const bool scratch = !info.exists();
    const QString target =
        scratch ? QDir(folder).filePath(QStringLiteral(".history-check-%1.sqlite")
                                            .arg(QUuid::createUuid().toString(QUuid::Id128)))
                : path;
    if (!scratch) {
        const HistoryFileKind kind = identify_history_file(path);
        if (!kind.usable)
            return fail(kind.why, kind.busy ? StoreFailure::busy : StoreFailure::refused);
    }
    bool written = add_connection(target, false);
    if (written) {
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        written = q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                  q.exec(QStringLiteral("CREATE TABLE tolvar_write_check (x BLOB)")) &&
                  q.exec(QStringLiteral("INSERT INTO tolvar_write_check VALUES (zeroblob(4096))"));
        const QSqlError why = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        if (written && scratch)
            written = q.exec(QStringLiteral("CREATE TABLE scratch (x)"));
        if (!written)
            fail_sql(QStringLiteral("writing"), why.isValid() ? why : q.lastError());
    }
    close();
    if (scratch)
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
    return written;
}

} // namespace tolvar
