// The station's command line as the parser reads it: which mode each line asks for, and
// the reason a line that is none is refused. What each mode then does (exit status, no
// window, no PLC, no file) is tested on the real binary (tests/e2e/command_line).
#include "app/command_line.h"

#include <QTest>

using namespace tolvar;

Q_DECLARE_METATYPE(tolvar::StationMode)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void modes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StationMode>("mode");
        QTest::addColumn<bool>("json");
        QTest::newRow("none") << QStringList{} << StationMode::station << false;
        QTest::newRow("help") << QStringList{"--help"} << StationMode::help << false;
        QTest::newRow("-h") << QStringList{"-h"} << StationMode::help << false;
        QTest::newRow("help beside a typo")
            << QStringList{"--checks", "--help"} << StationMode::help << false;
        QTest::newRow("version") << QStringList{"--version"} << StationMode::version << false;
        QTest::newRow("check") << QStringList{"--check"} << StationMode::check << false;
        QTest::newRow("check json")
            << QStringList{"--check", "--json"} << StationMode::check << true;
        QTest::newRow("json check")
            << QStringList{"--json", "--check"} << StationMode::check << true;
        // The export reads its own options and refuses what it cannot follow.
        QTest::newRow("export") << QStringList{"--export-history", "runs.csv"}
                                << StationMode::export_history << false;
        QTest::newRow("export without a file")
            << QStringList{"--export-history"} << StationMode::export_history << false;
    }
    void modes() {
        QFETCH(QStringList, arguments);
        QFETCH(StationMode, mode);
        QFETCH(bool, json);
        const CommandLine line = parse_command_line(arguments);
        QVERIFY2(line.refusal.isEmpty(), qPrintable(line.refusal));
        QCOMPARE(line.mode, mode);
        QCOMPARE(line.json, json);
    }

    // Refused lines never ask for the station: main prints the usage and exits with 2.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("typo") << QStringList{"--checks"} << "unknown option \"--checks\"";
        QTest::newRow("Qt's own option")
            << QStringList{"-platform", "xcb"} << "unknown option \"-platform\"";
        QTest::newRow("a bare word") << QStringList{"512"} << "unknown option \"512\"";
        QTest::newRow("empty argument") << QStringList{""} << "unknown option \"\"";
        QTest::newRow("json alone") << QStringList{"--json"} << "--json goes with --check";
        QTest::newRow("check with another option")
            << QStringList{"--check", "--verbose"}
            << "--check takes only --json, not \"--verbose\"";
        QTest::newRow("check twice") << QStringList{"--check", "--check"} << "--check given twice";
        QTest::newRow("json twice")
            << QStringList{"--check", "--json", "--json"} << "--json given twice";
        QTest::newRow("version and more")
            << QStringList{"--version", "--check-x"} << "--version takes no other option";
        QTest::newRow("check and export") << QStringList{"--check", "--export-history", "a.csv"}
                                          << "--check and --export-history are two commands";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const CommandLine line = parse_command_line(arguments);
        QCOMPARE(line.mode, StationMode::station);
        QVERIFY2(line.refusal.contains(says), qPrintable(line.refusal));
    }

    // The usage names every mode and option, and the exit statuses.
    void usage_names_everything() {
        const QString usage = usage_text();
        for (const char* word : {"--check", "--json", "--export-history", "--since", "--version",
                                 "--help", "Exit status", "tolvar(1)"})
            QVERIFY2(usage.contains(QLatin1String(word)), word);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
