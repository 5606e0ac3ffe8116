// The history database: what is stored comes back the same, a file that is not a history
// database is refused and left as it was, and the day's chart counts the right hours.
#include "history/history_store.h"

#include "file_bytes.h"
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;
using tolvar::testing::file_bytes;

namespace {

RunRecord run_at(const QDateTime& start, int seconds, bool ok, int program = 512) {
    RunRecord r;
    r.program = program;
    r.product_name = QString::fromUtf8("ブラケット, \"A\"");
    r.line = "P300";
    r.started = start.toUTC();
    r.ended = start.toUTC().addMSecs(seconds * 1000 + 125);
    r.result = ok ? RunResult::ok : RunResult::ng;
    r.checkpoints = ok ? QList<int>{1, 2, 3} : QList<int>{1};
    return r;
}

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }

private slots:
    void stored_runs_come_back() {
        const QDateTime day = QDateTime(QDate(2026, 12, 21), QTime(8, 0));
        QList<RunRecord> runs;
        for (int i = 0; i < 5; ++i)
            runs << run_at(day.addSecs(qint64(i) * 60), 40 + i, i % 2 == 0, 500 + i);
        // A run whose end was not seen, with the words the PLC showed after it.
        runs[1].result = RunResult::interrupted;
        runs[1].ok_bit = 1;
        runs[1].ng_bit = 0;
        // A program the catalogue does not know, with no checkpoint passed.
        runs[3].product_name = QString();
        runs[3].line = QString();
        runs[3].checkpoints.clear();
        {
            HistoryStore store;
            QVERIFY2(store.open(path("h.sqlite")), qPrintable(store.error()));
            for (const RunRecord& r : runs)
                QVERIFY2(store.append(r), qPrintable(store.error()));
        }
        HistoryStore reread;
        QVERIFY(reread.open(path("h.sqlite"), true));
        QCOMPARE(reread.runs_since(std::nullopt), runs);
        QCOMPARE(reread.runs_since(day.addSecs(120)), runs.mid(2));
        const QList<RunRecord> latest = reread.latest(2);
        QCOMPARE(latest.size(), 2);
        QCOMPARE(latest[0], runs[4]);
        QCOMPARE(latest[1], runs[3]);
        QVERIFY(!reread.append(runs[0])); // opened to read only
        QCOMPARE(reread.runs_since(std::nullopt).size(), 5);
    }

    void hours_of_a_day() {
        const QDate today(2026, 12, 22);
        HistoryStore store;
        QVERIFY(store.open(path("hours.sqlite")));
        store.append(run_at(QDateTime(today, QTime(9, 5)), 40, true));
        store.append(run_at(QDateTime(today, QTime(9, 55)), 60, false));
        store.append(run_at(QDateTime(today, QTime(23, 59)), 30, true));
        store.append(run_at(QDateTime(today.addDays(1), QTime(0, 0)), 30, true));  // next day
        store.append(run_at(QDateTime(today, QTime(0, 0)).addSecs(-1), 30, true)); // day before
        const QList<HourOfRuns> hours = store.hours_of(today);
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours[9].ok, 1);
        QCOMPARE(hours[9].ng, 1);
        QCOMPARE(hours[9].mean_cycle_ms, 50125);
        QCOMPARE(hours[23].ok, 1);
        QCOMPARE(hours[0].ok + hours[0].ng, 0);
        int total = 0;
        for (const HourOfRuns& h : hours)
            total += h.ok + h.ng;
        QCOMPARE(total, 3);
    }

    void foreign_files_are_refused_untouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QByteArray("program,result\n512,OK\n") << "not a database";
        QByteArray cut("SQLite format 3");
        cut.append('\0');
        cut.append(QByteArray(200, 'x'));
        QTest::newRow("damaged header") << cut << "";
    }

    void foreign_files_are_refused_untouched() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString file = path("foreign.sqlite");
        QFile::remove(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        HistoryStore store;
        QVERIFY(!store.open(file));
        QVERIFY(!store.error().isEmpty());
        QVERIFY2(store.error().contains(reason), qPrintable(store.error()));
        QVERIFY(!store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        QCOMPARE(file_bytes(file), content);
    }

    // A file of the first format is upgraded in place, in one transaction: its runs kept,
    // their ok and ng words unknown; before that a reader reads it as it is.
    void first_format_is_upgraded() {
        const QString file = path("format1.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "format1");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE runs (id INTEGER PRIMARY KEY, program INTEGER NOT NULL,"
                           " product_name TEXT NOT NULL, line TEXT NOT NULL, started_at INTEGER"
                           " NOT NULL, ended_at INTEGER NOT NULL, duration_ms INTEGER NOT NULL,"
                           " result TEXT NOT NULL CHECK (result IN ('OK', 'NG')), checkpoints"
                           " TEXT NOT NULL)"));
            QVERIFY(q.exec("INSERT INTO runs VALUES (1, 7, 'Cover', 'P110', 1000, 41000, 40000,"
                           " 'NG', '1 2')"));
            QVERIFY(q.exec("PRAGMA user_version=1"));
            db.close();
        }
        QSqlDatabase::removeDatabase("format1");
        {
            HistoryStore reader;
            QVERIFY2(reader.open(file, true), qPrintable(reader.error()));
            QCOMPARE(reader.latest(1).value(0).result, RunResult::ng);
        }
        HistoryStore store;
        QVERIFY2(store.open(file), qPrintable(store.error()));
        RunRecord lost = run_at(QDateTime::currentDateTime(), 3, true);
        lost.result = RunResult::interrupted;
        lost.ok_bit = 0;
        lost.ng_bit = 0;
        QVERIFY2(store.append(lost), qPrintable(store.error()));
        const QList<RunRecord> runs = store.runs_since(std::nullopt);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].program, 7);
        QCOMPARE(runs[0].checkpoints, QList<int>({1, 2}));
        QCOMPARE(runs[0].ok_bit, std::nullopt);
        QCOMPARE(runs[1], lost);
    }

    void newer_format_is_refused() {
        const QString file = path("newer.sqlite");
        {
            HistoryStore store;
            QVERIFY(store.open(file));
            QVERIFY(store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raise");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("PRAGMA user_version=99"));
            db.close();
        }
        QSqlDatabase::removeDatabase("raise");
        HistoryStore store;
        QVERIFY(!store.open(file));
        QVERIFY2(store.error().contains("newer"), qPrintable(store.error()));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "test_history_store.moc"
