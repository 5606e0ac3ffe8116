// The CSV of the run history: its exact bytes, the --since values taken, and an export
// that fails leaving the file it would have replaced as it was.
#include "history/history_export.h"
#include "history/history_store.h"

#include "file_bytes.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;
using tolvar::testing::file_bytes;

class TestHistoryExport : public QObject {
    Q_OBJECT

private slots:
    void csv_bytes() {
        RunRecord a{512,
                    QString::fromUtf8("ブラケット"),
                    "P300",
                    QDateTime(QDate(2026, 12, 21), QTime(0, 0, 1), Qt::UTC),
                    QDateTime(QDate(2026, 12, 21), QTime(0, 0, 43, 125), Qt::UTC),
                    RunResult::ok,
                    {1, 2, 3},
                    1,
                    0};
        RunRecord b{7,
                    "Cover, \"big\"\nrev 2",
                    "",
                    a.started.addSecs(3600),
                    a.started.addSecs(3600),
                    RunResult::ng,
                    {},
                    0,
                    1};
        RunRecord c = a; // its end fell while the PLC did not answer
        c.result = RunResult::interrupted;
        c.checkpoints = {1};
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "program,product_name,line,started,ended,duration_s,result,checkpoints\r\n"
            "512,\xE3\x83\x96\xE3\x83\xA9\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88,P300,"
            "2026-12-21T09:00:01+09:00,2026-12-21T09:00:43+09:00,42.125,OK,1 2 3\r\n"
            "7,\"Cover, \"\"big\"\"\nrev 2\",,2026-12-21T10:00:01+09:00,"
            "2026-12-21T10:00:01+09:00,0.000,NG,\r\n"
            "512,\xE3\x83\x96\xE3\x83\xA9\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88,P300,"
            "2026-12-21T09:00:01+09:00,2026-12-21T09:00:43+09:00,42.125,interrupted,1\r\n";
        QCOMPARE(history_csv({a, b, c}), expected);
    }

    void since_values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("since"); // invalid: refused
        QTest::newRow("day") << "2026-12-21" << QDateTime(QDate(2026, 12, 21), QTime(0, 0));
        QTest::newRow("minute") << "2026-12-21T14:02"
                                << QDateTime(QDate(2026, 12, 21), QTime(14, 2));
        QTest::newRow("second") << "2026-12-21T14:02:11"
                                << QDateTime(QDate(2026, 12, 21), QTime(14, 2, 11));
        QTest::newRow("no such day") << "2026-02-30" << QDateTime();
        QTest::newRow("words") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void since_values() {
        QFETCH(QString, text);
        QFETCH(QDateTime, since);
        const std::optional<QDateTime> parsed = parse_since(text);
        QCOMPARE(parsed.has_value(), since.isValid());
        if (parsed)
            QCOMPARE(*parsed, since);
    }

    void failed_exports_leave_the_file() {
        QTemporaryDir dir;
        const QString csv = dir.filePath("shift.csv");
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
        f.close();

        ExportResult missing = export_history(dir.filePath("none.sqlite"), csv, std::nullopt);
        QVERIFY(!missing.ok);
        QVERIFY(missing.message.startsWith("No run history at "));

        const QString broken = dir.filePath("broken.sqlite");
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(QByteArray(4096, 'z'));
        b.close();
        ExportResult unreadable = export_history(broken, csv, std::nullopt);
        QVERIFY(!unreadable.ok);
        QVERIFY2(unreadable.message.contains("could not be read"), qPrintable(unreadable.message));
        QCOMPARE(file_bytes(csv), QByteArray("kept\n"));

        const QString good = dir.filePath("good.sqlite");
        {
            HistoryStore store;
            QVERIFY(store.open(good));
        }
        ExportResult nowhere =
            export_history(good, dir.filePath("no/such/folder.csv"), std::nullopt);
        QVERIFY(!nowhere.ok);
        QVERIFY2(nowhere.message.contains("could not be written"), qPrintable(nowhere.message));

        ExportResult empty = export_history(good, csv, std::nullopt);
        QVERIFY2(empty.ok, qPrintable(empty.message));
        QCOMPARE(empty.runs, 0);
        QCOMPARE(file_bytes(csv), history_csv({}));
    }
};

QTEST_GUILESS_MAIN(TestHistoryExport)
#include "test_history_export.moc"
