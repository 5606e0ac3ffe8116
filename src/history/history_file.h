#pragma once
// What a file at the history database's path is, found before anything is written to it,
// and the numbered steps that bring an older format up to the station's.
#include <QString>
#include <QStringList>

namespace tolvar {

// The file format the station writes (PRAGMA user_version); older ones are upgraded.
inline constexpr int history_format = 4;

// PRAGMA application_id of the station's databases from format 3 on: "Tolv".
inline constexpr quint32 history_application_id = 0x546F6C76;

struct HistoryFileKind {
    bool usable = false;
    int format = 0;     // 0: no file, an empty one, or an SQLite file without tables
    bool newer = false; // a later station's format
    bool busy = false;  // another program holds a lock that keeps it from being read
    QString why;        // why it is not usable
};

// Reads the file's header, then its schema through a read-only connection: usable when
// absent, empty, without tables, or a history database of a format up to the station's.
HistoryFileKind identify_history_file(const QString& path);

// The file's first bytes name SQLite, and an application id of 0 or the station's.
bool history_header_sound(const QString& path, QString* why = nullptr);

// The statements that take a file from format `version - 1` to `version` (1 .. 4).
const QStringList& history_upgrade_to(int version);

} // namespace tolvar
