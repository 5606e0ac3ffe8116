#pragma once
// The [Plant] section of config.ini: where the station reports its runs (a PostgreSQL
// database) and its live state (an MQTT broker). Without the section nothing of the plant
// runs. The password is never part of these settings: it stays in its file until a
// connection needs it (read_password_file).
#include <QString>
#include <optional>

namespace tolvar {

class IniSection;

// postgresql://USER@HOST:PORT/DBNAME[?sslmode=...]
struct DatabaseTarget {
    QString user;
    QString host;
    int port = 5432;
    QString dbname;
    QString sslmode; // empty: libpq's default ("prefer")
    // "user@host:port/dbname", for the link line and the diagnostic output.
    QString shown() const;
};

// mqtt://[USER@]HOST:PORT or mqtts://[USER@]HOST:PORT
struct BrokerTarget {
    QString user; // empty: no user name is sent
    QString host;
    int port = 1883;
    bool tls = false;
    QString shown() const;
};

struct PlantSettings {
    std::optional<DatabaseTarget> database;
    std::optional<BrokerTarget> broker;
    QString topic_prefix = QStringLiteral("tolvar");
    QString password_file; // empty: no password
    QString ca_file;       // empty: the system's certificate authorities
    QString station;       // the station's name in run ids and topics
};

struct PlantSettingsRead {
    std::optional<PlantSettings> settings; // nullopt: no [Plant] section, or a fault
    QString error;                         // the faults, one sentence each; empty without
};

// Parses the URLs; a fault names the key and what is wrong with it.
std::optional<DatabaseTarget> parse_database_url(const QString& text, QString* error);
std::optional<BrokerTarget> parse_broker_url(const QString& text, QString* error);
// A topic prefix of one or more levels ("tolvar", "acme/plant1/assembly"): no wildcards,
// no empty level, no leading or trailing slash.
bool topic_prefix_valid(const QString& prefix);
// A station name that can stand in a topic level and a run id.
bool station_name_valid(const QString& name);

// The station's name: config.ini's `station` in [Settings], or the host name.
QString station_name(const IniSection* settings_section);

// From the file's [Plant] and [Settings] sections; nullopt settings without [Plant].
PlantSettingsRead plant_settings_of(const IniSection* plant, const IniSection* settings);
// Reads config.ini itself.
PlantSettingsRead read_plant_settings(const QString& config_file);

} // namespace tolvar
