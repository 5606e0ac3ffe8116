#pragma once
// A file's whole content, for tests that check a file was left as it was.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace tolvar::testing {

inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tolvar::testing
