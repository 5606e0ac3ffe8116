// Which runs the status words of a sequence of polls make, and what each holds.
#include "history/run_recorder.h"

#include <QTest>

using namespace tolvar;
using namespace std::chrono_literals;

namespace {

// Both clocks get a fixed origin, so a poll's number can be read back from its time: poll i is at
// t0 + i seconds on the wall clock and at m0 + i seconds on the monotonic one.
const QDateTime t0 = QDateTime(QDate(2026, 12, 21), QTime(9, 0), Qt::UTC);
const RunRecorder::Clock::time_point m0 = RunRecorder::Clock::time_point(1000s);

// One poll in a few letters: R running 1, T running 3, I idle (running 2), Z running 0, then
// the program word, "/o" ok 1, "/n" ng 1, ":3" checkpoints 1 to 3 at 1, ":1.3" 1 and 3;
// X a poll that did not read the status.
std::optional<StatusSnapshot> words_of(const QString& token) {
    // No words at all, unlike Z, which is a status that was read and says 0; record() passes this
    // on as poll_failed().
    if (token == "X")
        return std::nullopt;
    StatusSnapshot s;
    // The letter's place in "ZRIT" is the running word: Z 0, R 1, I 2, T 3. The token must not be
    // empty, so the polls of a row are separated by exactly one space.
    s.running = int(QString("ZRIT").indexOf(token[0]));
    s.total = 5;
    // "R512/o:3" without its letter splits at the colon into "512/o" and "3", and the first part
    // at the slash into "512" and "o". The later parts are optional: value(1) gives an empty
    // string when one is absent, which leaves both bits 0 and sets no checkpoint.
    const QStringList parts = token.mid(1).split(':');
    const QStringList head = parts[0].split('/');
    s.program = head[0].toInt();
    const QString flags = head.value(1);
    s.ok = flags.contains('o') ? 1 : 0;
    s.ng = flags.contains('n') ? 1 : 0;
    const QString passed = parts.value(1);
    // "3" sets p[0] to p[2], while "1.3" sets p[0] and p[2] only. Checkpoints count from 1 and the
    // array from 0, so a listed number has to be 1 or more.
    if (passed.contains('.'))
        for (const QString& c : passed.split('.'))
            s.p[c.toInt() - 1] = 1;
    else
        for (int c = 0; c < passed.toInt(); ++c)
            s.p[c] = 1;
    return s;
}

// "OK|512|1|3|1 2 3": result, program, the polls that saw it begin ("?" unknown) and end,
// and its checkpoints.
QString summary(const RunRecord& r) {
    QStringList checkpoints;
    for (int c : r.checkpoints)
        checkpoints << QString::number(c);
    // Turns a time back into its poll number, which works because record() sets the polls one
    // second apart from t0.
    const auto poll_of = [](const QDateTime& at) { return QString::number(t0.secsTo(at)); };
    return QStringList{result_text(r.result), QString::number(r.program),
                       r.started ? poll_of(*r.started) : "?", poll_of(r.ended),
                       checkpoints.join(' ')}
        .join('|');
}

// Feeds one recorder the whole sequence, so a row can depend on what earlier polls left in it.
// Only what poll() returns is collected; a run still open after the last token does not show in
// the result.
QStringList record(const QString& polls) {
    RunRecorder recorder;
    QStringList runs;
    const QStringList tokens = polls.split(' ');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const auto words = words_of(tokens[i]);
        if (!words) {
            recorder.poll_failed();
            continue;
        }
        // The index also advances over X tokens, so a lost poll still takes its second. One poll
        // can return two runs, hence the loop. The screen's program stays 512 throughout, so a 7
        // in a result can only come from the status words.
        for (const RunRecord& r : recorder.poll({*words, 512, t0.addSecs(i), m0 + 1s * i}))
            runs << summary(r);
    }
    return runs;
}

} // namespace

class TestRunRecorder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before runs_of_the_polls(), paired by the _data suffix, and runs that
    // slot once for each row.
    void runs_of_the_polls_data() {
        QTest::addColumn<QString>("polls");
        QTest::addColumn<QStringList>("runs");
        const auto row = [](const char* name, const char* polls, const QStringList& runs) {
            QTest::newRow(name) << QString(polls) << runs;
        };
        row("ok", "I512 R512:1 R512:2 I512/o:3", {"OK|512|1|3|1 2 3"});
        row("ng", "I512 R512:1 I512/n:1", {"NG|512|1|2|1"});
        row("running 3", "I512 T512:1 I512/o:1", {"OK|512|1|2|1"});
        row("ok and ng together: ok", "I512 R512 I512/on", {"OK|512|1|2|"});
        row("error", "I512 R512:1 Z512", {"error|512|1|2|1"});
        row("under way at the first poll", "R512:2 I512/o:3", {"OK|512|?|1|1 2 3"});
        // The run ends at poll 2, where running went idle, although its verdict arrives at poll 3:
        // waiting for the verdict must not move the end.
        row("the verdict a poll late", "I512 R512:1 I512:1 I512/o:1", {"OK|512|1|2|1"});
        row("no verdict", "I512 R512:1 I512:1 I512:1", {"verdict not seen|512|1|2|1"});
        row("no verdict before the next run", "I512 R512:1 I512:1 R512 I512/o:1",
            {"verdict not seen|512|1|2|1", "OK|512|3|4|1"});
        // Falling from checkpoints 1 to 3 to checkpoint 1 alone while still running means a new
        // run: poll 2 both ends the first and begins the second.
        row("checkpoints back at 0", "I512 R512:3 R512:1 I512/o:2",
            {"verdict not seen|512|1|2|1 2 3", "OK|512|2|3|1 2"});
        // An ok bit seen while running is no verdict for that run. Its going away marks a new run,
        // so the first is closed at poll 2 as not seen.
        row("ok cleared while running", "I512 R512/o:2 R512:2 I512/n:2",
            {"verdict not seen|512|1|2|1 2", "NG|512|2|3|1 2"});
        row("another panel's program while running", "I512 R512:1 R7:1 I7/o:2",
            {"verdict not seen|512|1|2|1", "OK|7|2|3|1 2"});
        // Poll 2 returns two runs. The fewer checkpoints show that the ng belongs to a later run,
        // one that was never seen running, so its start is "?".
        row("two ends in a poll, fewer checkpoints", "I512 R512:3 I512/n:1",
            {"verdict not seen|512|1|2|1 2 3", "NG|512|?|2|1"});
        row("two ends in a poll, another program", "I512 R512:3 I7/n:2",
            {"verdict not seen|512|1|2|1 2 3", "NG|7|?|2|1 2"});
        // The program changed, but there is neither a verdict nor a checkpoint to prove a second
        // run, so only the open one is closed.
        row("a call after the end, no verdict", "I512 R512:3 I7",
            {"verdict not seen|512|1|2|1 2 3"});
        row("a whole run between two polls", "I512 I512/o:2", {"OK|512|?|1|1 2"});
        // A verdict already on at the first poll may belong to any earlier time, so it makes no
        // run. Only one that appears between two polls does, as in the row above.
        row("a verdict there at the first poll", "I512/o:3 I512/o:3", {});
        row("the verdict held while idle", "I512 R512:1 I512/o:1 I512/o:1 I512/o:1",
            {"OK|512|1|2|1"});
        row("ng reset by the panel", "I512 R512 I512/n I512", {"NG|512|1|2|"});
        // The last poll shows no checkpoints, yet the run keeps the 1 and 2 it had while running.
        row("checkpoints cleared at the end", "I512 R512:2 I512/o", {"OK|512|1|2|1 2"});
        row("link lost, run ended meanwhile", "I512 R512:1 X X I512/o:3",
            {"interrupted|512|1|4|1"});
        // After the gap the checkpoints have grown from 1 to 2, so it is taken as the same run. In
        // the next row they fall from 3 to 1: the old run is interrupted at poll 3, and the new
        // one has no known start, since it began unseen.
        row("link lost, run goes on", "I512 R512:1 X R512:2 I512/o:3", {"OK|512|1|4|1 2 3"});
        row("link lost, another run", "I512 R512:3 X R512:1 I512/o:2",
            {"interrupted|512|1|3|1 2 3", "OK|512|?|4|1 2"});
        row("run begun while the link was lost", "I512 X R512:1 I512/o:2", {"OK|512|?|3|1 2"});
        // The same words without the X give "OK" in the row for a whole run between two polls;
        // after a gap the verdict is not credited.
        row("a whole run while the link was lost", "I512 X I512/o:2", {"interrupted|512|?|2|1 2"});
    }

    void runs_of_the_polls() {
        QFETCH(QString, polls);
        QFETCH(QStringList, runs);
        QCOMPARE(record(polls), runs);
    }

    // A run keeps the program on screen and the PLC's total at its start, the words of
    // its end, and a duration from the monotonic clock, whatever the wall clock did.
    void a_run_holds_what_the_polls_saw() {
        RunRecorder recorder;
        StatusSnapshot idle = *words_of("I512");
        StatusSnapshot running = *words_of("R512:1");
        // Differs from the 5 of the idle poll, so the 7 expected below cannot have come from the
        // poll before the start.
        running.total = 7;
        StatusSnapshot ended = *words_of("I512/n:2");
        ended.total = 7;
        QVERIFY(recorder.poll({idle, 13, t0, m0}).isEmpty());
        QVERIFY(recorder.poll({running, 13, t0.addSecs(1), m0 + 1s}).isEmpty());
        QVERIFY(recorder.run_open());
        // The wall clock stepped back two hours during the run.
        const QList<RunRecord> runs =
            recorder.poll({ended, std::nullopt, t0.addSecs(-7200), m0 + 4250ms});
        QCOMPARE(runs.size(), 1);
        const RunRecord& r = runs[0];
        QCOMPARE(r.program, 512);
        // The last poll passed no screen program, so 13 must have been kept from earlier in the
        // run.
        QCOMPARE(r.screen_program, std::optional<int>(13));
        QCOMPARE(r.expected_checkpoints, std::optional<int>(7));
        // From m0 + 1000 ms to m0 + 4250 ms. The wall clock would have given a negative duration,
        // 7201 seconds back.
        QCOMPARE(r.duration_ms, std::optional<qint64>(3250));
        QCOMPARE(r.started, std::optional<QDateTime>(t0.addSecs(1)));
        QCOMPARE(r.ok_bit, std::optional<int>(0));
        QCOMPARE(r.ng_bit, std::optional<int>(1));
        QCOMPARE(r.checkpoints, QList<int>({1, 2}));
        QVERIFY(!recorder.run_open());

        // A fresh recorder whose first poll already finds the run under way: the two seconds
        // between its polls must not be passed off as the duration.
        RunRecorder late;
        late.poll({running, 13, t0, m0});
        QCOMPARE(late.poll({ended, 13, t0.addSecs(2), m0 + 2s}).value(0).duration_ms,
                 std::nullopt); // its start is unknown
    }
};

QTEST_GUILESS_MAIN(TestRunRecorder)
#include "test_run_recorder.moc"
