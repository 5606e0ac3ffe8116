#pragma once
// The station's settings file under the test's HOME, written and read as raw bytes, for the
// tests that check what the station stores.
#include <QDir>
#include <QFile>
#include <QTest>

namespace tolvar::testing {

inline QString config_dir() {
    return QDir::home().filePath(".config/Brenvik/Tolvar/config");
}

inline QString config_file() {
    return config_dir() + "/config.ini";
}

inline void write_config(const QByteArray& text) {
    QDir().mkpath(config_dir());
    QFile file(config_file());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

inline QByteArray config_bytes() {
    QFile file(config_file());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tolvar::testing
