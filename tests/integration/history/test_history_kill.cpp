// The history database after its writer is killed at random moments, commits under way
// among them: it opens, passes SQLite's integrity check, and holds every run that the
// writer had reported stored, each one whole.
#include "history/history_store.h"
#include "history/history_writer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

using namespace tolvar;

namespace {

RunRecord numbered_run(int n) {
    RunRecord r;
    r.uid = QStringLiteral("run-%1").arg(n);
    r.station = QStringLiteral("press-3");
    r.program = n;
    r.product_name = QStringLiteral("Product %1 ").arg(n).repeated(20); // spans pages
    r.line = QStringLiteral("LINE %1").arg(n % 10);
    // Starts lie one second apart in the order of n, so runs sorted by time are also sorted by
    // number.
    r.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + n * 1000LL, Qt::UTC);
    r.ended = r.started->addMSecs(n);
    r.duration_ms = n;
    r.result = n % 2 == 0 ? RunResult::ok : RunResult::ng;
    r.checkpoints = {1, 2, n % 20 + 1};
    return r;
}

// The child: stores numbered runs from `first` on until it is killed, saying after each
// one that it is stored.
int write_runs(const QString& path, int first) {
    HistoryWriter writer(
        path,
        {.report = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); },
         .status = {},
         .stored = {}});
    for (int n = first;; ++n) {
        writer.record(numbered_run(n));
        // Must come before the line is printed, since the parent counts each printed number as a
        // run that has to survive the kill.
        writer.flush();
        std::printf("stored %d\n", n);
        // Standard output is a pipe here and would be buffered; lines still in the buffer would
        // die with the process and leave the parent less to check.
        std::fflush(stdout);
    }
}

} // namespace

class TestHistoryKill : public QObject {
    Q_OBJECT

private slots:
    void killed_writers_leave_a_sound_database() {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        int next = 1;
        int acknowledged = 0;
        for (int round = 0; round < 15; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {"--write-runs", path, QString::number(next)});
            QVERIFY(child.waitForStarted());
            // 150 to 599 ms, the child's start-up included, so a round may store few runs or none.
            QTest::qWait(int(QRandomGenerator::global()->bounded(150, 600)));
            child.kill();
            QVERIFY(child.waitForFinished());
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            // The number follows the seven characters of "stored ": "stored 12" gives 12. The
            // empty piece after the last newline is skipped.
            for (const QByteArray& line : lines)
                if (line.startsWith("stored "))
                    acknowledged = std::max(acknowledged, line.mid(7).toInt());
            QVERIFY2(child.readAllStandardError().isEmpty(), "the writer reported a failure");

            {
                // The inner block destroys the query and the handle before removeDatabase, which
                // needs the connection to be out of use.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec("PRAGMA integrity_check") && q.next());
                QCOMPARE(q.value(0).toString(), QString("ok"));
                db.close();
            }
            QSqlDatabase::removeDatabase("check");

            HistoryStore store;
            QVERIFY2(store.open(path, true), qPrintable(store.error()));
            const QList<RunRecord> runs = store.runs_since(std::nullopt);
            // More runs than reported are fine: the kill can fall between the commit and the
            // printed line, as with 42 kept and 41 reported.
            QVERIFY2(runs.size() >= acknowledged,
                     qPrintable(QString("%1 runs kept, %2 reported stored")
                                    .arg(runs.size())
                                    .arg(acknowledged)));
            // Comparing by position also catches a gap, a duplicate or a wrong order.
            for (qsizetype i = 0; i < runs.size(); ++i)
                QCOMPARE(runs[i], numbered_run(int(i) + 1));
            next = int(runs.size()) + 1;
            // Runs found now, even unreported ones, must still be there after later rounds.
            acknowledged = int(runs.size());
        }
        // Guards against passing with almost nothing stored: the rounds together must leave at
        // least 15 runs.
        QVERIFY2(next > 15, "the writer stored hardly any runs before it was killed");
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-runs") == 0) {
        QCoreApplication app(argc, argv);
        return write_runs(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestHistoryKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history_kill.moc"
