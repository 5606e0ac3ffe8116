// The writer when the database cannot take a run: the runs wait in the spool file (or in
// memory when it cannot be written either), are tried again at the next run and after the
// retry interval, and reach the database in their order, each once, also when an earlier
// session left them in the spool or stored some of them just before it ended.
#include "history/history_spool.h"
#include "history/history_store.h"
#include "history/history_writer.h"

#include "file_bytes.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

using namespace tolvar;
using namespace std::chrono_literals;
using tolvar::testing::file_bytes;

namespace {

RunRecord numbered_run(int n) {
    RunRecord r;
    r.uid = new_run_uid();
    r.station = QString::fromUtf8("プレス 3");
    r.program = 500 + n;
    r.screen_program = n % 2 ? std::optional<int>(7) : std::nullopt;
    r.product_name = QStringLiteral("Bracket %1").arg(n);
    r.line = "P300";
    if (n % 3)
        r.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + n * 60000LL, Qt::UTC);
    r.ended = QDateTime::fromMSecsSinceEpoch(1'800'000'040'000LL + n * 60000LL, Qt::UTC);
    if (r.started)
        r.duration_ms = 40000 - n;
    r.result = n % 2 ? RunResult::ok : RunResult::verdict_not_seen;
    r.checkpoints = {1, n % 20 + 1};
    r.expected_checkpoints = 20;
    r.ok_bit = n % 2;
    r.ng_bit = 0;
    return r;
}

// What the writer says, kept for the test's thread.
struct Heard {
    std::mutex mutex;
    QList<HistoryWriter::Status> statuses;
    QStringList lines;

    HistoryWriter::Hooks hooks() {
        return {.report =
                    [this](const QString& line) {
                        std::lock_guard lock(mutex);
                        lines << line;
                    },
                .status =
                    [this](const HistoryWriter::Status& s) {
                        std::lock_guard lock(mutex);
                        statuses << s;
                    },
                .stored = {}};
    }
    HistoryWriter::Status last() {
        std::lock_guard lock(mutex);
        return statuses.value(statuses.size() - 1);
    }
};

// Another connection holding the database's write lock.
struct Lock {
    explicit Lock(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lock");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("BEGIN EXCLUSIVE"));
    }
    void release() {
        if (!QSqlDatabase::contains("lock"))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database("lock");
            QSqlQuery(db).exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase("lock");
    }
    ~Lock() { release(); }
};

QList<RunRecord> stored(const QString& path) {
    HistoryStore store;
    return store.open(path, true) ? store.runs_since(std::nullopt) : QList<RunRecord>();
}

QList<RunRecord> in_id_order(QList<RunRecord> runs) {
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (RunRecord& r : runs)
        r.id.reset();
    return runs;
}

} // namespace

class TestHistoryWriter : public QObject {
    Q_OBJECT

private slots:
    void a_run_comes_back_from_its_spool_line() {
        for (int n : {1, 2, 3}) {
            const RunRecord run = numbered_run(n);
            QCOMPARE(run_of_spool_line(spool_line(run)), std::optional<RunRecord>(run));
        }
        const QByteArray whole = spool_line(numbered_run(1));
        for (const QByteArray& bad :
             {whole.left(whole.size() / 2), QByteArray("{}"), QByteArray("[1,2]"),
              QByteArray("\xff\xfe"), QByteArray(whole).replace("\"spool\":1", "\"spool\":2")})
            QVERIFY2(!run_of_spool_line(bad), bad.constData());
    }

    // Locked: the runs wait in the spool and the status says why; once the lock is gone the
    // next try stores them all, in their order, and the spool goes.
    void runs_wait_while_the_database_is_locked() {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        { // the database exists before it is locked
            HistoryStore store;
            QVERIFY(store.open(path));
        }
        Heard heard;
        QList<RunRecord> runs;
        for (int n = 1; n <= 4; ++n)
            runs << numbered_run(n);
        {
            Lock lock(path);
            HistoryWriter writer(path, heard.hooks(), 500ms);
            for (int n = 0; n < 3; ++n)
                writer.record(runs[n]);
            writer.flush();
            const HistoryWriter::Status waiting = heard.last();
            QVERIFY(!waiting.writing);
            QCOMPARE(waiting.reason, path + ": locked by another program");
            QVERIFY(waiting.waiting >= 1);
            QTRY_COMPARE_WITH_TIMEOUT(heard.last().waiting, 3, 15000);
            QCOMPARE(HistorySpool(history_spool_path(path)).runs(), runs.mid(0, 3));
            lock.release();
            // No run comes: the retry interval brings them in.
            QTRY_VERIFY_WITH_TIMEOUT(heard.last().writing, 6000);
            QCOMPARE(heard.last().stored, 3);
            writer.record(runs[3]);
            writer.flush();
        }
        QCOMPARE(in_id_order(stored(path)), runs);
        QVERIFY(!QFile::exists(history_spool_path(path)));
    }

    // Runs an earlier session left in the spool, one of them stored already (it ended
    // between the commit and the spool's removal), are stored at the start, each once; a
    // cut-off line is kept aside.
    void an_earlier_sessions_spool_is_stored_once() {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        const QList<RunRecord> runs = {numbered_run(1), numbered_run(2), numbered_run(3)};
        {
            HistoryStore store;
            QVERIFY(store.open(path));
            QVERIFY(store.append(runs[0]));
        }
        const QString spool = history_spool_path(path);
        QFile file(spool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const RunRecord& r : runs.mid(0, 2))
            file.write(spool_line(r) + "\n");
        const QByteArray cut = spool_line(runs[2]).left(40);
        file.write(cut);
        file.close();
        Heard heard;
        {
            HistoryWriter writer(path, heard.hooks());
            QTRY_VERIFY(heard.last().writing && heard.last().stored == 2);
        }
        QCOMPARE(in_id_order(stored(path)), runs.mid(0, 2));
        QVERIFY(!QFile::exists(spool));
        const QStringList aside = QDir(dir.path()).entryList({"*.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(file_bytes(dir.filePath(aside[0])).endsWith(cut));
    }

    // Neither the database nor the spool can be written (a foreign file in the way, the
    // spool's name taken by a folder): the runs wait in memory and are stored once the
    // database can be, in their order.
    void runs_wait_in_memory_when_the_spool_cannot_be_written() {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        QFile foreign(path);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("not a database\n");
        foreign.close();
        QVERIFY(QDir().mkpath(history_spool_path(path)));
        Heard heard;
        const QList<RunRecord> runs = {numbered_run(1), numbered_run(2), numbered_run(3)};
        {
            HistoryWriter writer(path, heard.hooks(), 300ms);
            writer.record(runs[0]);
            writer.record(runs[1]);
            writer.flush();
            QTRY_COMPARE(heard.last().waiting, 2);
            QCOMPARE(heard.last().reason, path + ": not an SQLite database");
            QCOMPARE(file_bytes(path), QByteArray("not a database\n"));
            QVERIFY(QFile::rename(path, path + ".aside")); // the engineer moves it aside
            writer.record(runs[2]);
            writer.flush();
            QTRY_VERIFY(heard.last().writing);
        }
        QCOMPARE(in_id_order(stored(path)), runs);
        std::lock_guard lock(heard.mutex);
        QVERIFY(!heard.lines.filter("wait in memory").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryWriter)
#include "test_history_writer.moc"
