// The runs of a station against a real PostgreSQL 15: each run in the plant database once,
// in order, whatever the database does meanwhile (away for a shift, killed during a
// statement, dropping the link, frozen), a resend left alone, a row the database refuses
// set aside without holding back the runs behind it, and the refusals of a wrong password,
// a password file open to others and a certificate of another authority.
#include "plant/plant_database.h"
#include "plant_station.h"

#include <QTest>

using namespace tolvar;
using namespace plant_test;

namespace {

// The station's runs in the plant database: "run_id program", by run id.
QStringList plant_runs(PostgresServer& pg, const QString& station = "P110-1") {
    PgAdmin admin(pg.admin_conninfo());
    QStringList found;
    const auto rows =
        admin.query(QString("SELECT run_id, program FROM runs WHERE station = '%1' ORDER BY run_id")
                        .arg(station)
                        .toUtf8());
    for (const QStringList& row : rows.value_or(QList<QStringList>()))
        found << row.join(' ');
    return found;
}

QStringList expected_runs(int from, int to, int first_id = 1) {
    QStringList runs;
    for (int n = from; n <= to; ++n)
        runs << QString("%1 %2").arg(first_id + n - from).arg(n);
    return runs;
}

} // namespace

class TestPlantDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresServer> pg_;

private slots:
    void init() {
        pg_ = std::make_unique<PostgresServer>();
        QVERIFY2(pg_->create(), qPrintable(pg_->error()));
    }
    void cleanup() { pg_.reset(); }

    // The tables are made at the first connection, with the schema's version; every field
    // of a run arrives as it was recorded.
    void runs_arrive_once() {
        PlantStation station(pg_->station_url());
        station.start();
        const QList<PlantRun> sent = station.record(1, 25);
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 25));
        PgAdmin admin(pg_->admin_conninfo());
        QCOMPARE(admin.value("SELECT version FROM tolvar_schema"), QString("1"));
        const auto row = admin.query(
            "SELECT station, run_id, program, product_name, line,"
            " to_char(started AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'),"
            " to_char(ended AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), duration_s,"
            " result, expected_checkpoints, passed_checkpoints, ok_bit, ng_bit FROM runs WHERE"
            " run_id = 3");
        QVERIFY(row && row->size() == 1);
        QCOMPARE(row->first(), (QStringList{"P110-1", "3", "3", sent[2].product_name, "P140",
                                            sent[2].started->toString("yyyy-MM-ddTHH:mm:ss.zzz"),
                                            sent[2].ended.toString("yyyy-MM-ddTHH:mm:ss.zzz"),
                                            "12.345", "NG", "5", "{1,2,3}", "0", "1"}));
        QCOMPARE(station.status().link, PlantSenderStatus::Link::online);
        QCOMPARE(station.status().delivered, qint64(25));
    }

    // Runs recorded while the database is down wait, the link line is told so, and all of
    // them arrive, in order, when it comes back; also when the station was restarted
    // meanwhile.
    void database_away_for_a_shift() {
        PlantStation station(pg_->station_url());
        station.start();
        station.record(1, 1);
        QVERIFY(station.drained());
        PgAdmin(pg_->admin_conninfo()).query("ALTER TABLE runs ADD COLUMN arrival bigserial");
        QVERIFY(pg_->stop());
        station.record(2, 41);
        QVERIFY(station.wait_status([](const PlantSenderStatus& s) {
            return s.link == PlantSenderStatus::Link::offline && s.waiting == 40 &&
                   s.offline_since_ms && s.oldest_waiting_ms;
        }));
        station.stop(); // the station closes with the runs waiting
        station.record(42, 60);
        QVERIFY(pg_->start());
        station.start();
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 60));
        PgAdmin admin(pg_->admin_conninfo());
        // The order they arrived in is the order they were recorded in.
        QCOMPARE(admin.value("SELECT count(*) FROM (SELECT run_id, row_number() OVER (ORDER BY "
                             "arrival) AS n FROM runs) t WHERE run_id <> n"),
                 QString("0"));
    }

    // The server killed while the station's statement waits, and the link cut during one:
    // nothing is marked delivered that the database did not commit, and nothing arrives
    // twice.
    void killed_mid_transaction_data() {
        QTest::addColumn<bool>("crash");
        QTest::newRow("server killed") << true;
        QTest::newRow("session terminated") << false;
    }
    void killed_mid_transaction() {
        QFETCH(bool, crash);
        PlantStation station(pg_->station_url());
        station.start();
        station.record(1, 5);
        QVERIFY(station.drained());
        {
            // Holds the table so that the station's insert waits inside its statement.
            PgAdmin blocker(pg_->admin_conninfo());
            QVERIFY(blocker.query("BEGIN") && blocker.query("LOCK TABLE runs IN EXCLUSIVE MODE"));
            station.record(6, 30);
            PgAdmin admin(pg_->admin_conninfo());
            QTRY_VERIFY_WITH_TIMEOUT(
                admin.value("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                            "'tolvar' AND wait_event_type = 'Lock'") == "1",
                10000);
            if (crash) {
                QVERIFY(pg_->crash());
                QVERIFY(pg_->start());
            } else {
                admin.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                            "application_name = 'tolvar'");
            }
        }
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 30));
        QVERIFY(station.statuses().size() > 1);
    }

    // A database that stops answering (frozen) costs the sender its statement time-out,
    // then it tries again; the runs arrive once it thaws.
    void frozen_database() {
        PlantStation station(pg_->station_url());
        station.statement_timeout_ms = 1500;
        station.start();
        station.record(1, 2);
        QVERIFY(station.drained());
        pg_->freeze();
        station.record(3, 10);
        const bool timed_out = station.wait_status([](const PlantSenderStatus& s) {
            return s.link == PlantSenderStatus::Link::offline && s.reason.contains("no answer");
        });
        pg_->thaw();
        QVERIFY(timed_out);
        QVERIFY(station.drained(40000));
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 10));
    }

    // Runs sent again (their delivery was not marked) are recognised, left alone and
    // marked delivered; a run id the plant holds for another run (a new history database
    // under the station's old name) makes the waiting runs take ids after the plant's
    // highest.
    void resend_and_reused_ids() {
        PlantDatabase db(*parse_database_url(pg_->station_url(), nullptr), {}, {});
        QVERIFY(db.connect(PostgresServer::station_password, {}).ok());
        QVERIFY(db.ensure_schema({}).ok());
        QList<PlantRun> runs;
        for (int n = 1; n <= 4; ++n) {
            runs << numbered_run("P110-1", n);
            runs.last().run_id = n;
        }
        const PlantInsert first = db.insert(runs, {});
        QVERIFY(first.outcome.ok());
        QCOMPARE(first.inserted.size(), 4);
        const PlantInsert again = db.insert(runs, {});
        QVERIFY(again.outcome.ok());
        QVERIFY(again.inserted.isEmpty());
        QCOMPARE(again.duplicates.size(), 4);
        QVERIFY(again.collisions.isEmpty());
        // The same runs from an outbox that never saw their delivery marked.
        {
            PlantStation resend(pg_->station_url());
            resend.start();
            resend.record(1, 4);
            QVERIFY(resend.drained());
            QCOMPARE(resend.status().delivered, qint64(4));
            QCOMPARE(resend.summary().set_aside, 0);
            QCOMPARE(plant_runs(*pg_), expected_runs(1, 4));
        }

        PlantStation fresh(pg_->station_url()); // its outbox numbers from 1 again
        fresh.start();
        fresh.record(101, 106);
        QVERIFY(fresh.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 4) + expected_runs(101, 106, 5));
    }

    // A row the database refuses (here a constraint of the plant's own) is set aside with
    // the database's reason; the runs before and behind it arrive.
    void refused_run_set_aside() {
        PlantStation station(pg_->station_url());
        station.start();
        station.record(1, 1);
        QVERIFY(station.drained());
        PgAdmin(pg_->admin_conninfo())
            .query("ALTER TABLE runs ADD CONSTRAINT no_program_13 CHECK (program <> 13)");
        station.record(2, 20);
        QVERIFY(station.drained());
        QStringList expected = expected_runs(1, 20);
        expected.removeAll("13 13");
        QCOMPARE(plant_runs(*pg_), expected);
        const PlantOutbox::Summary s = station.summary();
        QCOMPARE(s.set_aside, 1);
        QCOMPARE(s.latest_set_aside.first().run_id, qint64(13));
        QVERIFY2(s.latest_set_aside.first().reason.contains("no_program_13"),
                 qPrintable(s.latest_set_aside.first().reason));
        QVERIFY(s.latest_set_aside.first().reason.contains("23514"));
        QVERIFY(station.wait_status([](const PlantSenderStatus& st) {
            return st.set_aside == 1 && st.latest_set_aside.startsWith("run 13:");
        }));
        PlantOutbox outbox;
        QVERIFY(outbox.open(station.history(), true));
        const auto standings = outbox.standings({"run-12", "run-13", "run-14"});
        QCOMPARE(standings["run-12"].delivery, PlantOutbox::Delivery::delivered);
        QCOMPARE(standings["run-13"].delivery, PlantOutbox::Delivery::set_aside);
        QCOMPARE(standings["run-14"].delivery, PlantOutbox::Delivery::delivered);
    }

    // A wrong password or a password file that others may read: refused with the reason,
    // the runs wait, the password never in a message; once the file is right they arrive.
    void refused_password_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password")
            << QByteArray("not-the-password") << 0600 << "password authentication failed";
        QTest::newRow("file readable by others")
            << QByteArray(PostgresServer::station_password) << 0644 << "open to others (mode 644)";
    }
    void refused_password() {
        QFETCH(QByteArray, password);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        PlantStation station(pg_->station_url(), "P110-1", password);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (mode & 044)
            permissions |= QFile::ReadGroup | QFile::ReadOther;
        station.set_password(password, permissions);
        station.start();
        station.record(1, 3);
        QVERIFY(station.wait_status([&](const PlantSenderStatus& s) {
            return s.link == PlantSenderStatus::Link::offline && s.reason.contains(reason) &&
                   s.waiting == 3;
        }));
        for (const QString& line : station.reports())
            QVERIFY2(!line.contains(PostgresServer::station_password) &&
                         !line.contains("not-the-password"),
                     qPrintable(line));
        QVERIFY(plant_runs(*pg_).isEmpty());
        station.set_password(PostgresServer::station_password);
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 3));
    }

    // With sslmode=verify-full the server's certificate must come from ca_file: one from
    // another authority is refused; the right one carries the runs over TLS.
    void tls_verified() {
        pg_->stop();
        QTemporaryDir certs;
        TestCertificates tls;
        QString why;
        QVERIFY2(tls.make(certs.path(), &why), qPrintable(why));
        PostgresServer secure;
        QVERIFY2(secure.create(&tls), qPrintable(secure.error()));
        PlantStation station(secure.station_url("?sslmode=verify-full"));
        station.settings().ca_file = tls.other_ca;
        station.start();
        station.record(1, 2);
        QVERIFY(station.wait_status([](const PlantSenderStatus& s) {
            return s.link == PlantSenderStatus::Link::offline &&
                   s.reason.contains("certificate verify failed");
        }));
        station.stop();
        station.settings().ca_file = tls.ca;
        station.start();
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(secure), expected_runs(1, 2));
        PgAdmin admin(secure.admin_conninfo());
        QCOMPARE(admin.value("SELECT count(*) FROM pg_stat_ssl JOIN pg_stat_activity USING (pid) "
                             "WHERE application_name = 'tolvar' AND ssl"),
                 QString("1"));
    }

    // A plant that made the tables itself from docs/plant-schema.sql and gives the station
    // no right to create anything: the station uses them as they are.
    void tables_made_by_the_plant() {
        QFile sql(qEnvironmentVariable("TOLVAR_SOURCE_DIR") + "/docs/plant-schema.sql");
        QVERIFY(sql.open(QIODevice::ReadOnly));
        PgAdmin admin(pg_->admin_conninfo());
        QVERIFY2(admin.query(sql.readAll()), qPrintable(admin.last_error()));
        QVERIFY(admin.query("ALTER DATABASE plant OWNER TO postgres"));
        QVERIFY(admin.query("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        QVERIFY(admin.query("GRANT SELECT, INSERT ON runs TO station"));
        QVERIFY(admin.query("GRANT SELECT ON tolvar_schema TO station"));
        PlantStation station(pg_->station_url());
        station.start();
        station.record(1, 4);
        QVERIFY(station.drained());
        QCOMPARE(plant_runs(*pg_), expected_runs(1, 4));
    }
};

QTEST_GUILESS_MAIN(TestPlantDatabase)
#include "test_plant_database.moc"
