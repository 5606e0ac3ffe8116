// The commissioning check against a simulated PLC and real files: a sound station holds
// every check; each broken file or link makes the one check that concerns it fail (and
// the checks that need it say that they were not tried), and what the station works with
// but the engineer should see is a warning of its check.
#include "check/station_check.h"
#include "exif_jpeg.h"
#include "integration/plc_operations/plc_test_support.h"

#include <QDir>
// QCOMPARE of a json value weighs QTest's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <functional>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// XLSX_FIXTURE_DIR must be a string literal from the build, since it is joined to "/" at compile
// time. The name is read as Latin-1, so fixture file names have to stay within that.
QString fixture(const char* name) {
    return QStringLiteral(XLSX_FIXTURE_DIR "/") + QLatin1String(name);
}

// A station's files in a folder of their own, naming the simulated PLC.
struct Station {
    // Deleted with the Station, so each data row starts from a folder of its own and no broken
    // file carries over to the next row.
    QTemporaryDir dir;
    SimulatedPlc plc;
    // A copy, taken after `plc` is built because members are initialised in declaration order.
    // Rows change what plc.ini says here while the simulator's own config keeps the devices it
    // started with.
    PlcConfig plc_config = plc.config;
    QByteArray plc_raw; // written as plc.ini instead of plc_config when set
    // Null means that no config.ini is written at all. The text set in the constructor is edited
    // in place by the rows, so its wording and line order are part of what they test.
    QByteArray config;
    // Checkpoint 1 has one point and checkpoint 20 an empty list, so a sound station reports 2
    // checkpoints but 1 point. Null leaves drawings.json out.
    QByteArray marks = R"({"512": {"1": [{"x": 10, "y": 20}], "20": []}})";

    // Writes the pictures at once but keeps the settings in memory until run(), so a breakage can
    // still change them in between. The folder has to exist first, because saving a picture does
    // not create it.
    Station() {
        QDir().mkpath(images());
        // The names are chosen for the lookup: leading zeros in 007, an ending in capitals in
        // 57.JPEG, and 999, which has no record in ordinary.xlsx.
        for (const char* name : {"1234.png", "007.jpg", "57.JPEG", "999.png"})
            add_picture(name);
        config = QStringLiteral("[Settings]\nimg_directory = %1\nproduct_file_path = %2\n"
                                "language = English\nqr_type = program\n")
                     .arg(images(), fixture("ordinary.xlsx"))
                     .toUtf8();
    }

    QString images() const { return dir.filePath("images"); }
    // Gives the path whether or not the file exists, so rows can also use it to name a picture
    // they are about to create.
    QString picture(const char* name) const { return QDir(images()).filePath(name); }
    // A picture in the format its ending names.
    void add_picture(const char* name) const {
        // The placements in the marks name "64x48" as the picture's size. Changing the size here
        // would turn those rows into marks on a picture whose size has changed.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // this-> is needed because the local image hides the method of the same name. A failing
        // QVERIFY returns from this helper only: the failure is recorded, but the calling test
        // runs on.
        QVERIFY(picture.save(this->picture(name)));
    }
    // Replaces the whole content, which the rows that shorten a picture rely on. The bytes reach
    // the disk when `file` is closed at the end of the function, before the check reads them.
    void write(const QString& path, const QByteArray& bytes) const {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, so a comparison with expected content fails
    // instead of passing unnoticed.
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Puts the station's state on disk and then checks it. Changes to config, plc_raw, plc_config
    // or marks count only if made before this call, while pictures and simulator settings act
    // directly.
    CheckReport run() const {
        // isNull, not isEmpty: a QByteArray set to "" still writes an empty file, and only a
        // default-constructed one leaves the file out.
        if (!config.isNull())
            write(dir.filePath("config.ini"), config);
        // plc_raw wins over plc_config. It exists for text that a key-to-value config cannot hold,
        // such as the same key twice.
        if (!plc_raw.isNull())
            write(dir.filePath("plc.ini"), plc_raw);
        else if (!plc_config.isEmpty())
            write_plc_ini(dir, plc_config);
        if (!marks.isNull())
            write(dir.filePath("drawings.json"), marks);
        // The paths all lie in the temporary folder. run() does not write history.sqlite, so the
        // history check meets a file there only when a row has put one in place.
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

// Returns a reference into the report, so the report must outlive it: keep the report in a local
// variable and do not pass the result of run() directly. The first check of that name is taken.
const CheckResult& result(const CheckReport& report, const QString& name) {
    for (const CheckResult& r : report.results)
        if (r.name == name)
            return r;
    // qFatal ends the process and does not return, which is why no return follows. A misspelt
    // check name therefore stops the whole test run, not one row.
    qFatal("no check %s", qPrintable(name));
}

// Names the failing checks in report order, for instance "plc.ini, plc". Checks that were not
// tried have ok false too and are listed, so the expected strings must include them in that order.
QString failing(const CheckReport& report) {
    QStringList names;
    for (const CheckResult& r : report.results)
        if (!r.ok)
            names << r.name;
    return names.join(", ");
}

// The check's line and its warnings, as the report prints them.
QString said(const CheckResult& r) {
    // One text for both, so a row need not know whether its words come in the line or in a
    // warning. The newline between the parts keeps the end of one from running into the next.
    return (QStringList{r.line} + r.warnings).join('\n');
}

using Breakage = std::function<void(Station&)>;

} // namespace

// Lets QTest keep a Breakage in a data column and QFETCH take it out again. The macro has to stand
// outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(Breakage)

class TestStationCheck : public QObject {
    Q_OBJECT

private slots:
    void sound_station() {
        Station station;
        // Values are set in the simulator so that the report can be seen to carry what was read:
        // 512 and 31 for words, 1 for manual_mode, while sw stays 0.
        station.plc.sim.set_device(station.plc.config.value("program_data"), 512);
        station.plc.sim.set_device(station.plc.config.value("ready"), 31);
        station.plc.sim.set_device(station.plc.config.value("manual_mode"), 1);
        // Must come after the set-up and before the run, so that the log counted below holds the
        // check's own requests alone.
        station.plc.sim.clear_log();
        // Taken as a starting point because the count is compared as a difference, which holds
        // whatever the simulator accepted before.
        const int connections = station.plc.sim.connections_accepted();
        const CheckReport report = station.run();
        QVERIFY2(report.ok(), qPrintable(report.text()));
        // A warning does not make a check fail: the workbook check warns and still counts among
        // the 8 that hold.
        QCOMPARE(report.summary(), QString("8 of 8 checks hold; with warnings: workbook"));

        const CheckResult& config = result(report, "config.ini");
        QCOMPARE(config.details["pictures"], 4);
        const CheckResult& workbook = result(report, "workbook");
        // Seven products give six distinct programs, since 513 appears twice. Three of them have
        // no picture (12.5, 513, TRUE), which leaves the three whose pictures are checked further
        // down.
        QCOMPARE(workbook.details["products"], 7);
        QCOMPARE(workbook.details["duplicate_programs"]["first"], nlohmann::ordered_json({"513"}));
        QCOMPARE(workbook.details["pictures_without_record"]["first"],
                 nlohmann::ordered_json({"999.png"}));
        // Some programs without a picture: a warning that names them.
        QCOMPARE(workbook.status(), QString("warn"));
        QVERIFY2(said(workbook).contains("programs without picture 3 (12.5, 513, TRUE)"),
                 qPrintable(said(workbook)));

        const CheckResult& pictures = result(report, "pictures");
        QCOMPARE(pictures.status(), QString("ok"));
        // Three of the four files: 999.png has no record and is left out. The rest are 007.jpg and
        // 57.JPEG, counted as JPEG, and 1234.png.
        QCOMPARE(pictures.details["checked"], 3);
        QVERIFY2(pictures.line.contains("(JPEG 2, PNG 1)"), qPrintable(pictures.line));

        const CheckResult& plc = result(report, "plc");
        QCOMPARE(plc.details["values"]["program_data"], 512);
        QCOMPARE(plc.details["values"]["ready"], 31);
        QCOMPARE(plc.details["bits"]["manual_mode"], 1);
        QCOMPARE(plc.details["bits"]["sw"], 0);
        QCOMPARE(plc.details["state"], "ready");
        QVERIFY(plc.details["round_trip_ms"].is_number());
        // One connection: the 27 status words read one by one in word units, then the five
        // bit settings in bit units; nothing written.
        QCOMPARE(station.plc.sim.connections_accepted() - connections, 1);
        const auto log = station.plc.sim.log();
        // 27 status words and 5 bits make 32 requests, so one extra or repeated read already fails
        // here.
        QCOMPARE(log.size(), std::size_t(32));
        for (std::size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(log[i].command, std::uint16_t(0x0401));
            // Indexes 0 to 26 are the word reads and 27 to 31 the bit reads. The casts give both
            // sides of QCOMPARE the same type, which it requires.
            QCOMPARE(log[i].subcommand, std::uint16_t(i < 27 ? 0x0002 : 0x0003));
            QCOMPARE(log[i].points, 1u);
        }

        const CheckResult& marks = result(report, "drawings.json");
        QCOMPARE(marks.details["checkpoints"], 2);
        QCOMPARE(marks.details["points"], 1);

        // The JSON document carries the same, in its format 1.
        const auto json = report.json();
        QCOMPARE(json["format"], 1);
        QCOMPARE(json["ok"], true);
        QCOMPARE(json["checks"].size(), std::size_t(8));
        // Checks are reached by position here: index 2 is the workbook and index 5 the PLC. Adding
        // or moving a check means changing these indexes as well as the count of 8.
        QCOMPARE(json["checks"][2]["status"], "warn");
        QCOMPARE(json["checks"][5]["details"]["state"], "ready");
        // What it cannot read is said, with how to find it out.
        QVERIFY(!json["not_checked"].empty());
        QVERIFY(QString::fromStdString(json["not_checked"][0]["what"]).contains("online change"));
        QVERIFY(report.text().contains("NOTE not checked: whether the PLC takes writes"));
    }

    // QTest calls this before broken() and then runs broken() once per row. `fails` is the
    // complete list of failing checks, while `says` need only be a part of what the named check
    // says.
    void broken_data() {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<QString>("fails");
        QTest::addColumn<QString>("check"); // the check whose line or warnings say it
        QTest::addColumn<QString>("says");
        // `says` goes through fromUtf8 because some expected messages hold Japanese text.
        auto row = [](const char* name, const Breakage& b, const char* fails, const char* check,
                      const char* says) {
            QTest::newRow(name) << b << QString(fails) << QString(check) << QString::fromUtf8(says);
        };
        // Captures the pointers by value, which is sound because they point to string literals and
        // the lambda runs long after this function has returned. If `from` does not occur in the
        // config nothing changes, and the row then fails on an intact station.
        auto config_line = [](const char* from, const char* to) {
            return [from, to](Station& s) { s.config.replace(from, to); };
        };
        // Swaps the workbook's path within the config text, so it works only while that text still
        // names ordinary.xlsx. For paths known before a Station exists.
        auto workbook = [](const QString& path) {
            return [path](Station& s) {
                s.config.replace(fixture("ordinary.xlsx").toUtf8(), path.toUtf8());
            };
        };
        // An empty value removes the key. A row that wants a key present with nothing after it
        // therefore cannot use this helper and has to set plc_raw.
        auto plc_key = [](const char* key, const char* value) {
            return [key, value](Station& s) {
                if (*value)
                    s.plc_config.insert(key, value);
                else
                    s.plc_config.remove(key);
            };
        };
        auto marks = [](const char* text) { return [text](Station& s) { s.marks = text; }; };
        // Acts on the simulator and not on a file, so plc.ini stays sound and only the link fails.
        auto faults = [](plcsim::Faults f) { return [f](Station& s) { s.plc.sim.set_faults(f); }; };
        // What fails when config.ini cannot be read as a whole: the check itself and the two that
        // take their paths from it.
        const char* later = "config.ini, workbook, pictures";

        // config.ini: the checks that need it say they were not tried, and why.
        row(
            "no config.ini", [](Station& s) { s.config = QByteArray(); }, later, "workbook",
            "not tried: config.ini does not exist");
        row("config.ini not INI", config_line("language = English", "language English"), later,
            "config.ini", "line 4: not a key line: \"language English\"");
        // The same breakage as the row before, looked at from another check. Each row tests the
        // words of one check, so a second message needs a second row.
        row("config.ini refused: the workbook not tried",
            config_line("language = English", "language English"), later, "workbook",
            "not tried: config.ini refused above");
        row(
            "config.ini with a byte order mark",
            [](Station& s) { s.config.prepend("\xEF\xBB\xBF"); }, later, "config.ini",
            "line 1: the file starts with a byte order mark (as Notepad saves UTF-8); save it as "
            "UTF-8 without a byte order mark");
        // The literal is split after \xE7 because the next letter, a, is a hex digit and would
        // otherwise be read as part of the escape.
        row("config.ini not UTF-8",
            config_line("language = English", "language = Fran\xE7"
                                              "ais"),
            later, "config.ini", "line 4: byte 0xE7 is not UTF-8");
        // The file itself reads well here and only a value is wrong, so the workbook and the
        // pictures are still checked. Compare the rows above, where all three fail.
        row("unknown language", config_line("language = English", "language = Klingon"),
            "config.ini", "config.ini", "language 'Klingon' is not one of");
        row("unknown QR type", config_line("qr_type = program", "qr_type = barcode"), "config.ini",
            "config.ini", "qr_type 'barcode'");
        row("no image folder", config_line("/images", "/no-such-folder"), "config.ini, pictures",
            "config.ini", "is not a folder");

        // The workbook and its pictures.
        row("no worksheet", workbook(fixture("missing_sheet.xlsx")), "workbook, pictures",
            "workbook",
            "no worksheet named 'プログレス' (the workbook has: Sheet1); rename the "
            "catalogue's sheet to 'プログレス'");
        row("not a workbook", workbook(fixture("not_a_zip.xlsx")), "workbook, pictures", "workbook",
            "not_a_zip.xlsx");
        row(
            "an .xls workbook",
            [](Station& s) {
                // The path lies in the station's own folder, which exists only once the Station is
                // built. That is why this row calls workbook_path() inside the lambda and not the
                // `workbook` helper.
                const QString xls = s.dir.filePath("products.xls");
                s.write(xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, 0));
                workbook_path(s, xls);
            },
            "workbook, pictures", "workbook",
            "it is an Excel 97-2003 workbook (.xls): open it in the spreadsheet program and save "
            "it as .xlsx");
        // The pictures check holds although there is no product to check a picture for, so the
        // workbook check alone reports the empty list.
        row("no products", workbook(fixture("header_only.xlsx")), "workbook", "workbook",
            "0 products");
        row(
            "an image folder without a picture of any program",
            [](Station& s) {
                // entryList() returns a finished list, so removing files inside the loop does not
                // disturb it. With no pictures left, the pictures check has nothing to find fault
                // with and the workbook check reports it.
                for (const QString& name : QDir(s.images()).entryList(QDir::Files))
                    QFile::remove(QDir(s.images()).filePath(name));
            },
            "workbook", "workbook", "none of the 6 programs has a picture in");
        row(
            "a half-copied JPEG",
            [](Station& s) {
                // The content is read completely before write() empties the file. The expected
                // text stops before the byte number, because the size of the encoded picture
                // depends on the encoder.
                const QByteArray whole = s.read(s.picture("007.jpg"));
                s.write(s.picture("007.jpg"), whole.left(whole.size() / 2));
            },
            "pictures", "pictures", "007.jpg: its data stop at byte");
        row(
            "a PNG without its end",
            [](Station& s) {
                // A PNG ends with the IEND chunk of 12 bytes: length 4, type 4, no data, checksum
                // 4. Cutting exactly that leaves the picture data whole, so the check has to look
                // for the end mark itself.
                const QByteArray whole = s.read(s.picture("1234.png"));
                s.write(s.picture("1234.png"), whole.left(whole.size() - 12));
            },
            "pictures", "pictures", "1234.png: its data stop at byte");
        row(
            "an empty .png", [](Station& s) { s.write(s.picture("1234.png"), QByteArray()); },
            "pictures", "pictures", "1234.png: the file is empty");
        row(
            "a WebP named .png",
            [](Station& s) {
                // Which formats Qt decodes depends on the plugins installed, and the expected
                // words hold only where WebP is not among them.
                if (QImageReader::supportedImageFormats().contains("webp"))
                    QSKIP("this machine decodes WebP");
                s.write(s.picture("1234.png"),
                        QByteArray::fromHex("524946461a000000574542505650384c0d0000002f0000001007"
                                            "1011118888fe0700"));
            },
            "pictures", "pictures", "1234.png: a WEBP picture, which the station cannot decode");
        row(
            "not a picture at all",
            [](Station& s) { s.write(s.picture("1234.png"), "just some text\n"); }, "pictures",
            "pictures", "1234.png: not a picture (neither PNG nor JPEG)");

        // plc.ini: every key, every device name, every role on a device of its own.
        row("plc.ini without a status word", plc_key("p7", ""), "plc.ini, plc", "plc.ini",
            "missing keys: p7");
        // Unlike a doubtful device, a missing key keeps the link from being tried, since a poll
        // needs all 27 words.
        row("only p20 missing: the link names it", plc_key("p20", ""), "plc.ini, plc", "plc",
            "not tried: plc.ini names no p20 (a poll reads all 27 status words)");
        row("a device name that is none", plc_key("ok", "Q12"), "plc.ini, plc", "plc.ini", "ok: ");
        row("a bit naming a word device", plc_key("call_btn", "D100"), "plc.ini, plc", "plc.ini",
            "\"call_btn\" names word device \"D100\"");
        // Read in bit units as the station writes it, the word device is refused by the PLC.
        row("a bit naming a word device: the PLC refuses it", plc_key("call_btn", "D100"),
            "plc.ini, plc", "plc", "call_btn = D100: PLC end code 0xC05C for D100");
        // Only plc.ini fails: the PLC does answer a read of M114 in word units, so the wrong kind
        // of device shows up in the settings check and not on the link.
        row("a status word on a bit device", plc_key("p5", "M114"), "plc.ini", "plc.ini",
            "\"p5\" names bit device \"M114\", but the station reads it as a status word");
        row("ready on a bit device", plc_key("ready", "M200"), "plc.ini", "plc.ini",
            "\"ready\" names bit device \"M200\"");
        // M101 is the device of call_btn in the simulator's config, so moving sw there makes the
        // two collide.
        row("two bits on one device", plc_key("sw", "M101"), "plc.ini", "plc.ini",
            "PLC settings \"call_btn\" = M101 and \"sw\" = M101 name one device: each bit the "
            "station writes needs a device of its own");
        // The devices are compared by what they name, not by their spelling: m0101 and M101 are
        // one device. The message still quotes each as it was written.
        row("one device in another spelling", plc_key("sw", "m0101"), "plc.ini", "plc.ini",
            "\"call_btn\" = M101 and \"sw\" = m0101 name one device");
        row("a bit on a status word", plc_key("p5", "M104"), "plc.ini", "plc.ini",
            "\"sw\" = M104 and \"p5\" = M104 name one device: the station would write a bit of a "
            "status word it reads");
        row("no port", plc_key("port", "eighty"), "plc.ini, plc", "plc.ini", "port \"eighty\"");
        row("a dotted address beyond 255", plc_key("ip_address", "192.168.3.300"), "plc.ini, plc",
            "plc.ini", "\"ip_address\" = 192.168.3.300 is not an IPv4 address");
        row("an address with leading zeros", plc_key("ip_address", "192.168.003.039"),
            "plc.ini, plc", "plc.ini", "without leading zeros");
        row("an IPv6 address in brackets", plc_key("ip_address", "[::1]"), "plc.ini, plc",
            "plc.ini", "write the IPv6 address without brackets");
        row("a refused address: the link not tried", plc_key("ip_address", "192.168.3.300"),
            "plc.ini, plc", "plc", "not tried: plc.ini refused above");
        // The ending .invalid is reserved and never resolves, so the row does not depend on the
        // network it runs in.
        row("a host name that does not resolve", plc_key("ip_address", "no-such-plc.invalid"),
            "plc.ini, plc", "plc.ini", "ip_address no-such-plc.invalid: cannot resolve");
        row(
            "a key twice",
            [](Station& s) {
                s.plc_raw = "[plc]\nip_address = 127.0.0.1\n\nip_address = 10.0.0.1\n";
            },
            "plc.ini, plc", "plc.ini",
            "line 4: key 'ip_address' appears twice in [plc] (first on line 2); keep one");
        row(
            "a key twice: the link not tried",
            [](Station& s) { s.plc_raw = "[plc]\nport = 1\nport = 2\n"; }, "plc.ini, plc", "plc",
            "not tried: plc.ini refused above");

        // The PLC itself, read only.
        row(
            "PLC unreachable",
            [](Station& s) { s.plc_config.insert("port", QString::number(unused_port())); }, "plc",
            "plc", "does not answer: cannot connect");
        row("PLC refuses connections", faults({.refuse_connections = true}), "plc", "plc",
            "does not answer");
        row("PLC answers with an end code", faults({.end_code = 0xC051}), "plc", "plc",
            "p1 = D110: PLC end code 0xC051 for D110: the request asks for more points");
        // M999999 is a well-formed name, so plc.ini holds and only the PLC can refuse it. The
        // count of 1 shows that the other reads went on after the refusal.
        row("a bit beyond the CPU's range", plc_key("sw", "M999999"), "plc", "plc",
            "refuses 1 of its reads: sw = M999999: PLC end code 0x4031 for M999999: the device "
            "lies outside the range allotted in the CPU's device parameters");
        row("a status word beyond the CPU's range", plc_key("p5", "D20000"), "plc", "plc",
            "p5 = D20000: PLC end code 0x4031 for D20000");
        // The 8 seconds must stay longer than the check is willing to wait. If its time limit is
        // raised beyond that, the answer arrives and this row no longer sees a timeout.
        row("a PLC that never answers", faults({.answer_delay = std::chrono::milliseconds(8000)}),
            "plc", "plc",
            "timed out: the PLC accepted the connection but never answered. Likely causes: the "
            "port "
            "is set to ASCII code");

        // drawings.json: where and what, in plain words; keys never looked up.
        row("drawings.json cut short", marks("{\"512\": "), "drawings.json", "drawings.json",
            "line 1, column 9: the text ends before the JSON is complete");
        row("drawings.json with a trailing comma",
            marks("{\"512\": {\n    \"1\": [{\"x\": 1, \"y\": 2}],\n}}"), "drawings.json",
            "drawings.json", "line 3, column 1: a comma before the closing '}'; remove it");
        row("drawings.json in single quotes", marks("{'512': {}}"), "drawings.json",
            "drawings.json", "line 1, column 2: a single quote");
        row("drawings.json not an object", marks("[1, 2]"), "drawings.json", "drawings.json",
            "its top level is not an object");
        row("checkpoint 21", marks(R"({"512": {"21": [{"x": 1, "y": 2}]}})"), "drawings.json",
            "drawings.json", "checkpoint \"21\" is not 1 to 20: its marks never turn green");
        row("checkpoint not a number", marks(R"({"512": {"one": []}})"), "drawings.json",
            "drawings.json", "checkpoint \"one\" (not a number)");
        row("point without y", marks(R"({"512": {"3": [{"x": 1}]}})"), "drawings.json",
            "drawings.json", "no numbers \"x\" and \"y\"");
        // Product 1234 has a 64x48 picture, so the size and the orientation agree and the frame
        // "wide" is the one thing that cannot be read.
        row("a placement not understood",
            marks(R"({"1234": {"3": [{"x": 1, "y": 2, "frame": "wide", "picture": "64x48", )"
                  R"("orientation": 1}]}})"),
            "drawings.json", "drawings.json",
            "checkpoint \"3\" point 1 (its placement is not understood)");
        // A photo turned a quarter by its EXIF orientation, marked by an earlier station (no
        // placement) or placed on its pixels as stored.
        for (const char* placement :
             {"", R"(, "frame": "640x600", "picture": "48x64", "orientation": 1)"})
            row(
                *placement ? "marks placed on a turned photo as stored"
                           : "marks placed earlier on a turned photo",
                [placement](Station& s) {
                    // The pixels are 64x48 and orientation 6 turns them a quarter, so the picture
                    // is shown 48 wide and 64 high. The placement in the second row names 48x64,
                    // so the size agrees and only its orientation 1 against the file's 6 gives the
                    // old marks away.
                    QImage upright(64, 48, QImage::Format_RGB32);
                    upright.fill(Qt::gray);
                    s.write(s.picture("66.jpg"), jpeg_with_orientation(upright, 6));
                    s.marks = QStringLiteral(R"({"66": {"1": [{"x": 1, "y": 2%1}]}})")
                                  .arg(placement)
                                  .toUtf8();
                },
                "drawings.json", "drawings.json",
                "product \"66\": marks placed before pictures were shown upright, on a picture "
                "whose EXIF orientation is 6");
        row(
            "history not the station's",
            [](Station& s) { s.write(s.dir.filePath("history.sqlite"), "program,result\n"); },
            "history", "history", "cannot be written: not an SQLite database");
    }

    void broken() {
        QFETCH(Breakage, breakage);
        QFETCH(QString, fails);
        QFETCH(QString, check);
        QFETCH(QString, says);
        Station station;
        // Has to come between building the Station and run(), which writes the files from the
        // changed members.
        breakage(station);
        const CheckReport report = station.run();
        QVERIFY(!report.ok());
        // Compares the whole list, so a breakage that also upsets an unrelated check fails the row
        // even if the expected message is there.
        QCOMPARE(failing(report), fails);
        const CheckResult& r = result(report, check);
        QVERIFY2(said(r).contains(says), qPrintable(said(r)));
        // Nothing is ever written to the PLC.
        QVERIFY(station.plc.writes().empty());
    }

    // What the station works with, but the engineer should see: the check holds, with a
    // warning that names it.
    void warned_data() {
        // There is no column for failing checks as in broken_data(), because warned() requires the
        // whole report to hold.
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("says");
        auto marks = [](const char* text) { return [text](Station& s) { s.marks = text; }; };
        auto row = [](const char* name, const Breakage& b, const char* check, const char* says) {
            QTest::newRow(name) << b << QString(check) << QString::fromUtf8(says);
        };
        // D104 already belongs to "ok". Sharing is only a warning here since both words are read,
        // whereas two bits that the station writes may not share a device.
        row(
            "two status words on one device", [](Station& s) { s.plc_config.insert("p5", "D104"); },
            "plc.ini",
            "PLC settings \"ok\" = D104 and \"p5\" = D104 name one device: the screen shows one "
            "value for both");
        row(
            "a picture in a letter case not looked up",
            [](Station& s) { QFile::rename(s.picture("57.JPEG"), s.picture("57.Jpeg")); },
            "pictures", "not looked up for the letter case of their ending 1 (57.Jpeg)");
        row(
            "a JPEG named .png",
            [](Station& s) {
                // The PNG has to go first because QFile::rename does not overwrite an existing
                // file. The picture is saved as .jpg and then renamed, since add_picture() takes
                // the format from the ending.
                QFile::remove(s.picture("1234.png"));
                s.add_picture("1234.jpg");
                QFile::rename(s.picture("1234.jpg"), s.picture("1234.png"));
            },
            "pictures", "1234.png: a JPEG picture under the ending .png");
        // The marks say 16x12 while the picture is 64x48. Both have the same proportions, and the
        // difference in size alone is enough for the warning.
        row("marks on a picture whose size changed since",
            marks(R"({"1234": {"3": [{"x": 1, "y": 2, "frame": "640x600", "picture": "16x12", )"
                  R"("orientation": 1}]}})"),
            "drawings.json",
            "marks on a picture whose size changed since they were placed (they keep their place "
            "on it; check them): 1 (1234 (placed on 16x12, now 64x48))");
        row(
            "a product key never looked up",
            [](Station& s) { s.marks = R"({"03": {}, "013": {}})"; }, "drawings.json",
            "product \"03\" is never looked up: the station looks up the marks of program 3 under "
            "\"3\"");
        row(
            "a product key that is no number", [](Station& s) { s.marks = R"({"abc": {}})"; },
            "drawings.json", "product \"abc\" is never looked up");
        // The line shows the host name as it was set, not the address it resolved to.
        row(
            "a host name that resolves",
            [](Station& s) { s.plc_config.insert("ip_address", "localhost"); }, "plc",
            "PLC localhost:");
    }
    void warned() {
        QFETCH(Breakage, breakage);
        QFETCH(QString, check);
        QFETCH(QString, says);
        Station station;
        breakage(station);
        const CheckReport report = station.run();
        // Comes before the search for the message, so a row whose breakage makes a check fail is
        // reported with the full report text.
        QVERIFY2(report.ok(), qPrintable(report.text()));
        const CheckResult& r = result(report, check);
        QVERIFY2(said(r).contains(says), qPrintable(said(r)));
    }

    // IPv6: the address in brackets with its port, as the link line shows it.
    void ipv6_in_brackets() {
        plcsim::SimulatorOptions options;
        options.listen_address = "::1";
        // A second simulator beside the one in Station, which stays unused in this test. Its port
        // is known only after start(), so the settings are filled in afterwards.
        plcsim::PlcSimulator sim(options);
        try {
            sim.start();
        } catch (const std::exception&) {
            QSKIP("this machine has no IPv6 loopback");
        }
        Station station;
        station.plc_config.insert("ip_address", "::1");
        station.plc_config.insert("port", QString::number(sim.port()));
        const CheckReport report = station.run();
        const QString endpoint = QString("[::1]:%1").arg(sim.port());
        QVERIFY2(result(report, "plc.ini").line.contains("(PLC " + endpoint + ")"),
                 qPrintable(result(report, "plc.ini").line));
        QVERIFY2(result(report, "plc").line.startsWith("PLC " + endpoint + " answers"),
                 qPrintable(result(report, "plc").line));
    }

    // The commented samples of the package's documentation hold as they are: every key,
    // every role on a device of its own (their PLC is not this one).
    void the_samples_hold() {
        const QString samples = QStringLiteral(TOLVAR_SAMPLE_DIR);
        StationSettings settings;
        // Only the line is tested and not `ok`, because the sample names paths such as
        // /srv/tolvar/products.xlsx that need not exist on the machine running the test. The call
        // also fills `settings`, which is compared next.
        const CheckResult config = check_config(samples + "/config.ini", settings);
        QVERIFY2(config.line.startsWith("language English; qr_type program"),
                 qPrintable(config.line));
        QCOMPARE(settings.product_file_path, std::optional<QString>("/srv/tolvar/products.xlsx"));
        PlcFound found;
        const CheckResult plc = check_plc_settings(samples + "/plc.ini", found, {});
        QVERIFY2(plc.ok && plc.warnings.isEmpty(), qPrintable(said(plc)));
        // Guards the next line, which dereferences found.config.
        QVERIFY(found.config);
        QCOMPARE(found.config->value("ip_address"), QString("192.168.3.39"));
    }

    // Where marks were placed: the usual frame, products placed at another, products whose
    // marks have no size yet. The station carries each over, so the check holds.
    void placements_named() {
        Station station;
        // Builds the marks of one point for a given frame. The picture size and orientation match
        // the files that Station creates, so no warning about a changed picture gets in the way.
        const auto point = [](const char* frame) {
            return QStringLiteral(R"([{"x": 1, "y": 2, "frame": "%1", "picture": "64x48", )"
                                  R"("orientation": 1}])")
                .arg(frame);
        };
        // %1 stands twice and both places get the 640x600 point, so 1234 and 7 share that frame
        // and 57 gets 819.2x600. Product 999 has a point without a placement and has to be listed
        // under "no size yet".
        station.marks = QStringLiteral(R"({"1234": {"1": %1}, "7": {"1": %1}, "57": {"1": %2},)"
                                       R"( "999": {"1": [{"x": 1, "y": 2}]}})")
                            .arg(point("640x600"), point("819.2x600"))
                            .toUtf8();
        const CheckReport report = station.run();
        const CheckResult& marks = result(report, "drawings.json");
        QVERIFY2(marks.ok && marks.warnings.isEmpty(), qPrintable(report.text()));
        QVERIFY2(marks.line.contains("placed at 640x600, at another size 1 (57); no size yet "
                                     "(taken as placed at the size first shown) 1 (999)"),
                 qPrintable(marks.line));
        QCOMPARE(marks.details["placed_at"], "640x600");
        QCOMPARE(marks.details["placed_at_another_size"]["first"], nlohmann::ordered_json({"57"}));
        QCOMPARE(marks.details["no_size_yet"]["first"], nlohmann::ordered_json({"999"}));
    }

    // A file the check found broken is left exactly as it was.
    void leaves_files_alone() {
        Station station;
        station.config = "[Settings]\nlanguage = Klingon\n";
        station.marks = "{\"512\": ";
        // The report does not matter here. run() writes both broken texts before the check starts,
        // so any difference found below would come from the check itself.
        station.run();
        QCOMPARE(station.read(station.dir.filePath("config.ini")),
                 QByteArray("[Settings]\nlanguage = Klingon\n"));
        QCOMPARE(station.read(station.dir.filePath("drawings.json")), QByteArray("{\"512\": "));
    }

private:
    // Does what the `workbook` lambda in broken_data() does, but at once and on a given Station,
    // for a path that is known only while the breakage runs.
    static void workbook_path(Station& s, const QString& path) {
        s.config.replace(fixture("ordinary.xlsx").toUtf8(), path.toUtf8());
    }
};

// Runs with a QCoreApplication and so needs no display; QImage can be drawn, saved and read
// without a GUI application.
QTEST_GUILESS_MAIN(TestStationCheck)
#include "test_station_check.moc"
