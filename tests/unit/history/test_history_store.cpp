// The history database: what is stored comes back the same and once; a file that is not
// this station's database is refused and left byte for byte; older formats are upgraded in
// one transaction; the write check changes nothing; the day's chart counts the right hours.
#include "history/history_store.h"

#include "file_bytes.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;
using tolvar::testing::file_bytes;

namespace {

RunRecord run_at(const QDateTime& start, int seconds, bool ok, int program = 512) {
    RunRecord r;
    r.uid = new_run_uid();
    r.station = QStringLiteral("press-3");
    r.program = program;
    r.screen_program = program;
    r.product_name = QString::fromUtf8("ブラケット, \"A\"");
    r.line = "P300";
    r.started = start.toUTC();
    r.ended = start.toUTC().addMSecs(seconds * 1000 + 125);
    r.duration_ms = seconds * 1000 + 125;
    r.result = ok ? RunResult::ok : RunResult::ng;
    r.checkpoints = ok ? QList<int>{1, 2, 3} : QList<int>{1};
    r.expected_checkpoints = 3;
    r.ok_bit = ok ? 1 : 0;
    r.ng_bit = ok ? 0 : 1;
    return r;
}

// Runs `statements` on the database at `path` through a connection of its own.
QVariant raw(const QString& path, const QStringList& statements) {
    QVariant last;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        for (const QString& s : statements) {
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            if (q.next())
                last = q.value(0);
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    return last;
}

const QString format1_table =
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, program INTEGER NOT NULL, product_name TEXT NOT"
    " NULL, line TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER NOT NULL,"
    " duration_ms INTEGER NOT NULL, result TEXT NOT NULL CHECK (result IN ('OK', 'NG')),"
    " checkpoints TEXT NOT NULL)";
const QString format2_table =
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, program INTEGER NOT NULL, product_name TEXT NOT"
    " NULL, line TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER NOT NULL,"
    " duration_ms INTEGER NOT NULL, result TEXT NOT NULL CHECK (result IN ('OK', 'NG',"
    " 'interrupted')), checkpoints TEXT NOT NULL, ok_bit INTEGER, ng_bit INTEGER)";

// The tables of `format`: those of formats 1 and 2 as their stations made them, the later
// ones by the station's own upgrade steps.
QStringList tables_of(int format) {
    if (format <= 2)
        return {format == 1 ? format1_table : format2_table};
    QStringList statements;
    for (int v = 1; v <= format; ++v)
        statements << history_upgrade_to(v);
    return statements;
}

// A file of an earlier station, in the write-ahead journal, with two runs.
void make_older_file(const QString& path, int format, const QStringList& extra = {}) {
    QStringList statements = QStringList{"PRAGMA journal_mode=WAL"} + tables_of(format);
    statements << QStringList{"INSERT INTO runs (id, program, product_name, line, started_at,"
                              " ended_at, duration_ms, result, checkpoints) VALUES"
                              " (1, 7, 'Cover', 'P110', 1000, 41000, 40000, 'NG', '1 2'),"
                              " (2, 8, 'Plate', 'P750', 50000, 40000, -10000, 'OK', '')",
                              QString("PRAGMA user_version=%1").arg(format)};
    raw(path, statements + extra);
}

QStringList siblings(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + "*"}, QDir::Files);
}

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The folder is shared by the tests of this class, so each test picks its own file name.
    QString path(const char* name) const { return dir.filePath(name); }

private slots:
    void stored_runs_come_back() {
        const QDateTime day = QDateTime(QDate(2026, 12, 21), QTime(8, 0));
        QList<RunRecord> runs;
        for (int i = 0; i < 5; ++i)
            runs << run_at(day.addSecs(qint64(i) * 60), 40 + i, i % 2 == 0, 500 + i);
        // Under way when the station first saw it: no start, no duration, listed by its end.
        runs[1].result = RunResult::verdict_not_seen;
        runs[1].started.reset();
        runs[1].duration_ms.reset();
        runs[1].screen_program.reset();
        // A program the catalogue does not know, with no checkpoint passed.
        runs[3].product_name = QString();
        runs[3].line = QString();
        runs[3].checkpoints.clear();
        runs[3].result = RunResult::error;
        {
            HistoryStore store;
            QVERIFY2(store.open(path("h.sqlite")), qPrintable(store.error()));
            QCOMPARE(store.format(), history_format);
            QVERIFY2(store.append(runs.mid(0, 2)), qPrintable(store.error()));
            for (const RunRecord& r : runs.mid(2))
                QVERIFY2(store.append(r), qPrintable(store.error()));
        }
        HistoryStore reread;
        QVERIFY(reread.open(path("h.sqlite"), true));
        const QList<RunRecord> back = reread.runs_since(std::nullopt);
        QCOMPARE(back, runs);
        for (qsizetype i = 0; i < back.size(); ++i)
            QCOMPARE(back[i].id, std::optional<qint64>(i + 1));
        QCOMPARE(reread.runs_since(day.addSecs(60)), runs.mid(1)); // the unknown start: its end
        const QList<RunRecord> latest = reread.latest(2);
        QCOMPARE(latest.size(), 2);
        QCOMPARE(latest[0], runs[4]);
        QCOMPARE(latest[1], runs[3]);
        QVERIFY(!reread.append(runs[0])); // opened to read only
    }

    // A run written again (after a failure, from the spool) is stored once, and a number
    // once given is never given again, also after the last run is removed.
    void a_run_is_stored_once_under_a_number_of_its_own() {
        const QString file = path("once.sqlite");
        const QDateTime start = QDateTime::currentDateTime();
        const RunRecord a = run_at(start, 1, true), b = run_at(start.addSecs(5), 1, false);
        HistoryStore store;
        QVERIFY(store.open(file));
        QVERIFY(store.append({a, b}));
        QVERIFY(store.append({a, b, a}));
        QCOMPARE(store.runs_since(std::nullopt).size(), 2);
        store.close();
        raw(file, {"DELETE FROM runs WHERE id = 2"});
        QVERIFY(store.open(file));
        RunRecord c = run_at(start.addSecs(9), 1, true);
        QVERIFY(store.append(c));
        QCOMPARE(store.latest(1).value(0).id, std::optional<qint64>(3));
    }

    void hours_of_a_day() {
        const QDate today(2026, 12, 22);
        HistoryStore store;
        QVERIFY(store.open(path("hours.sqlite")));
        store.append(run_at(QDateTime(today, QTime(9, 5)), 40, true));
        store.append(run_at(QDateTime(today, QTime(9, 55)), 60, false));
        RunRecord unknown_start = run_at(QDateTime(today, QTime(9, 56)), 10, true);
        unknown_start.started.reset();
        unknown_start.duration_ms.reset();
        store.append(unknown_start); // counted in its end's hour, not in the cycle time
        store.append(run_at(QDateTime(today, QTime(23, 59)), 30, true));
        store.append(run_at(QDateTime(today.addDays(1), QTime(0, 0)), 30, true));  // next day
        store.append(run_at(QDateTime(today, QTime(0, 0)).addSecs(-1), 30, true)); // day before
        const QList<HourOfRuns> hours = store.hours_of(today);
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours[9].ok, 2);
        QCOMPARE(hours[9].ng, 1);
        QCOMPARE(hours[9].mean_cycle_ms, 50125);
        QCOMPARE(hours[23].ok, 1);
        QCOMPARE(hours[0].ok + hours[0].ng, 0);
    }

    void foreign_files_are_refused_untouched_data() {
        QTest::addColumn<QStringList>("statements"); // empty: the bytes of `content`
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QByteArray cut("SQLite format 3");
        cut.append('\0');
        cut.append(QByteArray(200, 'x'));
        QTest::newRow("text") << QStringList() << QByteArray("program,result\n512,OK\n")
                              << "not an SQLite database";
        QTest::newRow("damaged header") << QStringList() << cut << "";
        QTest::newRow("another program's database")
            << QStringList{"CREATE TABLE parts (id INTEGER, name TEXT)",
                           "INSERT INTO parts VALUES (1, 'x')"}
            << QByteArray() << "not this station's database (format 0, tables: parts)";
        QTest::newRow("another program's application id")
            << QStringList{"PRAGMA application_id=305419896", "CREATE TABLE runs (x)"}
            << QByteArray() << "application id 305419896";
        QTest::newRow("a runs table of other columns")
            << QStringList{"CREATE TABLE runs (id INTEGER, program INTEGER)",
                           "PRAGMA user_version=2"}
            << QByteArray() << "not this station's database";
        QTest::newRow("a newer station's")
            << QStringList{"PRAGMA application_id=1416588406", "CREATE TABLE runs (x)",
                           "PRAGMA user_version=5"}
            << QByteArray() << "written by a newer station (format 5)";
    }

    void foreign_files_are_refused_untouched() {
        QFETCH(QStringList, statements);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir here;
        const QString file = here.filePath("history.sqlite");
        if (statements.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else {
            raw(file, statements);
        }
        const QByteArray before = file_bytes(file);
        for (const bool read_only : {false, true}) {
            HistoryStore store;
            QVERIFY(!store.open(file, read_only));
            QCOMPARE(store.failure(), StoreFailure::refused);
            QVERIFY2(store.error().contains(reason), qPrintable(store.error()));
            QVERIFY(!store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        }
        HistoryStore checker;
        QVERIFY(!checker.try_write(file));
        QCOMPARE(file_bytes(file), before);
        QCOMPARE(siblings(file), QStringList{"history.sqlite"});
    }

    // A file of an earlier format is upgraded in place, in one transaction: its runs kept
    // under their numbers, what they did not record unknown; before that a reader reads it
    // as it is.
    void older_formats_are_upgraded_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("format 1") << 1;
        QTest::newRow("format 2") << 2;
        QTest::newRow("format 3") << 3;
    }
    void older_formats_are_upgraded() {
        QFETCH(int, format);
        QTemporaryDir here;
        const QString file = here.filePath("history.sqlite");
        make_older_file(file, format);
        {
            HistoryStore reader;
            QVERIFY2(reader.open(file, true), qPrintable(reader.error()));
            QCOMPARE(reader.format(), format);
            QCOMPARE(reader.latest(1).value(0).program, 8);
        }
        HistoryStore store;
        QVERIFY2(store.open(file), qPrintable(store.error()));
        QCOMPARE(store.format(), history_format);
        RunRecord next = run_at(QDateTime::currentDateTime(), 3, true);
        QVERIFY2(store.append(next), qPrintable(store.error()));
        const QList<RunRecord> runs = store.runs_since(std::nullopt);
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[0].id, std::optional<qint64>(1));
        QCOMPARE(runs[0].program, 7);
        QCOMPARE(runs[0].checkpoints, QList<int>({1, 2}));
        QCOMPARE(runs[0].duration_ms, std::optional<qint64>(40000));
        QCOMPARE(runs[1].duration_ms, std::optional<qint64>(-10000)); // as it was stored
        QCOMPARE(runs[0].ok_bit, std::nullopt);
        QCOMPARE(runs[0].station, std::nullopt);
        QCOMPARE(runs[0].expected_checkpoints, std::nullopt);
        QCOMPARE(runs[2], next);
        QCOMPARE(runs[2].id, std::optional<qint64>(3));
        store.close();
        QCOMPARE(raw(file, {"PRAGMA application_id"}).toLongLong(), 1416588406LL);
        QCOMPARE(raw(file, {"PRAGMA user_version"}).toInt(), history_format);
    }

    // An upgrade that cannot be carried out whole leaves the file in its format, its runs
    // as they were.
    void a_failed_upgrade_changes_nothing_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("in_the_way"); // a table that a step makes
        QTest::newRow("format 2, step 3") << 2 << "runs_3";
        QTest::newRow("format 2, step 4 after step 3") << 2 << "plant_outbox";
        QTest::newRow("format 3, step 4") << 3 << "plant_outbox";
    }
    void a_failed_upgrade_changes_nothing() {
        QFETCH(int, format);
        QFETCH(QString, in_the_way);
        QTemporaryDir here;
        const QString file = here.filePath("history.sqlite");
        make_older_file(file, format, {QString("CREATE TABLE %1 (x)").arg(in_the_way)});
        const QString before =
            raw(file, {"SELECT group_concat(name) FROM sqlite_master"}).toString();
        HistoryStore store;
        QVERIFY(!store.open(file));
        QVERIFY2(store.error().contains("while upgrading"), qPrintable(store.error()));
        QCOMPARE(raw(file, {"PRAGMA user_version"}).toInt(), format);
        QCOMPARE(raw(file, {"SELECT group_concat(id || result) FROM runs"}).toString(),
                 QString("1NG,2OK"));
        // No table or index of an earlier step stays behind.
        QCOMPARE(raw(file, {"SELECT group_concat(name) FROM sqlite_master"}).toString(), before);
    }

    // The write check: a new folder takes a database and is left as it was; an existing
    // database takes a write and keeps its runs; a lock held elsewhere is named.
    void the_write_check_changes_nothing() {
        QTemporaryDir here;
        const QString file = here.filePath("history.sqlite");
        HistoryStore probe;
        QVERIFY2(probe.try_write(file), qPrintable(probe.error()));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        {
            HistoryStore store;
            QVERIFY(store.open(file));
            QVERIFY(store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        }
        QVERIFY2(probe.try_write(file), qPrintable(probe.error()));
        QCOMPARE(raw(file, {"SELECT COUNT(*) FROM runs"}).toInt(), 1);
        QCOMPARE(
            raw(file, {"SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'tolvar%'"}).toInt(), 0);

        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(file);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
        QVERIFY(!probe.try_write(file));
        QCOMPARE(probe.failure(), StoreFailure::busy);
        QVERIFY2(probe.error().contains("locked by another program"), qPrintable(probe.error()));
        QSqlQuery(holder).exec("ROLLBACK");
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
    }

    // A file put in the place of the open database is not written to.
    void a_replaced_file_is_not_written() {
        QTemporaryDir here;
        const QString file = here.filePath("history.sqlite");
        HistoryStore store;
        QVERIFY(store.open(file));
        QVERIFY(store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        QVERIFY(QFile::rename(file, file + ".aside"));
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's\n");
        other.close();
        QVERIFY(!store.append(run_at(QDateTime::currentDateTime(), 1, true)));
        QCOMPARE(store.failure(), StoreFailure::refused);
        QCOMPARE(file_bytes(file), QByteArray("someone else's\n"));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "test_history_store.moc"
