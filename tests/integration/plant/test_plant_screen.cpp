// The plant links on the real operator screen, offscreen, with a simulated PLC, a real
// PostgreSQL and a real Mosquitto: a run seen on the screen arrives in the plant database
// and on the broker, the link line shows both links, the history view says the run reached
// the plant; a frozen plant database changes nothing on the screen but the link line.
#include "history/history_store.h"
#include "integration/monitor/monitor_fixture.h"
#include "mqtt_listener.h"
#include "plant_servers.h"

#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <nlohmann/json.hpp>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;
using namespace plant_test;
using namespace std::chrono_literals;

namespace {

void write_plant_config(const PostgresServer& pg, const MosquittoBroker& broker) {
    const QDir config(QDir::home().filePath(".config/Brenvik/Tolvar/config"));
    QDir().mkpath(config.path());
    QFile pw(config.filePath("plant-password"));
    QVERIFY(pw.open(QIODevice::WriteOnly));
    pw.write(QByteArray(PostgresServer::station_password) + "\n");
    pw.close();
    pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile ini(config.filePath("config.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[Settings]\nlanguage = English\nstation = P300-A\n\n[Plant]\ndatabase = "
                      "%1\nmqtt = mqtt://127.0.0.1:%2\npassword_file = %3\n")
                  .arg(pg.station_url())
                  .arg(broker.port())
                  .arg(pw.fileName())
                  .toUtf8());
}

// Runs the machine model through one run of `program` from the screen.
void run_once(MonitorFixture& f) {
    f.s().set_image_name("512");
    f.s().load_image(true);
    QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("Ready to Run"), 9000);
    f.s().program_call()->plc_run();
    QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(), QString("OK!"), 9000);
}

} // namespace

class TestPlantScreen : public QObject {
    Q_OBJECT

private slots:
    void init() { QFile::remove(history_path()); }

    void a_run_reaches_the_plant() {
        PostgresServer pg;
        MosquittoBroker broker;
        QVERIFY2(pg.create(), qPrintable(pg.error()));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        write_plant_config(pg, broker);
        MqttListener listener(broker.port(), "tolvar/P300-A/#");
        MonitorFixture f({.program = 0, .total_cp = 3, .step = 300ms, .ng = false});
        f.screen.add_image("512.png");
        f.start();
        PlcLinkStatus* link = f.s().run_monitor()->link_status();
        QTRY_COMPARE_WITH_TIMEOUT(link->plant_text(), QString("Plant DB connecting · MQTT online"),
                                  5000);
        run_once(f);
        PgAdmin admin(pg.admin_conninfo());
        QTRY_COMPARE_WITH_TIMEOUT(admin.value("SELECT count(*) FROM runs"), QString("1"), 10000);
        QCOMPARE(
            admin.query("SELECT station, run_id, program, result, passed_checkpoints FROM runs")
                ->first(),
            (QStringList{"P300-A", "1", "512", "OK", "{1,2,3}"}));
        QTRY_COMPARE_WITH_TIMEOUT(link->plant_text(), QString("Plant DB online · MQTT online"),
                                  5000);
        QVERIFY(link->plant_ok());
        const auto run =
            listener.wait_for([](const MqttMessage& m) { return m.topic == "tolvar/P300-A/runs"; });
        QVERIFY(run);
        QCOMPARE(nlohmann::json::parse(run->payload.toStdString())["run_id"].get<int>(), 1);
        QVERIFY(listener.wait_for([](const MqttMessage& m) {
            return m.topic == "tolvar/P300-A/state" &&
                   nlohmann::json::parse(m.payload.toStdString())["run_state"] == "ok";
        }));

        f.s().run_history()->open_view();
        const QVariantMap row = f.s().run_history()->runs().first().toMap();
        QCOMPARE(row["plant"].toString(), QString("In plant DB"));
        QCOMPARE(row["plant_state"].toString(), QString("delivered"));
        f.s().run_history()->close_view();

        // Frozen: the screen goes on polling and records the next run; only the link line
        // tells, once the statement has waited its time.
        pg.freeze();
        QElapsedTimer t;
        t.start();
        run_once(f);
        QVERIFY(t.elapsed() < 20000);
        QTRY_VERIFY_WITH_TIMEOUT(link->plant_text().contains("1 runs waiting since"), 5000);
        // Offline once the statement has waited its 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(!link->plant_ok(), 25000);
        QVERIFY2(link->plant_text().startsWith("Plant DB offline since"),
                 qPrintable(link->plant_text()));
        QVERIFY(link->online());
        f.s().run_history()->open_view();
        QCOMPARE(f.s().run_history()->runs().first().toMap()["plant_state"].toString(),
                 QString("waiting"));
        f.s().run_history()->close_view();
        pg.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(admin.value("SELECT count(*) FROM runs"), QString("2"), 40000);
        QTRY_COMPARE_WITH_TIMEOUT(link->plant_text(), QString("Plant DB online · MQTT online"),
                                  10000);
    }

    // The runs the history records as the machine gave them reach the plant as recorded:
    // a run from the machine's own panel replaced before its verdict was seen, and the one
    // that replaced it, in their order.
    void runs_of_the_machine_reach_the_plant() {
        PostgresServer pg;
        MosquittoBroker broker;
        QVERIFY2(pg.create(), qPrintable(pg.error()));
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        write_plant_config(pg, broker);
        MonitorFixture f({.program = 0, .total_cp = 3, .step = 300ms, .ng = false});
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->link_status()->online(), 5000);
        f.plc.sim.start_from_panel({.program = 7, .total_cp = 3, .step = 1500ms, .ng = false});
        QTest::qWait(2500); // polls see it running
        f.plc.sim.start_from_panel({.program = 513, .total_cp = 2, .step = 300ms, .ng = true});
        PgAdmin admin(pg.admin_conninfo());
        QTRY_COMPARE_WITH_TIMEOUT(admin.value("SELECT count(*) FROM runs"), QString("2"), 15000);
        const auto rows = admin.query("SELECT run_id, program, result, started IS NOT NULL,"
                                      " expected_checkpoints FROM runs ORDER BY run_id");
        QVERIFY(rows);
        QCOMPARE(rows->at(0), (QStringList{"1", "7", "verdict not seen", "t", "3"}));
        QCOMPARE(rows->at(1), (QStringList{"2", "513", "NG", "t", "2"}));
    }

    void a_refused_section_is_said_and_nothing_runs() {
        const QDir config(QDir::home().filePath(".config/Brenvik/Tolvar/config"));
        QDir().mkpath(config.path());
        QFile ini(config.filePath("config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nlanguage = English\n\n[Plant]\ndatabase = postgresql://u:pw@h/d\n");
        ini.close();
        MonitorFixture f;
        f.start();
        PlcLinkStatus* link = f.s().run_monitor()->link_status();
        QVERIFY(link->plant_text().contains("holds a password"));
        QVERIFY(!link->plant_ok());
        QVERIFY(!f.s().plant()->configured());
        QVERIFY(f.diag.lines().join('\n').contains("the station reports to no plant"));
    }
};

QTEST_MAIN(TestPlantScreen)
#include "test_plant_screen.moc"
