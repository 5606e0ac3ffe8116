// The live state on a real Mosquitto: status retained online with the last will offline,
// the state retained at a change and at most once a second with a heartbeat, a message per
// run; a broker restarted gets the retained state back; a station killed with SIGKILL is
// announced offline by the broker; a broker whose certificate comes from another
// authority is refused.
#include "mqtt_listener.h"
#include "plant/plant_live.h"
#include "plant_servers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace tolvar;
using namespace plant_test;

namespace {

PlantSettings live_settings(int port, bool tls = false) {
    PlantSettings s;
    s.station = "P110-1";
    s.topic_prefix = "acme/plant1/assembly";
    s.broker = parse_broker_url(QString("%1://localhost:%2").arg(tls ? "mqtts" : "mqtt").arg(port),
                                nullptr);
    return s;
}

PlantLive::Options quick() {
    PlantLive::Options o;
    o.heartbeat = std::chrono::milliseconds(2000);
    o.first_retry = std::chrono::milliseconds(100);
    o.last_retry = std::chrono::milliseconds(500);
    return o;
}

// The live client with what it said of itself.
struct LiveStation {
    explicit LiveStation(const PlantSettings& settings, PlantLive::Options options = quick())
        : live(settings,
               {.status =
                    [this](const PlantLiveStatus& s) {
                        std::lock_guard lock(mutex);
                        status = s;
                    },
                .report = [](const QString&) {}},
               options) {}
    PlantLiveStatus latest() {
        std::lock_guard lock(mutex);
        return status;
    }
    std::mutex mutex;
    PlantLiveStatus status;
    PlantLive live;
};

const QString prefix = "acme/plant1/assembly/P110-1/";

std::function<bool(const MqttMessage&)> is(const QString& leaf, const QByteArray& payload = {}) {
    return [=](const MqttMessage& m) {
        return m.topic == prefix + leaf && (payload.isEmpty() || m.payload == payload);
    };
}

nlohmann::json json_of(const MqttMessage& m) {
    return nlohmann::json::parse(m.payload.toStdString());
}

std::string state_with(int program) {
    return nlohmann::ordered_json{
        {"station", "P110-1"}, {"run_state", "running"}, {"plc_program", program}}
        .dump();
}

// The child of killed_station_has_the_last_will: online until it is killed.
int live_until_killed(int port) {
    PlantLive live(live_settings(port), {.status =
                                             [](const PlantLiveStatus& s) {
                                                 if (s.online) {
                                                     std::printf("online\n");
                                                     std::fflush(stdout);
                                                 }
                                             },
                                         .report = [](const QString&) {}});
    live.set_state(state_with(512));
    for (;;)
        QThread::sleep(1);
}

} // namespace

class TestPlantBroker : public QObject {
    Q_OBJECT

    std::unique_ptr<MosquittoBroker> broker_;

private slots:
    void init() {
        broker_ = std::make_unique<MosquittoBroker>();
        QVERIFY2(broker_->start(), qPrintable(broker_->error()));
    }
    void cleanup() { broker_.reset(); }

    void status_state_and_runs() {
        MqttListener listener(broker_->port(), prefix + "#");
        LiveStation station(live_settings(broker_->port()));
        station.live.set_state(state_with(512));
        station.live.publish_run(R"({"station":"P110-1","run_id":1,"program":512})");
        station.live.publish_run(R"({"station":"P110-1","run_id":2,"program":512})");
        QVERIFY(listener.wait_for(is("status", "online")));
        const auto state = listener.wait_for(is("state"));
        QVERIFY(state);
        const auto j = json_of(*state);
        QCOMPARE(j["plc_program"].get<int>(), 512);
        QVERIFY(j["time"].get<std::string>().ends_with("Z"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.on(prefix + "runs").size(), 2, 5000);
        QCOMPARE(json_of(listener.on(prefix + "runs")[1])["run_id"].get<int>(), 2);
        QVERIFY(station.latest().online);
        // A late subscriber finds the status and the state retained.
        MqttListener late(broker_->port(), prefix + "#");
        const auto retained = late.wait_for(is("state"));
        QVERIFY(retained && retained->retained);
        QVERIFY(late.wait_for([](const MqttMessage& m) {
            return m.topic == prefix + "status" && m.payload == "online" && m.retained;
        }));
        QVERIFY(late.on(prefix + "runs").isEmpty()); // runs are not retained
    }

    // Changes come faster than once a second: at most one state a second goes out, the
    // latest; with no change the same state comes again at the heartbeat.
    void state_at_most_once_a_second() {
        MqttListener listener(broker_->port(), prefix + "state");
        LiveStation station(live_settings(broker_->port()));
        QTRY_VERIFY_WITH_TIMEOUT(station.latest().online, 5000);
        QTest::qWait(300);
        listener.clear();
        QElapsedTimer t;
        t.start();
        for (int program = 1; program <= 30; ++program) {
            station.live.set_state(state_with(program));
            QTest::qWait(50);
        }
        const qint64 spent = t.elapsed();
        QTest::qWait(1200);
        const QList<MqttMessage> states = listener.messages();
        QVERIFY2(states.size() <= spent / 1000 + 2, qPrintable(QString::number(states.size())));
        QCOMPARE(json_of(states.last())["plc_program"].get<int>(), 30);
        listener.clear();
        QVERIFY(listener.wait_for([](const MqttMessage&) { return true; }, 3000));
        const auto beat = json_of(listener.messages().first());
        QCOMPARE(beat["plc_program"].get<int>(), 30);
        QVERIFY(beat["time"] != json_of(states.last())["time"]);
    }

    // A broker restarted without persistence has lost every retained message: the station
    // gives it its status and state again; runs published meanwhile follow. The station
    // tries again 5 s after the loss, so that the listener is subscribed before it returns
    // (a run's message is not retained).
    void broker_restart_gets_the_state_back() {
        PlantLive::Options patient = quick();
        patient.first_retry = patient.last_retry = std::chrono::milliseconds(5000);
        LiveStation station(live_settings(broker_->port()), patient);
        station.live.set_state(state_with(600));
        QTRY_VERIFY_WITH_TIMEOUT(station.latest().online, 5000);
        broker_->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!station.latest().online, 5000);
        QVERIFY(station.latest().offline_since_ms);
        station.live.publish_run(R"({"run_id":7})");
        QVERIFY2(broker_->start(), qPrintable(broker_->error()));
        MqttListener listener(broker_->port(), prefix + "#");
        const auto state = listener.wait_for(is("state"), 15000);
        QVERIFY(state);
        QCOMPARE(json_of(*state)["plc_program"].get<int>(), 600);
        QVERIFY(listener.wait_for(is("status", "online")));
        QVERIFY(listener.wait_for(is("runs", R"({"run_id":7})")));
    }

    void killed_station_has_the_last_will() {
        MqttListener listener(broker_->port(), prefix + "status");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--live-until-killed", QString::number(broker_->port())});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        QVERIFY(listener.wait_for(is("status", "online")));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QVERIFY(listener.wait_for(is("status", "offline"), 5000));
        MqttListener late(broker_->port(), prefix + "status");
        const auto retained = late.wait_for(is("status"));
        QVERIFY(retained && retained->retained && retained->payload == "offline");
    }

    void closing_station_says_offline() {
        MqttListener listener(broker_->port(), prefix + "status");
        {
            LiveStation station(live_settings(broker_->port()));
            QVERIFY(listener.wait_for(is("status", "online")));
        }
        QVERIFY(listener.wait_for(is("status", "offline"), 3000));
    }

    // mqtts:// verifies the broker's certificate against ca_file: another authority's is
    // refused with the reason; the right one connects.
    void tls_verified() {
        broker_.reset();
        QTemporaryDir certs;
        TestCertificates tls;
        QString why;
        QVERIFY2(tls.make(certs.path(), &why), qPrintable(why));
        MosquittoBroker secure;
        QVERIFY2(secure.start(&tls), qPrintable(secure.error()));
        PlantSettings settings = live_settings(secure.port(), true);
        settings.ca_file = tls.other_ca;
        {
            LiveStation refused(settings);
            QTRY_VERIFY_WITH_TIMEOUT(!refused.latest().reason.isEmpty(), 10000);
            QVERIFY2(refused.latest().reason.contains("TLS"), qPrintable(refused.latest().reason));
            QTest::qWait(500);
            QVERIFY(!refused.latest().online);
        }
        settings.ca_file = tls.ca;
        LiveStation trusted(settings);
        QTRY_VERIFY_WITH_TIMEOUT(trusted.latest().online, 10000);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--live-until-killed")
        return live_until_killed(std::atoi(argv[2]));
    QCoreApplication app(argc, argv);
    TestPlantBroker test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_plant_broker.moc"
