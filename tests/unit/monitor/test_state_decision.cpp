// The run button's state chosen from a poll result, the state in force (S) and the one
// before it (L).
#include "plc/state_decision.h"

#include <QTest>

using namespace tolvar;

// Both the state before and the expected decision are optional columns, and a data column's type
// must be a known metatype.
Q_DECLARE_METATYPE(std::optional<tolvar::RunState>)

namespace {

using S = RunState;
// Means two things in the rows: no earlier state when given for l, and no decision made when given
// as the expected value.
const std::optional<RunState> none;

// The arguments are all plain ints, so mind their order: ready, running, ok, ng. The other words
// keep the defaults of a fresh snapshot.
StatusSnapshot snap(int ready, int running, int ok, int ng) {
    StatusSnapshot s;
    s.ready = ready;
    s.running = running;
    s.ok = ok;
    s.ng = ng;
    return s;
}

} // namespace

class TestStateDecision : public QObject {
    Q_OBJECT

private slots:
    // Many rows differ from a neighbour in one word or one state only, which shows the rule that
    // decides between them. A change in decide_state's order of checks shows up as a named row.
    void decision_data() {
        QTest::addColumn<RunState>("s");
        QTest::addColumn<std::optional<RunState>>("l");
        QTest::addColumn<StatusSnapshot>("snapshot");
        QTest::addColumn<std::optional<RunState>>("expected");
        QTest::addColumn<bool>("end_unseen");
        // The last argument is left out for the usual case, in which the link held and the end of
        // a run could be seen.
        auto row = [](const char* name, S s, std::optional<S> l, StatusSnapshot snapshot,
                      std::optional<S> expected, bool end_unseen = false) {
            QTest::newRow(name) << s << l << snapshot << expected << end_unseen;
        };
        row("running 1", S::normal, none, snap(0, 1, 0, 0), S::running);
        row("running 3", S::ready, S::ready, snap(31, 3, 0, 0), S::running);
        // The running word is looked at before ok: a new run replaces the old result even while
        // its ok word is still set.
        row("running 1 beats ok", S::ok, S::running, snap(0, 1, 1, 0), S::running);
        // A running word of 0 is an error even with ready at 31, unless ok is set, as two rows
        // further down.
        row("running 0: error", S::normal, none, snap(31, 0, 0, 0), S::error);
        row("running 0 after a run: error", S::running, S::running, snap(0, 0, 0, 0), S::error);
        row("running 0 with ok: not an error", S::normal, none, snap(0, 0, 1, 0), S::normal);
        row("run ended ok", S::running, S::running, snap(0, 2, 1, 0), S::ok);
        row("run ended ng", S::running, S::running, snap(0, 2, 0, 1), S::ng);
        // When a run ends with both words set, ok wins. Once ng is in force, however, a later ok
        // does not replace it.
        row("ok and ng together", S::running, S::running, snap(0, 2, 1, 1), S::ok);
        // The machine's panel resets ng: the part stays bad on the screen.
        row("ng cleared after ng: ng stays", S::ng, S::ng, snap(31, 2, 0, 0), S::ng);
        row("ok after ng: ng stays", S::ng, S::ng, snap(31, 2, 1, 0), S::ng);
        row("ng ends with the next run", S::ng, S::ng, snap(0, 1, 0, 0), S::running);
        row("ng ends with an error", S::ng, S::ng, snap(0, 0, 0, 0), S::error);
        // The link was lost while the run went on; the first result after it is back.
        row("end unseen, back idle: no ok", S::running, S::running, snap(31, 2, 0, 0), S::ready,
            true);
        // The same ok word that ends a watched run as ok is not taken when the end went unseen.
        // The ready word decides instead, and 30 gives normal.
        row("end unseen, back with ok 1: no ok", S::running, S::running, snap(30, 2, 1, 0),
            S::normal, true);
        row("end unseen, back with ng 1: ng", S::running, S::running, snap(30, 2, 0, 1), S::ng,
            true);
        row("end unseen, still running", S::running, S::running, snap(0, 1, 0, 0), S::running,
            true);
        // The ok word is back to 0 and ready is 31, which would give ready from normal; the ok in
        // force outranks it.
        row("ok stays", S::ok, S::ok, snap(31, 2, 0, 0), S::ok);
        // A start request sets "normal" for an instant; the machine did not start.
        row("ok in force after a start not followed", S::ok, S::normal, snap(31, 2, 1, 0), S::ok);
        row("ng in force after a start not followed", S::ng, S::normal, snap(31, 2, 0, 1), S::ng);
        // An ok word alone proves no run: with neither a run before nor ok in force, the ready
        // word decides.
        row("ok without a run before, ready", S::normal, S::normal, snap(31, 2, 1, 0), S::ready);
        row("ok without a run before", S::normal, none, snap(30, 2, 1, 0), S::normal);
        row("ready 31", S::normal, none, snap(31, 2, 0, 0), S::ready);
        row("ready 30", S::ready, S::ready, snap(30, 2, 0, 0), S::normal);
        // 65535 has the bits of 3 and of 31 set, yet counts as neither running nor ready: the
        // words are compared as whole values.
        row("large unsigned words", S::normal, none, snap(65535, 65535, 65535, 65535), S::normal);
        // In the states of these last three rows a poll decides nothing, not even with a running
        // word of 1 or 0.
        row("calling: no decision", S::calling, S::normal, snap(31, 1, 0, 0), none);
        row("already called: no decision", S::already_called, S::calling, snap(31, 2, 0, 0), none);
        row("sw_on: no decision", S::sw_on, S::ready, snap(0, 0, 0, 0), none);
    }
    void decision() {
        QFETCH(RunState, s);
        QFETCH(std::optional<RunState>, l);
        QFETCH(StatusSnapshot, snapshot);
        QFETCH(std::optional<RunState>, expected);
        QFETCH(bool, end_unseen);
        QCOMPARE(decide_state(s, l, snapshot, end_unseen), expected);
    }

    // Each word holds its own index, so a field's value tells which word it was read from: p
    // starts at word 7 and its twentieth entry is word 26, the last.
    void snapshot_takes_exactly_27_words() {
        std::vector<int> words(27);
        for (int i = 0; i < 27; ++i)
            words[size_t(i)] = i;
        const auto s = StatusSnapshot::from_words(words);
        QVERIFY(s);
        QCOMPARE(s->program, 0);
        QCOMPARE(s->ready, 2);
        QCOMPARE(s->total, 6);
        QCOMPARE(s->p[0], 7);
        QCOMPARE(s->p[19], 26);
        // With one word missing there is no snapshot at all, rather than one with a gap.
        words.pop_back();
        QVERIFY(!StatusSnapshot::from_words(words));
    }
};

QTEST_GUILESS_MAIN(TestStateDecision)
#include "test_state_decision.moc"
