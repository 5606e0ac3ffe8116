// `tolvar --check` on the plant links against a real PostgreSQL and Mosquitto: which link
// failed and why, the runs set aside, and nothing changed by the check itself.
#include "check/station_check.h"
#include "plant_station.h"

#include <QTest>

using namespace tolvar;
using namespace plant_test;

namespace {

// The plant text is appended as it stands, so a caller brings its own [Plant] header and an empty
// string leaves a config without that section. The file is closed when f goes out of scope, so its
// content is complete before a check reads it.
QString write_config(const QTemporaryDir& dir, const QString& plant) {
    QString path = dir.filePath("config.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(("[Settings]\nstation = P110-1\n" + plant).toUtf8());
    return path;
}

QString password_file(const QTemporaryDir& dir, const QByteArray& password) {
    QString path = dir.filePath("password");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(password + "\n");
    f.close();
    // The station refuses a password file that others may read; owner-only access keeps that
    // refusal out of these results.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Keeps the order of the results, so lines[i] belongs to results[i], and one string shows verdict,
// name and text together, as in "OK plant outbox: no run recorded yet".
QStringList lines_of(const std::vector<CheckResult>& results) {
    QStringList lines;
    for (const CheckResult& r : results)
        lines << QString("%1 %2: %3").arg(r.ok ? "OK" : "FAIL", r.name, r.line);
    return lines;
}

} // namespace

// One database server and one broker serve all the tests, and Qt Test runs them in the order
// declared. What a test leaves in the database stays: both_links_hold needs the tables still
// missing, so it must come before set_aside_runs_are_named, whose station makes them.
class TestPlantCheck : public QObject {
    Q_OBJECT

    PostgresServer pg_;
    MosquittoBroker broker_;

private slots:
    void initTestCase() {
        QVERIFY2(pg_.create(), qPrintable(pg_.error()));
        QVERIFY2(broker_.start(), qPrintable(broker_.error()));
    }

    void without_a_plant_nothing_is_checked() {
        QTemporaryDir dir;
        QVERIFY(check_plant(write_config(dir, ""), dir.filePath("h.sqlite"), {}).empty());
    }

    void faults_of_the_section() {
        QTemporaryDir dir;
        const auto results =
            check_plant(write_config(dir, "[Plant]\ndatabase = postgresql://st:pw@h/d\n"), "", {});
        // A fault in the section itself gives a single result in place of one for each link.
        QCOMPARE(results.size(), std::size_t(1));
        QVERIFY(!results[0].ok);
        QVERIFY(results[0].line.contains("belongs in password_file"));
    }

    // The tables missing: the station may make them, and the check made nothing.
    void both_links_hold() {
        QTemporaryDir dir;
        const QString config = write_config(
            dir, QString("[Plant]\ndatabase = %1\nmqtt = mqtt://127.0.0.1:%2\npassword_file = %3\n")
                     .arg(pg_.station_url())
                     .arg(broker_.port())
                     .arg(password_file(dir, PostgresServer::station_password)));
        auto results = check_plant(config, dir.filePath("history.sqlite"), {});
        QStringList lines = lines_of(results);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("OK plant database") &&
                     lines[0].contains("the tables are missing, the station makes them"),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QString("OK plant outbox: no run recorded yet"));
        QVERIFY2(lines[2].contains("a publish on tolvar/P110-1/check acknowledged"),
                 qPrintable(lines[2]));
        PgAdmin admin(pg_.admin_conninfo());
        // to_regclass gives NULL for an unknown table instead of an error, so "t" means the check
        // created none.
        QCOMPARE(admin.value("SELECT to_regclass('runs') IS NULL"), QString("t"));

        // Made by a station's first delivery: the check inserts a row and rolls it back.
        PlantStation station(pg_.station_url());
        station.start();
        station.record(1, 1);
        QVERIFY(station.drained());
        results = check_plant(config, dir.filePath("history.sqlite"), {});
        QVERIFY2(results[0].ok && results[0].line.contains("schema 1, the runs table takes a row"),
                 qPrintable(results[0].line));
        // The one row is the station's own run; a test row left committed would make it 2.
        QCOMPARE(admin.value("SELECT count(*) FROM runs"), QString("1"));
    }

    void failed_links_say_why() {
        QTemporaryDir dir;
        const int closed = free_port();
        const QString config = write_config(
            dir, QString("[Plant]\ndatabase = %1\nmqtt = mqtt://127.0.0.1:%2\npassword_file = %3\n")
                     .arg(pg_.station_url())
                     .arg(closed)
                     .arg(password_file(dir, "wrong")));
        const QStringList lines = lines_of(check_plant(config, dir.filePath("h.sqlite"), {}));
        // The server is up and only the login fails, so its own message must come through. The
        // broker is still tried after that, with its result at index 2.
        QVERIFY2(lines[0].startsWith("FAIL plant database") && lines[0].contains("refused: ") &&
                     lines[0].contains("password authentication failed"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[2].startsWith("FAIL plant broker") && lines[2].contains("refused"),
                 qPrintable(lines[2]));
        // The password is the word "wrong" itself, so no message may contain that word for any
        // reason.
        QVERIFY(!lines.join('\n').contains("wrong"));
    }

    void set_aside_runs_are_named() {
        PlantStation station(pg_.station_url(), "P120-2");
        station.start();
        station.record(1, 1);
        QVERIFY(station.drained());
        // The first run had to be delivered before this, since the table must exist to be altered.
        // Programs 2 to 9 then get run ids 2 to 9, so program 7 is refused as run 7.
        PgAdmin(pg_.admin_conninfo())
            .query("ALTER TABLE runs ADD CONSTRAINT not_7 CHECK (program <> 7)");
        station.record(2, 9);
        // Drained holds although run 7 never arrives: a run set aside no longer counts as waiting.
        QVERIFY(station.drained());
        QTemporaryDir dir;
        const QString config =
            write_config(dir, QString("[Plant]\ndatabase = %1\npassword_file = %2\n")
                                  .arg(pg_.station_url())
                                  .arg(password_file(dir, PostgresServer::station_password)));
        // The config names P110-1, yet the line says P120-2/7: the name comes from the history
        // given here.
        const auto results = check_plant(config, station.history(), {});
        QVERIFY(!results[1].ok);
        QVERIFY2(results[1].line.contains("1 runs set aside by the plant database") &&
                     results[1].line.contains("run P120-2/7 set aside:") &&
                     results[1].line.contains("not_7"),
                 qPrintable(results[1].line));
        QCOMPARE(results[1].details["set_aside"].get<int>(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPlantCheck)
#include "test_plant_check.moc"
