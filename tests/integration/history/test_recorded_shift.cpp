// A shift against the simulated machine: runs of different lengths ending OK and NG, each
// recorded once with its program, product, line, result and checkpoints, and exported as
// the same CSV.
#include "history/history_export.h"
#include "history/history_store.h"
#include "integration/monitor/monitor_fixture.h"

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

class TestRecordedShift : public QObject {
    Q_OBJECT

private slots:
    void a_shift_is_recorded_and_exported() {
        // A run lasts a step longer than its checkpoints: the shortest (1.6 s) is still
        // seen running by a poll once a second.
        constexpr int runs = 24;
        for (const char* part : {"", "-wal", "-shm"}) // the test's home outlives it
            QFile::remove(history_path() + part);
        MonitorFixture f({.program = 512, .total_cp = 2, .step = 800ms, .ng = false});
        f.screen.add_image("512.png"); // a start goes out only for a program shown
        f.start();
        f.screen.app->catalogue().replace(sample_catalogue());
        QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->prg(), std::optional<int>(512), 3000);

        QList<bool> planned;
        const QDateTime shift_start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < runs; ++i) {
            const bool ok = i % 3 != 2;
            planned << ok;
            f.plc.sim.set_ng(!ok);
            f.set("total_cp", 1 + i % 3);
            f.set("ready", 31);
            f.s().program_call()->plc_run();
            QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_color(), QString("orange"),
                                      5000);
            QTRY_COMPARE_WITH_TIMEOUT(f.s().run_monitor()->btn_run_text(),
                                      QString(ok ? "OK!" : "NG!"), 6000);
            f.s().run_history()->flush();
            HistoryStore so_far;
            QVERIFY2(so_far.open(history_path(), true),
                     qPrintable(so_far.error() + " | " + f.diag.lines().join(" | ")));
            QVERIFY2(so_far.runs_since(std::nullopt).size() == i + 1,
                     qPrintable(QString("run %1 not recorded; lines: %2")
                                    .arg(i)
                                    .arg(f.diag.lines().join(" | "))));
        }
        f.s().run_history()->flush();

        HistoryStore store;
        QVERIFY2(store.open(history_path(), true), qPrintable(store.error()));
        const QList<RunRecord> recorded = store.runs_since(std::nullopt);
        QStringList results, expected;
        for (const RunRecord& r : recorded)
            results << QString("%1%2").arg(result_text(r.result)).arg(r.checkpoints.size());
        for (int i = 0; i < runs; ++i)
            expected << QString("%1%2").arg(planned[i] ? "OK" : "NG").arg(1 + i % 3);
        QCOMPARE(results.join(' '), expected.join(' '));
        for (int i = 0; i < runs; ++i) {
            const RunRecord& r = recorded[i];
            QCOMPARE(r.program, 512);
            QCOMPARE(r.product_name, QString("Bracket"));
            QCOMPARE(r.line, QString("P300"));
            QCOMPARE(r.result, planned[i] ? RunResult::ok : RunResult::ng);
            QList<int> passed;
            for (int c = 1; c <= 1 + i % 3; ++c)
                passed << c;
            QCOMPARE(r.checkpoints, passed);
            QVERIFY(r.started >= shift_start);
            QVERIFY(r.ended > r.started);
            QVERIFY2(r.duration_ms() < 5000, qPrintable(QString::number(r.duration_ms())));
            if (i > 0)
                QVERIFY(r.started >= recorded[i - 1].ended);
        }

        const QString csv = f.screen.folder.filePath("shift.csv");
        const ExportResult result = export_history(history_path(), csv, shift_start);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.runs, runs);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, history_csv(recorded));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), runs + 2); // the header, the runs, and after the last break
        QVERIFY(lines[3].startsWith("512,Bracket,P300,"));
        QVERIFY(lines[3].endsWith(",NG,1 2 3\r"));
    }
};

QTEST_MAIN(TestRecordedShift)
#include "test_recorded_shift.moc"
