// The [Plant] section and the password file: what is taken, what is refused and with which
// words (never the password), and the station's name.
#include "plant/password_file.h"
#include "plant/plant_settings.h"
#include "shell/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;

namespace {

// Parses the text as the ini file would be and hands over both sections, as the station's name
// stands in [Settings] and the rest in [Plant]. A fixture that does not parse ends the program, so
// it cannot pass for a refused setting.
PlantSettingsRead read_text(const QByteArray& text) {
    const auto doc = IniDocument::parse(text);
    if (!doc)
        qFatal("fixture is not INI");
    return plant_settings_of(doc->section("Plant"), doc->section("Settings"));
}

} // namespace

class TestPlantSettings : public QObject {
    Q_OBJECT

private slots:
    // No settings and no error together mean that the plant link is not wanted. A refusal also has
    // no settings but says why, so a caller has to look at both.
    void without_the_section_nothing_runs() {
        const PlantSettingsRead read = read_text("[Settings]\nlanguage = English\n");
        QVERIFY(!read.settings);
        QVERIFY(read.error.isEmpty());
    }

    // The expected database and broker are the texts that shown() gives. An empty text stands for
    // a part that is not set, and a null station for the name station_name finds by itself.
    void taken_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("station");
        // What the ini leaves out shows as its default: an empty sslmode and the prefix tolvar.
        QTest::newRow("both, defaults")
            << QByteArray("[Settings]\nstation = P110-1\n[Plant]\ndatabase = "
                          "postgresql://tolvar@db.plant:5433/plant\nmqtt = mqtt://broker:1883\n")
            << "tolvar@db.plant:5433/plant"
            << ""
            << "mqtt://broker:1883"
            << "tolvar"
            << "P110-1";
        // Neither URL names a port, so 5432 and 8883 are filled in. The sslmode is kept in its own
        // field and does not appear in the shown URL.
        QTest::newRow("sslmode, mqtts, a plant's namespace")
            << QByteArray("[Settings]\nstation = BL600\n[Plant]\ndatabase = "
                          "postgresql://st@10.0.0.5/plant?sslmode=verify-full\nmqtt = "
                          "mqtts://line@broker\ntopic_prefix = acme/plant1/assembly\n")
            << "st@10.0.0.5:5432/plant"
            << "verify-full"
            << "mqtts://line@broker:8883"
            << "acme/plant1/assembly"
            << "BL600";
        QTest::newRow("database only, the host name as station")
            << QByteArray("[Plant]\ndatabase = postgres://st@h:1/d\n") << "st@h:1/d"
            << ""
            << ""
            << "tolvar" << QString();
    }
    void taken() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, database);
        QFETCH(QString, sslmode);
        QFETCH(QString, broker);
        QFETCH(QString, prefix);
        QFETCH(QString, station);
        const PlantSettingsRead read = read_text(ini);
        QVERIFY2(read.settings, qPrintable(read.error));
        // Guards the optional before reading it, so an unset database compares equal to the empty
        // column instead of being dereferenced.
        QCOMPARE(read.settings->database ? read.settings->database->shown() : QString(), database);
        QCOMPARE(read.settings->database ? read.settings->database->sslmode : QString(), sslmode);
        QCOMPARE(read.settings->broker ? read.settings->broker->shown() : QString(), broker);
        QCOMPARE(read.settings->topic_prefix, prefix);
        // The fallback is asked for at run time because it depends on the machine. The check after
        // it makes sure that the two sides are not equal merely by both being empty.
        QCOMPARE(read.settings->station, station.isEmpty() ? station_name(nullptr) : station);
        QVERIFY(!read.settings->station.isEmpty());
    }

    // Each row gives only a piece of the expected message, so the wording around it may change
    // without touching the table.
    void refused_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("words");
        QTest::newRow("password in the URL")
            << QByteArray("[Plant]\ndatabase = postgresql://st:hunter2@h/d\n")
            << "holds a password: it belongs in password_file";
        QTest::newRow("no user") << QByteArray("[Plant]\ndatabase = postgresql://h/d\n")
                                 << "postgresql://USER@HOST:PORT/DBNAME";
        QTest::newRow("no database name") << QByteArray("[Plant]\ndatabase = postgresql://u@h\n")
                                          << "postgresql://USER@HOST:PORT/DBNAME";
        QTest::newRow("another scheme") << QByteArray("[Plant]\ndatabase = mysql://u@h/d\n")
                                        << "is not a URL of the form postgresql://";
        QTest::newRow("unknown sslmode")
            << QByteArray("[Plant]\ndatabase = postgresql://u@h/d?sslmode=maybe\n")
            << "sslmode=maybe is not one of";
        // Options other than sslmode are refused by name and not passed over, so host cannot
        // quietly point the connection elsewhere.
        QTest::newRow("another option")
            << QByteArray("[Plant]\ndatabase = postgresql://u@h/d?host=evil\n")
            << "the option host is not known";
        // 99999 is above 65535, the highest port there is.
        QTest::newRow("bad port") << QByteArray("[Plant]\nmqtt = mqtt://h:99999\n")
                                  << "is not a URL";
        QTest::newRow("broker with a path") << QByteArray("[Plant]\nmqtt = mqtt://h/topic\n")
                                            << "the topics come from topic_prefix";
        // In MQTT # is a wildcard for subscribing and may not stand in a topic that is published
        // to.
        QTest::newRow("wildcard prefix")
            << QByteArray("[Plant]\nmqtt = mqtt://h\ntopic_prefix = acme/#\n")
            << "topic_prefix = acme/# is not a topic";
        QTest::newRow("empty level")
            << QByteArray("[Plant]\nmqtt = mqtt://h\ntopic_prefix = a//b\n") << "is not a topic";
        // A slash separates topic levels, so line/1 would become two levels where one station is
        // meant.
        QTest::newRow("station with a slash")
            << QByteArray("[Settings]\nstation = line/1\n[Plant]\nmqtt = mqtt://h\n")
            << "the station name \"line/1\" cannot stand in a topic";
        // With the section there but no target in it the answer is an error, unlike a missing
        // section, which is silent.
        QTest::newRow("nothing named") << QByteArray("[Plant]\ntopic_prefix = x\n")
                                       << "names neither a database nor an mqtt broker";
    }
    void refused() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, words);
        const PlantSettingsRead read = read_text(ini);
        QVERIFY(!read.settings);
        QVERIFY2(read.error.contains(words), qPrintable(read.error));
        QVERIFY(read.error.startsWith("[Plant]: "));
        // Checked on every row, though only the first holds this password: its message has to
        // explain the refusal without quoting the URL.
        QVERIFY(!read.error.contains("hunter2"));
    }

    // The mode is written in octal as for chmod. The rows run from modes that are taken to modes
    // that give group or others a right.
    void password_file_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("password");
        // Both the carriage return and the line feed have to go, or they would be sent as part of
        // the password.
        QTest::newRow("owner only, line end taken off")
            << 0600 << QByteArray("s3cret\r\n") << QString() << QByteArray("s3cret");
        QTest::newRow("read-only for the owner")
            << 0400 << QByteArray("s3cret") << QString() << QByteArray("s3cret");
        QTest::newRow("only the first line")
            << 0600 << QByteArray("first\nsecond\n") << QString() << QByteArray("first");
        QTest::newRow("readable by the group")
            << 0640 << QByteArray("s3cret") << "is open to others (mode 640)" << QByteArray();
        QTest::newRow("readable by all")
            << 0644 << QByteArray("s3cret") << "chmod 600" << QByteArray();
        // 0602 lets others write but not read. It is refused too, since whoever can write the file
        // can replace the password.
        QTest::newRow("writable by others")
            << 0602 << QByteArray("s3cret") << "open to others" << QByteArray();
    }
    void password_file() {
        QFETCH(int, mode);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QByteArray, password);
        QTemporaryDir dir;
        const QString path = dir.filePath("pw");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Starts with no rights and adds one for each mode bit the table uses: 0640 gives owner
        // read, owner write and group read. A row with another bit, such as 0020, needs its own
        // line here, or the bit is dropped without notice.
        QFile::Permissions p;
        if (mode & 0400)
            p |= QFile::ReadOwner;
        if (mode & 0200)
            p |= QFile::WriteOwner;
        if (mode & 0040)
            p |= QFile::ReadGroup;
        if (mode & 0004)
            p |= QFile::ReadOther;
        if (mode & 0002)
            p |= QFile::WriteOther;
        // Comes after the content is written and the file closed, because a file of mode 0400
        // could no longer be opened for writing by an ordinary user.
        QVERIFY(f.setPermissions(p));
        const PasswordRead read = read_password_file(path);
        if (error.isEmpty()) {
            QVERIFY2(read.password, qPrintable(read.error));
            QCOMPARE(*read.password, password);
        } else {
            QVERIFY(!read.password);
            QVERIFY2(read.error.contains(error), qPrintable(read.error));
            // The message names the file, so that it can be found and put right, but not what it
            // holds.
            QVERIFY(read.error.contains(path));
            QVERIFY(!read.error.contains("s3cret"));
        }
    }

    void missing_password_file_is_named() {
        const PasswordRead read = read_password_file("/nonexistent/pw");
        QVERIFY(!read.password);
        QVERIFY(read.error.contains("/nonexistent/pw cannot be read"));
        // An empty path means that no password file is set. That is no failure: the optional holds
        // an empty password, while an unreadable file gives none at all.
        QCOMPARE(read_password_file(QString()).password, std::optional<QByteArray>(QByteArray()));
    }
};

QTEST_GUILESS_MAIN(TestPlantSettings)
#include "test_plant_settings.moc"
