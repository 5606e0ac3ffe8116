// The history database out of reach during a shift of runs against the simulated machine:
// held by another process's lock, on a full file system (a small tmpfs), damaged. While the
// runs wait, the message line and the history view say so; once the cause is gone every
// run of the machine is in the database, none twice.
#include "integration/history/shift_fixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <cstring>

using namespace tolvar;
using namespace tolvar::testing;
using namespace std::chrono_literals;

namespace {

// A run from the machine's own panel, watched by the station to its end.
void machine_run(ShiftFixture& s, bool ng = false) {
    const std::size_t before = s.f.plc.sim.machine_runs().size();
    // 1.2 s: longer than a poll, so that a poll sees it running.
    s.f.plc.sim.start_from_panel({.program = 512, .total_cp = 2, .step = 400ms, .ng = ng});
    s.wait_machine_runs(before + 1);
}

QString python() {
    return qEnvironmentVariable("TOLVAR_PYTHON", "/usr/bin/python3");
}

// Runs `script` in Debian's python3 with the database's path as its argument.
bool run_python(const QString& script) {
    QProcess p;
    p.start(python(), {"-c", script, history_path()});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

void expect_waiting(ShiftFixture& s, const QString& why, int runs) {
    HistoryRoom* room = s.f.s().run_history();
    const QString says = QStringLiteral("Run history cannot be written: %1: %2; %3 runs waiting")
                             .arg(history_path(), why)
                             .arg(runs);
    QTRY_COMPARE_WITH_TIMEOUT(room->waiting(), says, 8000);
    QVERIFY2(s.f.s().message_line()->text().endsWith(says),
             qPrintable(s.f.s().message_line()->text()));
}

void expect_every_run_once(ShiftFixture& s, std::size_t first = 0) {
    const auto machine = s.f.plc.sim.machine_runs();
    const QList<RunRecord> recorded = s.history();
    QCOMPARE(summary(recorded), summary(std::vector<plcsim::MachineRun>(
                                    machine.begin() + qsizetype(first), machine.end())));
    QSet<QString> uids;
    for (const RunRecord& r : recorded)
        uids.insert(r.uid);
    QCOMPARE(uids.size(), recorded.size());
    QVERIFY(!QFile::exists(history_spool_path(history_path())));
}

// Fills the file system of the data folder to its last block.
void fill_file_system(const QString& filler) {
    QFile file(filler);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
}

} // namespace

class TestHistoryFaults : public QObject {
    Q_OBJECT

private slots:
    // Another program holds the database's lock: the runs wait; after it lets go, the
    // writer's next try (30 s later, no run needed) stores them.
    void held_by_another_process() {
        ShiftFixture s;
        s.start();
        machine_run(s); // the database exists
        QProcess holder;
        holder.start(python(), {"-c",
                                "import sqlite3, sys\n"
                                "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                "db.execute('BEGIN EXCLUSIVE')\n"
                                "print('held', flush=True)\n"
                                "sys.stdin.read()\n",
                                history_path()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        for (int i = 0; i < 3; ++i)
            machine_run(s, i == 1);
        expect_waiting(s, "locked by another program", 3);
        s.f.s().run_history()->open_view();
        QVERIFY(s.f.s().run_history()->runs().size() == 1); // the view reads what is stored
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(s.f.s().run_history()->waiting().isEmpty(), 40000);
        QTRY_COMPARE(s.f.s().run_history()->runs().size(), 4); // the open view, read again
        QVERIFY(s.f.s().message_line()->text().endsWith(
            "The run history is written again: 3 waiting runs stored."));
        machine_run(s);
        expect_every_run_once(s);
    }

    // The runs go on while the file system is full, and reach the database once there is
    // room again: done in a process of its own with a 1 MiB tmpfs as its data folder.
    void on_a_full_file_system() {
        const QString data = QFileInfo(station_plc_ini()).absoluteDir().absolutePath() + "/..";
        QVERIFY(QDir().mkpath(data));
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("unshare",
                    {"--user", "--map-root-user", "--mount", "sh", "-c",
                     "mount -t tmpfs -o size=1m tmpfs \"$1\" && exec \"$2\" --full-file-system",
                     "sh", QDir::cleanPath(data), QCoreApplication::applicationFilePath()});
        QVERIFY2(child.waitForStarted(), "unshare (util-linux) is needed");
        QVERIFY(child.waitForFinished(240000));
        const QByteArray out = child.readAll();
        if (child.exitCode() != 0 && out.contains("unshare failed"))
            QSKIP(qPrintable("no user namespace for a tmpfs of its own: " + out));
        QVERIFY2(child.exitCode() == 0, out.right(4000).constData());
    }

    // Damaged under the station: the runs wait; once the damaged file is moved aside, the
    // station makes a new database and stores them there.
    void damaged_during_a_shift() {
        ShiftFixture s;
        s.start();
        machine_run(s);
        machine_run(s);
        QCOMPARE(s.history().size(), 2);
        // What the journal holds goes into the file, so that the damage below is all there
        // is of it; then the file's bytes are overwritten.
        QVERIFY(
            run_python("import sqlite3, sys\n"
                       "sqlite3.connect(sys.argv[1]).execute('PRAGMA wal_checkpoint(TRUNCATE)')"));
        QFile file(history_path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray noise(int(file.size()), '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                              noise.size() / 4);
        file.write(noise);
        file.close();
        machine_run(s, true);
        machine_run(s);
        expect_waiting(s, "not an SQLite database", 2);
        for (const char* part : {"", "-wal", "-shm"}) { // the test's home outlives it
            QFile::remove(history_path() + part + ".damaged");
            QFile::rename(history_path() + part, history_path() + part + ".damaged");
        }
        QVERIFY(!QFile::exists(history_path()));
        machine_run(s);
        expect_every_run_once(s, 2);
    }
};

// Inside the tmpfs's process: the shift with the data folder full.
class TestFullFileSystem : public QObject {
    Q_OBJECT

private slots:
    void runs_wait_until_there_is_room() {
        ShiftFixture s;
        s.start();
        const QString filler = QFileInfo(history_path()).absoluteDir().filePath("filler");
        fill_file_system(filler); // before the database could be made
        for (int i = 0; i < 3; ++i)
            machine_run(s, i == 2);
        HistoryRoom* room = s.f.s().run_history();
        QTRY_VERIFY_WITH_TIMEOUT(room->waiting().endsWith("; 3 runs waiting"), 8000);
        QVERIFY2(room->waiting().contains("the file system is full"), qPrintable(room->waiting()));
        QVERIFY(s.f.s().message_line()->text().endsWith(room->waiting()));
        QVERIFY(QFile::remove(filler));
        machine_run(s);
        QTRY_VERIFY_WITH_TIMEOUT(room->waiting().isEmpty(), 8000);
        expect_every_run_once(s);

        // Full again with the database made: whatever the database can still take, no run
        // is lost or stored twice.
        fill_file_system(filler);
        machine_run(s);
        machine_run(s, true);
        QVERIFY(QFile::remove(filler));
        machine_run(s);
        QTRY_VERIFY_WITH_TIMEOUT(room->waiting().isEmpty(), 8000);
        expect_every_run_once(s);
    }
};

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--full-file-system") == 0) {
        QGuiApplication app(argc, argv);
        TestFullFileSystem inside;
        return QTest::qExec(&inside, 1, argv);
    }
    QGuiApplication app(argc, argv);
    TestHistoryFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history_faults.moc"
