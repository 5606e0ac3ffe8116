// Which sequences of applied states make a finished run, and what it holds.
#include "history/run_recorder.h"

#include <QTest>

using namespace tolvar;

Q_DECLARE_METATYPE(QList<tolvar::RunState>)

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 12, 21), QTime(9, 0), Qt::UTC);

} // namespace

class TestRunRecorder : public QObject {
    Q_OBJECT

private slots:
    // The states applied one second apart; the run expected at the last one, if any
    // (its start as seconds after the first state, its result).
    void finished_runs_data() {
        using S = RunState;
        QTest::addColumn<QList<RunState>>("states");
        QTest::addColumn<int>("started_at_s"); // -1: no run
        QTest::addColumn<bool>("ok");
        QTest::newRow("ready, running, ok")
            << QList{S::ready, S::running, S::running, S::ok} << 1 << true;
        QTest::newRow("normal, running, ng") << QList{S::normal, S::running, S::ng} << 1 << false;
        QTest::newRow("going when first seen") << QList{S::running, S::ok} << -1 << false;
        QTest::newRow("verdict without a start") << QList{S::normal, S::ok} << -1 << false;
        QTest::newRow("verdict applied again") << QList{S::running, S::ok, S::ok} << -1 << false;
        QTest::newRow("error ends the run unrecorded")
            << QList{S::running, S::error, S::ok} << -1 << false;
        QTest::newRow("normal between") << QList{S::running, S::normal, S::ok} << -1 << false;
        QTest::newRow("a second run")
            << QList{S::running, S::ok, S::ready, S::running, S::ng} << 3 << false;
    }

    void finished_runs() {
        QFETCH(QList<RunState>, states);
        QFETCH(int, started_at_s);
        QFETCH(bool, ok);
        RunRecorder recorder;
        std::optional<RunRecord> last;
        for (qsizetype i = 0; i < states.size(); ++i)
            last = recorder.observe({states[i], 512, {}, t0.addSecs(i)});
        QCOMPARE(last.has_value(), started_at_s >= 0);
        if (!last)
            return;
        QCOMPARE(last->started, t0.addSecs(started_at_s));
        QCOMPARE(last->ended, t0.addSecs(states.size() - 1));
        QCOMPARE(last->result, ok ? RunResult::ok : RunResult::ng);
    }

    // A run whose end fell while the PLC did not answer is recorded without a verdict, with
    // the words seen after it; the verdict that follows is no second run.
    void interrupted_run() {
        RunRecorder recorder;
        recorder.observe({RunState::ready, 512, {}, t0});
        recorder.observe({RunState::running, 512, {0, 1}, t0.addSecs(1)});
        const auto run = recorder.interrupted({RunState::normal, 512, {}, t0.addSecs(9), 1, 0});
        QVERIFY(run);
        QCOMPARE(run->result, RunResult::interrupted);
        QCOMPARE(run->checkpoints, QList<int>({1, 2}));
        QCOMPARE(run->ok_bit, std::optional<int>(1));
        QVERIFY(!recorder.observe({RunState::ng, 512, {}, t0.addSecs(10), 0, 1}));
        QVERIFY(!recorder.interrupted({RunState::normal, 512, {}, t0.addSecs(11)}));
    }

    // The program is the one in force when the run began; the checkpoints those green at
    // its verdict, from 1 and in order (the row lists them in the order they turned green).
    void run_holds_program_and_checkpoints() {
        RunRecorder recorder;
        QVERIFY(!recorder.observe({RunState::ready, 512, {}, t0}));
        QVERIFY(!recorder.observe({RunState::running, 512, {}, t0}));
        QVERIFY(!recorder.observe({RunState::running, 513, {0}, t0.addSecs(1)}));
        // The row has forgotten the run by its verdict: what it last showed counts.
        QVERIFY(!recorder.observe({RunState::normal, 513, {4, 0, 2}, t0.addSecs(2)}));
        const auto run = recorder.observe({RunState::ok, 513, {}, t0.addMSecs(2500)});
        QVERIFY(run);
        QCOMPARE(run->program, 512);
        QCOMPARE(run->checkpoints, QList<int>({1, 3, 5}));
        QCOMPARE(run->duration_ms(), 2500);
        RunRecorder no_program;
        no_program.observe({RunState::normal, std::nullopt, {}, t0});
        no_program.observe({RunState::running, std::nullopt, {}, t0});
        const auto unknown = no_program.observe({RunState::ok, std::nullopt, {}, t0.addSecs(3)});
        QVERIFY(unknown);
        QCOMPARE(unknown->program, 0);
    }
};

QTEST_GUILESS_MAIN(TestRunRecorder)
#include "test_run_recorder.moc"
