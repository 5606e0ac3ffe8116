// The commissioning check against a simulated PLC and real files: a sound station holds
// every check; each broken file or link makes the one check that concerns it fail.
#include "check/station_check.h"
#include "integration/plc_operations/plc_test_support.h"

#include <QDir>
// QCOMPARE of a json value weighs QTest's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QImage>
#include <QTest>
#include <functional>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(XLSX_FIXTURE_DIR "/") + QLatin1String(name);
}

// A station's files in a folder of their own, naming the simulated PLC.
struct Station {
    QTemporaryDir dir;
    SimulatedPlc plc;
    PlcConfig plc_config = plc.config;
    QByteArray config;
    QByteArray marks = R"({"512": {"1": [{"x": 10, "y": 20}], "20": []}})";

    Station() {
        QDir().mkpath(images());
        for (const char* name : {"1234.png", "007.jpg", "57.JPEG", "999.png"})
            add_picture(name);
        config = QStringLiteral("[Settings]\nimg_directory = %1\nproduct_file_path = %2\n"
                                "language = English\nqr_type = program\n")
                     .arg(images(), fixture("ordinary.xlsx"))
                     .toUtf8();
    }

    QString images() const { return dir.filePath("images"); }
    void add_picture(const char* name) const {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(QDir(images()).filePath(name), "PNG"));
    }
    void write(const char* name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    CheckReport run() const {
        if (!config.isNull())
            write("config.ini", config);
        if (!plc_config.isEmpty())
            write_plc_ini(dir, plc_config);
        if (!marks.isNull())
            write("drawings.json", marks);
        CheckPaths paths{true,
                         dir.filePath("_internal"),
                         dir.path(),
                         dir.filePath("config.ini"),
                         dir.filePath("plc.ini"),
                         dir.filePath("drawings.json"),
                         dir.filePath("history.sqlite")};
        return StationCheck(paths).run();
    }
};

const CheckResult& result(const CheckReport& report, const QString& name) {
    for (const CheckResult& r : report.results)
        if (r.name == name)
            return r;
    qFatal("no check %s", qPrintable(name));
}

QString failing(const CheckReport& report) {
    QStringList names;
    for (const CheckResult& r : report.results)
        if (!r.ok)
            names << r.name;
    return names.join(", ");
}

using Breakage = std::function<void(Station&)>;

} // namespace

Q_DECLARE_METATYPE(Breakage)

class TestStationCheck : public QObject {
    Q_OBJECT

private slots:
    void sound_station() {
        Station station;
        station.plc.sim.set_device(station.plc.config.value("program_data"), 512);
        station.plc.sim.set_device(station.plc.config.value("ready"), 31);
        station.plc.sim.clear_log();
        const int connections = station.plc.sim.connections_accepted();
        const CheckReport report = station.run();
        QVERIFY2(report.ok(), qPrintable(report.text()));
        QCOMPARE(report.summary(), QString("7 of 7 checks hold"));

        const CheckResult& config = result(report, "config.ini");
        QCOMPARE(config.details["pictures"], 4);
        const CheckResult& workbook = result(report, "workbook");
        QCOMPARE(workbook.details["products"], 7);
        QCOMPARE(workbook.details["duplicate_programs"]["first"], nlohmann::ordered_json({"513"}));
        QCOMPARE(workbook.details["pictures_without_record"]["first"],
                 nlohmann::ordered_json({"999.png"}));
        QVERIFY2(workbook.line.contains("programs without picture 3 (12.5, 513, TRUE)"),
                 qPrintable(workbook.line));

        const CheckResult& plc = result(report, "plc");
        QCOMPARE(plc.details["values"]["program_data"], 512);
        QCOMPARE(plc.details["values"]["ready"], 31);
        QCOMPARE(plc.details["state"], "ready");
        QVERIFY(plc.details["round_trip_ms"].is_number());
        // One connection, the 27 status words read one by one, nothing written.
        QCOMPARE(station.plc.sim.connections_accepted() - connections, 1);
        const auto log = station.plc.sim.log();
        QCOMPARE(log.size(), std::size_t(27));
        for (const auto& request : log)
            QCOMPARE(request.command, std::uint16_t(0x0401));

        const CheckResult& marks = result(report, "drawings.json");
        QCOMPARE(marks.details["checkpoints"], 2);
        QCOMPARE(marks.details["points"], 1);

        // The JSON document carries the same.
        const auto json = report.json();
        QCOMPARE(json["ok"], true);
        QCOMPARE(json["checks"].size(), std::size_t(7));
        QCOMPARE(json["checks"][4]["details"]["state"], "ready");
    }

    void broken_data() {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<QString>("fails");
        QTest::addColumn<QString>("says");
        auto row = [](const char* name, const Breakage& b, const char* fails, const char* says) {
            QTest::newRow(name) << b << QString(fails) << QString::fromUtf8(says);
        };
        auto config_line = [](const char* from, const char* to) {
            return [from, to](Station& s) { s.config.replace(from, to); };
        };
        auto workbook = [](const char* name) {
            return [name](Station& s) {
                s.config.replace(fixture("ordinary.xlsx").toUtf8(), fixture(name).toUtf8());
            };
        };
        auto plc_key = [](const char* key, const char* value) {
            return [key, value](Station& s) {
                if (*value)
                    s.plc_config.insert(key, value);
                else
                    s.plc_config.remove(key);
            };
        };
        auto marks = [](const char* text) { return [text](Station& s) { s.marks = text; }; };

        // Without config.ini the workbook is not named either.
        row(
            "no config.ini", [](Station& s) { s.config = QByteArray(); }, "config.ini, workbook",
            "does not exist");
        row("config.ini not INI", config_line("language = English", "language English"),
            "config.ini, workbook", "config.ini");
        row("unknown language", config_line("language = English", "language = Klingon"),
            "config.ini", "language 'Klingon' is not one of");
        row("unknown QR type", config_line("qr_type = program", "qr_type = barcode"), "config.ini",
            "qr_type 'barcode'");
        row("no image folder", config_line("/images", "/no-such-folder"), "config.ini",
            "is not a folder");
        row("no worksheet", workbook("missing_sheet.xlsx"), "workbook",
            "no worksheet named 'プログレス'");
        row("not a workbook", workbook("not_a_zip.xlsx"), "workbook", "not_a_zip.xlsx");
        row("no products", workbook("header_only.xlsx"), "workbook", "0 products");
        row("plc.ini without a status word", plc_key("p7", ""), "plc.ini, plc", "missing keys: p7");
        // The poll cannot read a status word that names no device.
        row("a device name that is none", plc_key("ok", "Q12"), "plc.ini, plc", "ok: ");
        row("a bit naming a word device", plc_key("call_btn", "D100"), "plc.ini",
            "\"call_btn\" names word device \"D100\"");
        row("no port", plc_key("port", "eighty"), "plc.ini, plc", "port \"eighty\"");
        row(
            "PLC unreachable",
            [](Station& s) { s.plc_config.insert("port", QString::number(unused_port())); }, "plc",
            "does not answer: cannot connect");
        row(
            "PLC refuses connections",
            [](Station& s) {
                plcsim::Faults f;
                f.refuse_connections = true;
                s.plc.sim.set_faults(f);
            },
            "plc", "does not answer");
        row(
            "PLC answers with an end code",
            [](Station& s) {
                plcsim::Faults f;
                f.end_code = 0xC051;
                s.plc.sim.set_faults(f);
            },
            "plc", "PLC end code 0xC051");
        row("drawings.json not JSON", marks("{\"512\": "), "drawings.json", "cannot be read");
        row("drawings.json not an object", marks("[1, 2]"), "drawings.json",
            "its top level is not an object");
        row("checkpoint 21", marks(R"({"512": {"21": [{"x": 1, "y": 2}]}})"), "drawings.json",
            "checkpoint \"21\" is not 1 to 20");
        row("checkpoint not a number", marks(R"({"512": {"one": []}})"), "drawings.json",
            "checkpoint \"one\" (not a number)");
        row("point without y", marks(R"({"512": {"3": [{"x": 1}]}})"), "drawings.json",
            "no numbers \"x\" and \"y\"");
        row(
            "history not the station's",
            [](Station& s) { s.write("history.sqlite", "program,result\n"); }, "history",
            "cannot be written: not an SQLite database");
    }

    void broken() {
        QFETCH(Breakage, breakage);
        QFETCH(QString, fails);
        QFETCH(QString, says);
        Station station;
        breakage(station);
        const CheckReport report = station.run();
        QVERIFY(!report.ok());
        QCOMPARE(failing(report), fails);
        const CheckResult& first = result(report, fails.section(", ", 0, 0));
        QVERIFY2(first.line.contains(says), qPrintable(first.line));
        // Nothing is ever written to the PLC.
        QVERIFY(station.plc.writes().empty());
    }

    // A file the check found broken is left exactly as it was.
    void leaves_files_alone() {
        Station station;
        station.config = "[Settings]\nlanguage = Klingon\n";
        station.marks = "{\"512\": ";
        station.run();
        QFile config(station.dir.filePath("config.ini"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("[Settings]\nlanguage = Klingon\n"));
        QFile marks(station.dir.filePath("drawings.json"));
        QVERIFY(marks.open(QIODevice::ReadOnly));
        QCOMPARE(marks.readAll(), QByteArray("{\"512\": "));
    }
};

QTEST_GUILESS_MAIN(TestStationCheck)
#include "test_station_check.moc"
