// A plant of stations against one PostgreSQL 15 (fsync on) and one Mosquitto: 20 station
// processes, each with the real run recorder, history writer, outbox, sender and live
// client, a run every 10 s each, and 5 stations without a plant beside them under the same
// load. Afterwards: every recorded run in the plant database, none twice; the delivery
// latency (the plant's received_at less the run's end, the history commit included), p50
// and p99 (goal p99 < 2 s); the runs messages on the broker; and each group's longest stall
// of its UI thread (a 1 ms timer's longest gap), which the plant must leave unchanged.
// TOLVAR_BENCH_PLANT_SECONDS sets the length (60 by default; 600 for the ten minutes).
#include "../../tests/integration/plant/plant_station.h"
#include "history/history_writer.h"
#include "history/run_recorder.h"
#include "mqtt_listener.h"
#include "plant/plant_feed.h"
#include "screens/image_loader/plant_room.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tolvar;
using namespace plant_test;

namespace {

// Stations are numbered through both groups in main(), so an index below this count means a
// station with the plant; starting the children and sorting their results both rely on that.
constexpr int plant_stations = 20;
constexpr int plain_stations = 5;

// A station process's settings. An empty database is what makes a station plain: no feed is then
// built. main() never passes --interval-ms, so its stations keep the 10000 ms given here.
struct StationArgs {
    QString station, history, database, password_file, mqtt;
    int interval_ms = 10000;
    int seconds = 60;
};

StationArgs parse(const QStringList& args) {
    StationArgs a;
    // Arguments are read as key and value pairs after the program name. An unknown key is skipped
    // together with its value, and a last key without a value is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == "--station")
            a.station = value;
        else if (key == "--history")
            a.history = value;
        else if (key == "--database")
            a.database = value;
        else if (key == "--password-file")
            a.password_file = value;
        else if (key == "--mqtt")
            a.mqtt = value;
        else if (key == "--interval-ms")
            a.interval_ms = value.toInt();
        else if (key == "--seconds")
            a.seconds = value.toInt();
    }
    return a;
}

// One station: the recorder on the main thread as on the operator screen, fed with a run
// start and, a second later, its verdict every interval.
int station_main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const StationArgs a = parse(QCoreApplication::arguments());
    std::shared_ptr<PlantFeed> feed;
    if (!a.database.isEmpty()) {
        PlantSettings s;
        s.station = a.station;
        s.database = parse_database_url(a.database, nullptr);
        s.broker = parse_broker_url(a.mqtt, nullptr);
        s.password_file = a.password_file;
        feed = std::make_shared<PlantFeed>(
            a.history, s,
            PlantFeed::Hooks{.database = {}, .broker = {}, .report = [](const QString& line) {
                                 std::fprintf(stderr, "%s\n", qPrintable(line));
                             }});
    }
    HistoryWriter::Hooks hooks{
        .report = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); },
        .status = {},
        .stored = {}};
    if (feed) {
        // The hook holds its own reference to the feed and its own copy of the station name, so it
        // depends on no local of this function. On a plain station it stays unset.
        hooks.stored = [feed, station = a.station](const QList<RunRecord>& runs) {
            QList<std::pair<QString, PlantRun>> rows;
            for (const RunRecord& run : runs)
                rows.append({plant_key_of(run), plant_run_of(run, station)});
            feed->stored(rows);
        };
    }
    auto writer = std::make_unique<HistoryWriter>(a.history, std::move(hooks));
    RunRecorder recorder;
    int recorded = 0;
    // The machine's status words at a poll: idle, running with three checkpoints, or OK.
    const auto poll = [&](int running, int ok) {
        StatusSnapshot words;
        words.program = 512;
        words.running = running;
        words.ok = ok;
        words.total = 3;
        if (running || ok)
            words.p[0] = words.p[1] = words.p[2] = 1;
        // The recorder decides from successive polls when a run is complete; the uid and the
        // station name are filled in here, before the run is moved to the writer.
        for (RunRecord& run : recorder.poll(
                 {words, 512, QDateTime::currentDateTimeUtc(), RunRecorder::Clock::now()})) {
            run.uid = new_run_uid();
            run.station = a.station;
            writer->record(std::move(run), {});
            // Counted when the run is handed to the writer, so a run lost anywhere after this
            // point shows as a difference from the database's count.
            ++recorded;
        }
    };
    const auto state = [&](const char* run_state) {
        if (feed)
            feed->set_state(nlohmann::ordered_json{
                {"station", a.station.toStdString()},
                {"run_state", run_state},
                {"plc_program",
                 512}}.dump());
    };
    poll(0, 0);
    QTimer runs;
    QObject::connect(&runs, &QTimer::timeout, [&] {
        // The previous round left the words at OK. An idle poll in between lets the recorder see
        // that verdict end before the next run starts.
        poll(0, 0);
        poll(1, 0);
        state("running");
        // Capturing by reference is enough, because exec() runs inside this function and the
        // locals outlive every callback it makes.
        QTimer::singleShot(1000, [&] {
            poll(0, 1);
            state("ok");
        });
    });
    // The first run starts one interval in, not at once: with 60 s and 10000 ms, at about 10, 20,
    // 30, 40 and 50 s, while the one due at 60 s may fall on either side of the stop.
    runs.start(a.interval_ms);
    QElapsedTimer since_tick;
    qint64 longest_ns = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest_ns = std::max(longest_ns, since_tick.nsecsElapsed());
        since_tick.restart();
    });
    // Started from the event loop, so that the set-up above does not count as a stall.
    QTimer::singleShot(0, [&] {
        since_tick.start();
        probe.start(1);
    });
    // The probe stops with the load, which keeps the closing work below, blocking on this same
    // thread, out of the stall figure.
    QTimer::singleShot(a.seconds * 1000, [&] {
        runs.stop();
        probe.stop();
        // A run started just before the stop gets its verdict 1000 ms later; 1500 ms leaves about
        // half a second to spare.
        QTimer::singleShot(1500, [&] { // the last verdict
            writer->flush();
            if (feed) {
                PlantOutbox outbox;
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 20000 && (!outbox.is_open() ? !outbox.open(a.history, true)
                                                                 : outbox.summary().waiting > 0))
                    QThread::msleep(100);
            }
            // main() finds these two lines by their leading words and cuts them at fixed offsets,
            // 9 and 17 characters, so the wording must change in both places. Microseconds here
            // become milliseconds there.
            std::printf("recorded %d\nlongest_stall_us %lld\n", recorded,
                        static_cast<long long>(longest_ns / 1000));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    const int status = QCoreApplication::exec();
    // The writer is destroyed while the feed and the application object still exist.
    writer.reset();
    return status;
}

// Takes a copy, since it sorts, and picks an existing value without interpolating, the index
// rounded down. Of 100 values, 0.99 gives index 98, the second largest, and 1.0 the largest; of
// 20, 0.5 gives index 9, the lower of the middle two. No values give 0.
double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    // The program starts itself again as each station, so --station has to be the first argument.
    if (argc > 1 && std::string(argv[1]) == "--station")
        return station_main(argc, argv);
    QCoreApplication app(argc, argv);
    // An unset or non-numeric variable reads as 0, so that, like a negative number, falls back to
    // 60.
    const int seconds = qEnvironmentVariableIntValue("TOLVAR_BENCH_PLANT_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("TOLVAR_BENCH_PLANT_SECONDS")
                            : 60;
    // Declared ahead of the listener and the children, so both servers are destroyed after them.
    PostgresServer pg;
    MosquittoBroker broker;
    if (!pg.create(nullptr, true) || !broker.start()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(pg.error()), qPrintable(broker.error()));
        return 1;
    }
    QTemporaryDir dir;
    const QString password = dir.filePath("password");
    {
        QFile f(password);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(PostgresServer::station_password) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    MqttListener listener(broker.port(), "tolvar/+/runs");
    std::vector<std::unique_ptr<QProcess>> children;
    const int all = plant_stations + plain_stations;
    for (int i = 0; i < all; ++i) {
        const bool plant = i < plant_stations;
        // Names run from L-1 to L-20, then plain-21 to plain-25. Each also names the station's
        // history file, so no two processes share one.
        const QString name = QString("%1-%2").arg(plant ? "L" : "plain").arg(i + 1);
        QStringList args{"--station", name,
                         "--history", dir.filePath(name + ".sqlite"),
                         "--seconds", QString::number(seconds)};
        if (plant)
            args << "--database" << pg.station_url() << "--password-file" << password << "--mqtt"
                 << QString("mqtt://127.0.0.1:%1").arg(broker.port());
        auto child = std::make_unique<QProcess>();
        // Only the error channel is passed through; standard output stays with QProcess to be
        // parsed below.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), args);
        children.push_back(std::move(child));
        // With 25 stations this is 400 ms, so the last starts about 9.6 s after the first.
        QThread::msleep(10000 / all); // spread over the interval, as real lines are
    }
    int recorded = 0;
    std::vector<double> stall_plant_ms, stall_plain_ms;
    for (std::size_t i = 0; i < children.size(); ++i) {
        QProcess& c = *children[i];
        c.waitForFinished((seconds + 60) * 1000);
        for (const QByteArray& line : c.readAllStandardOutput().split('\n')) {
            // Plain stations' runs never reach the plant database, so counting them would look
            // like loss.
            if (line.startsWith("recorded ") && int(i) < plant_stations)
                recorded += line.mid(9).toInt();
            if (line.startsWith("longest_stall_us "))
                (int(i) < plant_stations ? stall_plant_ms : stall_plain_ms)
                    .push_back(line.mid(17).toDouble() / 1000.0);
        }
    }
    PgAdmin admin(pg.admin_conninfo());
    const int stored = admin.value("SELECT count(*) FROM runs").toInt();
    // Rows beyond the first for the same station, program and end: 120 rows with 119 different
    // triples give 1.
    const int twice = admin
                          .value("SELECT count(*) - count(DISTINCT (station, program, ended)) "
                                 "FROM runs")
                          .toInt();
    std::vector<double> latency;
    for (const QStringList& row :
         admin.query("SELECT extract(epoch FROM received_at - ended) FROM runs")
             .value_or(QList<QStringList>()))
        latency.push_back(row[0].toDouble());
    // Gives the last messages time to arrive. Their number is only printed and does not affect the
    // exit status.
    QThread::msleep(500);
    const qsizetype messages = listener.messages().size();
    const double p50 = quantile(latency, 0.5), p99 = quantile(latency, 0.99),
                 worst = quantile(latency, 1.0);
    const double stall_plant = *std::max_element(stall_plant_ms.begin(), stall_plant_ms.end());
    const double stall_plain = *std::max_element(stall_plain_ms.begin(), stall_plain_ms.end());
    std::printf("%d stations with the plant, %d without, %d s, a run every 10 s each\n",
                plant_stations, plain_stations, seconds);
    std::printf("runs recorded %d, in the plant database %d, twice %d, lost %d; runs messages "
                "%lld\n",
                recorded, stored, twice, recorded - stored, static_cast<long long>(messages));
    std::printf("delivery latency p50 %.3f s, p99 %.3f s, longest %.3f s\n", p50, p99, worst);
    std::printf("longest UI-thread stall: with the plant %.1f ms (median of stations %.1f), "
                "without %.1f ms (median %.1f)\n",
                stall_plant, quantile(stall_plant_ms, 0.5), stall_plain,
                quantile(stall_plain_ms, 0.5));
    // The @row lines are tab-separated with the same number of fields, the goal last; a dash fills
    // an unused one.
    std::printf("@row\t%d stations x %d s: runs lost / twice\t%d / %d of %d\t-\t-\t-\t0 / 0\n",
                plant_stations, seconds, recorded - stored, twice, recorded);
    std::printf("@row\tdelivery latency p50 / p99\t%.3f / %.3f s\t-\t-\t-\tp99 < 2 s\n", p50, p99);
    std::printf("@row\tlongest UI-thread stall, with / without the plant\t%.1f ms\t%.1f ms\t-\t-"
                "\tunchanged\n",
                stall_plant, stall_plain);
    // Without recorded > 0 a bench that ran nothing would pass: 0 equals 0, none is twice, and p99
    // of no values is 0. The stall figures are left for the reader to judge.
    return recorded == stored && twice == 0 && p99 < 2.0 && recorded > 0 ? 0 : 1;
}
