// The checkpoint row's colours, its green and red memories and its redraw requests.
#include "widgets/checkpoint_row.h"

#include <QSignalSpy>
#include <QTest>

using namespace tolvar;

namespace {

// Feeds lists of checkpoint values and a running flag to the row, then reads its colours, its
// green and red lists, its redraw callback count and its change signal. This helper builds such a
// list from the positions that are 1; positions count from 0, so 3 means checkpoint 4. Callback
// and signal are checked apart because they answer different events: the callback follows
// checkpoints turning green, while the signal also follows a run starting or indicators being
// hidden.
QList<int> values(std::initializer_list<int> ones, int count = 20) {
    QList<int> v(count, 0);
    for (int i : ones)
        v[i] = 1;
    return v;
}

// The callback holds the address of this object, so a Row must stay where it was built. The
// counter is declared before the row so that it is initialised by the time the row could call
// back.
struct Row {
    int redraws = 0;
    CheckpointRow row{20, QList<int>(20, 0), false, [this] { ++redraws; }};
};

} // namespace

class TestCheckpointRow : public QObject {
    Q_OBJECT

private slots:
    void construction_clamps_n_and_values() {
        CheckpointRow row(25, QList<int>(25, 1), false);
        QCOMPARE(row.n(), 20);
        QCOMPARE(row.p_values().size(), 20);
        QCOMPARE(row.colors(), QList<QColor>(20, CheckpointRow::grey));
        row.set_n(25);
        // The constructor cut 25 to 20, but set_n keeps the number as given, even above the twenty
        // positions.
        QCOMPARE(row.n(), 25);
        QVERIFY(row.visible(19));
        row.set_n(12);
        QVERIFY(row.visible(11));
        QVERIFY(!row.visible(12));
        row.set_n(0);
        QVERIFY(!row.visible(0));
    }

    void first_update_of_a_run() {
        Row r;
        r.row.update_items(values({0}), true);
        QCOMPARE(r.redraws, 1);
        QCOMPARE(r.row.green(), QList<int>{0});
        // Positions without a pass turn red at the first running update: 20 - 1 = 19.
        QCOMPARE(r.row.red().size(), 19);
        QCOMPARE(r.row.colors()[0], CheckpointRow::green_colour);
        QCOMPARE(r.row.colors()[1], CheckpointRow::red_colour);
        r.row.update_items(values({0}), true);
        QCOMPARE(r.redraws, 1); // the same values again: no change, no redraw
        r.row.update_items(values({}), true);
        QCOMPARE(r.row.colors()[0], CheckpointRow::green_colour); // stays green
    }

    // The view rebuilds its indicators on `changed`: the status poll of every second must
    // not raise it while the row looks the same.
    void changed_only_when_the_row_looks_different() {
        Row r;
        QSignalSpy changes(&r.row, &CheckpointRow::changed);
        r.row.update_items(values({}), false); // idle polls: grey stays grey
        // 20 is already the current number, so setting it again must not raise the signal.
        r.row.set_n(20);
        QCOMPARE(changes.size(), 0);
        r.row.update_items(values({}), true); // the run starts: all red
        QCOMPARE(changes.size(), 1);
        r.row.update_items(values({}), true);
        r.row.update_items(values({3}), true); // checkpoint 4 turns green
        QCOMPARE(changes.size(), 2);
        r.row.update_items(values({}), true); // it stays green: nothing to draw
        QCOMPARE(changes.size(), 2);
        r.row.set_n(5);
        QCOMPARE(changes.size(), 3);
    }

    void checkpoints_turn_green_once_each() {
        Row r;
        r.row.update_items(values({}), true);
        QCOMPARE(r.row.colors()[2], CheckpointRow::red_colour);
        r.row.update_items(values({2}), true);
        QCOMPARE(r.row.colors()[2], CheckpointRow::green_colour);
        r.row.update_items(values({2, 5, 7}), true);
        // One redraw per checkpoint newly green, not per update: 0 for the first, 1 for position
        // 2, then 2 for positions 5 and 7.
        QCOMPARE(r.redraws, 3);
        QCOMPARE(r.row.green(), (QList<int>{2, 5, 7}));
    }

    void value_forms_data() {
        QTest::addColumn<QList<int>>("given");
        QTest::addColumn<int>("greens");
        QTest::addColumn<int>("reds");
        // Just the value 1 counts as passed. The 2 and the 18 positions not given make the 19
        // reds.
        QTest::newRow("2 is not passed") << QList<int>{2, 1} << 1 << 19;
        QTest::newRow("fewer than twenty") << QList<int>{1, 1, 1} << 3 << 17;
        QList<int> many(25, 0);
        // Position 22 lies beyond the twenty that are read, so this 1 must not produce a green.
        many[22] = 1;
        QTest::newRow("twenty-five: the last five ignored") << many << 0 << 20;
        QTest::newRow("hidden indicators still count") << values({19}) << 1 << 19;
    }
    void value_forms() {
        QFETCH(QList<int>, given);
        QFETCH(int, greens);
        QFETCH(int, reds);
        Row r;
        // Shows three indicators in each row of the table, so position 19 is hidden there and
        // still has to be counted.
        r.row.set_n(3);
        r.row.update_items(given, true);
        QCOMPARE(r.row.green().size(), greens);
        QCOMPARE(r.row.red().size(), reds);
        QCOMPARE(r.redraws, greens);
    }

    void not_running_is_grey_and_keeps_memories() {
        Row r;
        r.row.update_items(values({1}), true);
        // Position 2 is 1 here, but the run is not going: it is neither remembered as green nor
        // redrawn, and position 1 stays in memory under the grey.
        r.row.update_items(values({1, 2}), false);
        QCOMPARE(r.row.colors(), QList<QColor>(20, CheckpointRow::grey));
        QCOMPARE(r.row.green(), QList<int>{1});
        QCOMPARE(r.redraws, 1);
    }
};

QTEST_GUILESS_MAIN(TestCheckpointRow)
#include "test_checkpoint_row.moc"
