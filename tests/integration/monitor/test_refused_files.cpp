// Files the station cannot use, told on the operator screen at start-up: the message line
// and a notice popup once, with the file, the line, the reason and what to do; the link
// line says "plc.ini refused: ..."; settings that keep the station from writing are told the
// same way, and every command then says why nothing was sent.
#include "monitor_fixture.h"

#include <functional>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

QString config_dir() {
    return QDir::home().filePath(".config/Brenvik/Tolvar/config");
}

void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The station's files as a test makes them, then the application object and its screens
// as start-up makes them.
struct Refusals {
    MonitorFixture f;
    QByteArray config = "[Settings]\nlanguage = English\n";
    std::optional<QByteArray> plc_ini; // instead of the simulated PLC's settings

    void start() {
        write_file(QDir(config_dir()).filePath("config.ini"), config);
        if (plc_ini)
            write_file(station_plc_ini(), *plc_ini);
        else
            write_station_plc_ini(f.plc.config);
        f.screen.app = std::make_unique<Tolvar>(nullptr);
        QCoreApplication::processEvents(); // the settings' and the catalogue's first read
        f.screen.app->generate_screen();
    }
    ImageLoaderScreen& s() const { return f.s(); }
    PopupSlot& popups() const { return *s().popups(); }
    QString link() const { return s().run_monitor()->link_status()->text(); }
    QString line() const { return s().message_line()->text(); }
};

using Setup = std::function<void(Refusals&)>;

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestRefusedFiles : public QObject {
    Q_OBJECT

private slots:
    void told_on_the_screen_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("link"); // the link line's start, or empty: not refused
        const QString ini = station_plc_ini();
        // A refused config.ini names no language: the notice is in the default one.
        const QString config_refused = QString::fromUtf8("config.ini は使用されていません: ") +
                                       QDir(config_dir()).filePath("config.ini");
        QTest::newRow("config.ini with a byte order mark")
            << Setup([](Refusals& r) { r.config.prepend("\xEF\xBB\xBF"); })
            << config_refused +
                   ": line 1: the file starts with a byte order mark (as Notepad saves UTF-8); "
                   "save it as UTF-8 without a byte order mark"
            << "";
        QTest::newRow("config.ini not UTF-8") << Setup([](Refusals& r) {
            r.config = "[Settings]\nlanguage = Fran\xE7"
                       "ais\n";
        }) << config_refused + ": line 2: byte 0xE7 is not UTF-8"
                                              << "";
        QTest::newRow("plc.ini with a key twice")
            << Setup([](Refusals& r) { r.plc_ini = "[plc]\nport = 5000\nport = 5001\n"; })
            << "plc.ini is not used: " + ini +
                   ": line 3: key 'port' appears twice in [plc] (first on line 2); keep one"
            << "plc.ini refused: " + ini + ": line 3: key 'port' appears twice";
        QTest::newRow("plc.ini with an address that is none")
            << Setup([](Refusals& r) { r.f.plc.config.insert("ip_address", "192.168.3.300"); })
            << "plc.ini is not used: " + ini +
                   ": PLC setting \"ip_address\" = 192.168.3.300 is not an IPv4 address"
            << "plc.ini refused: " + ini + ": PLC setting \"ip_address\" = 192.168.3.300";
        QTest::newRow("an .xls workbook") << Setup([](Refusals& r) {
            const QString xls = r.f.screen.folder.filePath("products.xls");
            write_file(xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, 0));
            r.config += "product_file_path = " + xls.toUtf8() + "\n";
        }) << "products.xls is not used: cannot read the product workbook"
                                          << "";
        QTest::newRow("two bits on one device")
            << Setup([](Refusals& r) { r.f.plc.config.insert("sw", "M101"); })
            << "plc.ini: PLC settings \"call_btn\" = M101 and \"sw\" = M101 name one device: each "
               "bit the station writes needs a device of its own. The station sends no program "
               "call, Servo ON or start until this is mended."
            << "";
    }
    void told_on_the_screen() {
        QFETCH(Setup, setup);
        QFETCH(QString, notice);
        QFETCH(QString, link);
        Refusals r;
        setup(r);
        r.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.popups().popup_open(), 3000);
        QVERIFY2(r.popups().popup_message().startsWith(notice),
                 qPrintable(r.popups().popup_message()));
        QVERIFY(r.popups().popup_show_btn());
        QVERIFY2(r.line().contains(notice), qPrintable(r.line()));
        if (link.isEmpty()) {
            // The machine's state changes leave the notice open: the operator closes it.
            QTRY_VERIFY_WITH_TIMEOUT(r.f.diag.contains("Updating state to: normal"), 5000);
            QTest::qWait(100);
            QVERIFY(r.popups().popup_open());
        } else {
            QVERIFY2(r.link().startsWith(link), qPrintable(r.link()));
            QTest::qWait(1500);
            QCOMPARE(r.f.plc.sim.connections_accepted(), 0); // nothing polled
        }
        r.popups().dismiss_popup();
        QTRY_VERIFY(!r.popups().popup_open());
        // Start-up reads the settings again: the same refusal is not shown twice.
        r.f.screen.app->load_config();
        QTest::qWait(100);
        QVERIFY(!r.popups().popup_open());
    }

    // A command with such settings says why nothing was sent, and nothing is.
    void commands_say_why_nothing_was_sent() {
        Refusals r;
        r.f.plc.config.insert("sw", "M101");
        r.f.screen.add_image("12.png");
        r.f.set("program_data", 12);
        r.f.set("ready", 31);
        r.config += "img_directory = " + r.f.screen.images().toUtf8() + "\n";
        r.start();
        QTRY_VERIFY_WITH_TIMEOUT(r.popups().popup_open(), 3000);
        r.popups().acknowledge_popup(); // as the operator does
        QTRY_VERIFY_WITH_TIMEOUT(r.s().run_monitor()->load_state() == RunState::ready, 4000);
        QTRY_VERIFY(!r.popups().popup_open());
        r.f.plc.sim.clear_log();
        r.f.press_start();
        const QString why = "plc.ini: PLC settings \"call_btn\" = M101 and \"sw\" = M101 name one "
                            "device: each bit the station writes needs a device of its own. "
                            "Nothing was sent.";
        QTRY_VERIFY_WITH_TIMEOUT(r.popups().popup_message() == why, 2000);
        QVERIFY(r.f.diag.contains("PLC: nothing sent: " + why));
        r.popups().acknowledge_popup(); // as the operator does
        QTRY_VERIFY(!r.popups().popup_open());
        r.f.scan("12");
        QTest::qWait(1500);
        QVERIFY(r.f.writes().isEmpty());
    }
};

QTEST_MAIN(TestRefusedFiles)
#include "test_refused_files.moc"
