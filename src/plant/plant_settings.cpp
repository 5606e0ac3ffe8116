/*
 * Turns the [Plant] section of the configuration into checked PlantSettings. read_plant_settings
 * loads the file and plant_settings_of does the checking, gathering the faults of the separate
 * keys so that one reading can show several. Both URL parsers go through parse_url for the common
 * checks and then apply their own defaults and limits. A result without settings and without an
 * error means that there is no [Plant] section.
 */
#include "plant/plant_settings.h"

#include "shell/ini_file.h"

#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

namespace tolvar {
namespace {

// Returns false so that a check can give its reason and fail in one statement. A null `error`
// means the caller does not want the reason.
bool fault(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// The parts common to both URLs; false with `error` for a scheme not in `schemes`, a
// password in the URL (it belongs in password_file), no host, or a bad port.
bool parse_url(const QString& key, const QString& text, const QStringList& schemes, QUrl& url,
               QString* error) {
    // StrictMode refuses a malformed URL, where QUrl's default mode would try to repair it.
    url = QUrl(text, QUrl::StrictMode);
    if (!url.isValid() || !schemes.contains(url.scheme()))
        return fault(error, QStringLiteral("%1 = %2 is not a URL of the form %3://…")
                                .arg(key, text, schemes.join(QStringLiteral("://… or "))));
    // Never echo what stands where a password would: the URL is shown without it.
    if (!url.password().isEmpty())
        return fault(error, QStringLiteral("%1 holds a password: it belongs in password_file, "
                                           "readable by its owner only")
                                .arg(key));
    if (url.host().isEmpty())
        return fault(error, QStringLiteral("%1 = %2 names no host").arg(key, text));
    // A URL without a port gives -1 here and passes; the callers then put in their default. A port
    // above 65535 has already made the URL invalid.
    if (url.port() == 0)
        return fault(error, QStringLiteral("%1 = %2 has no valid port").arg(key, text));
    return true;
}

const QStringList sslmodes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                              QStringLiteral("prefer"),    QStringLiteral("require"),
                              QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

} // namespace

QString DatabaseTarget::shown() const {
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(dbname);
}

QString BrokerTarget::shown() const {
    return QStringLiteral("%1://%2%3:%4")
        .arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"),
             user.isEmpty() ? QString() : user + QLatin1Char('@'), host)
        .arg(port);
}

std::optional<DatabaseTarget> parse_database_url(const QString& text, QString* error) {
    QUrl url;
    if (!parse_url(QStringLiteral("database"), text,
                   {QStringLiteral("postgresql"), QStringLiteral("postgres")}, url, error))
        return std::nullopt;
    DatabaseTarget t;
    t.user = url.userName();
    t.host = url.host();
    t.port = url.port(5432);
    t.dbname = url.path().mid(1);
    if (t.user.isEmpty() || t.dbname.isEmpty() || t.dbname.contains(QLatin1Char('/'))) {
        fault(error, QStringLiteral("database = %1 is not of the form "
                                    "postgresql://USER@HOST:PORT/DBNAME")
                         .arg(text));
        return std::nullopt;
    }
    const QUrlQuery query(url);
    // Without a query the loop does not run and sslmode stays empty. An unknown option is a fault,
    // so a misspelt sslmode does not pass unnoticed; if sslmode is given twice, the last one
    // counts.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("sslmode")) {
            fault(error,
                  QStringLiteral("database: the option %1 is not known (only sslmode)").arg(name));
            return std::nullopt;
        }
        if (!sslmodes.contains(value)) {
            fault(error, QStringLiteral("database: sslmode=%1 is not one of %2")
                             .arg(value, sslmodes.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        t.sslmode = value;
    }
    return t;
}

std::optional<BrokerTarget> parse_broker_url(const QString& text, QString* error) {
    QUrl url;
    if (!parse_url(QStringLiteral("mqtt"), text, {QStringLiteral("mqtt"), QStringLiteral("mqtts")},
                   url, error))
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) {
        fault(error, QStringLiteral("mqtt = %1: the topics come from topic_prefix, not the URL's "
                                    "path")
                         .arg(text));
        return std::nullopt;
    }
    BrokerTarget t;
    t.tls = url.scheme() == QLatin1String("mqtts");
    t.user = url.userName();
    t.host = url.host();
    // The default port depends on tls, which therefore has to be set first: 8883 for mqtts, 1883
    // for mqtt.
    t.port = url.port(t.tls ? 8883 : 1883);
    return t;
}

bool topic_prefix_valid(const QString& prefix) {
    static const QRegularExpression level(QStringLiteral("^[^/#+\\x00-\\x1f]+$"));
    if (prefix.isEmpty())
        return false;
    // split keeps empty parts and a level needs at least one character, so "/a", "a/" and "a//b"
    // all fail.
    for (const QString& part : prefix.split(QLatin1Char('/')))
        if (!level.match(part).hasMatch())
            return false;
    return true;
}

// Stricter than a prefix level, which may hold a space and has no length limit: "cell 4" is
// refused here but would do as a level of topic_prefix.
bool station_name_valid(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^[^/#+\\s\\x00-\\x1f]{1,64}$"));
    return form.match(name).hasMatch();
}

// A missing section, a missing key and an empty value all fall back to the host name, and an empty
// host name to "station". The result is not checked here; a host name can still fail
// station_name_valid in plant_settings_of.
QString station_name(const IniSection* settings_section) {
    if (settings_section)
        if (auto name = settings_section->value(QStringLiteral("station"));
            name && !name->isEmpty())
            return *name;
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("station") : host;
}

PlantSettingsRead plant_settings_of(const IniSection* plant, const IniSection* settings) {
    PlantSettingsRead read;
    if (!plant)
        return read;
    QStringList faults;
    PlantSettings s;
    QString why;
    // An empty value counts as not given, so a key can be left blank to do without the database;
    // the same holds for mqtt below.
    if (auto url = plant->value(QStringLiteral("database")); url && !url->isEmpty()) {
        s.database = parse_database_url(*url, &why);
        if (!s.database)
            faults << why;
    }
    if (auto url = plant->value(QStringLiteral("mqtt")); url && !url->isEmpty()) {
        s.broker = parse_broker_url(*url, &why);
        if (!s.broker)
            faults << why;
    }
    // Unlike the URLs, an empty prefix is a fault. Only leaving the key out keeps the default.
    if (auto prefix = plant->value(QStringLiteral("topic_prefix")); prefix) {
        s.topic_prefix = *prefix;
        if (!topic_prefix_valid(*prefix))
            faults << QStringLiteral("topic_prefix = %1 is not a topic of one or more levels "
                                     "without wildcards")
                          .arg(*prefix);
    }
    s.password_file = plant->value(QStringLiteral("password_file")).value_or(QString());
    s.ca_file = plant->value(QStringLiteral("ca_file")).value_or(QString());
    s.station = station_name(settings);
    if (!station_name_valid(s.station))
        faults << QStringLiteral("the station name \"%1\" cannot stand in a topic: no white "
                                 "space, '/', '+' or '#', at most 64 characters")
                      .arg(s.station);
    // Asked only when nothing else is wrong: a URL that failed to parse also leaves its target
    // empty and would be reported a second time as missing.
    if (!s.database && !s.broker && faults.isEmpty())
        faults << QStringLiteral("[Plant] names neither a database nor an mqtt broker");
    // One fault withholds all settings, so a good database URL is not used while the mqtt line is
    // wrong.
    if (!faults.isEmpty()) {
        read.error = QStringLiteral("[Plant]: %1").arg(faults.join(QStringLiteral("; ")));
        return read;
    }
    read.settings = s;
    return read;
}

PlantSettingsRead read_plant_settings(const QString& config_file) {
    const IniReadResult file = read_ini_file(config_file);
    // A file that cannot be read is an error, whereas a readable one without [Plant] gives no
    // error and no settings.
    if (!file.document) {
        PlantSettingsRead read;
        read.error = file.error;
        return read;
    }
    return plant_settings_of(file.document->section(QStringLiteral("Plant")),
                             file.document->section(QStringLiteral("Settings")));
}

} // namespace tolvar
