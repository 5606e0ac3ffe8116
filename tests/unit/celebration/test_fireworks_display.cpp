// The fireworks model played on a clock of the test's own: the keys' timing, where bursts
// start, and how particles rise, fade and leave.
#include "widgets/fireworks_display.h"

#include <QTest>
#include <memory>
#include <optional>
#include <vector>

using namespace tolvar;

namespace {

// Answers every draw at the same place between its bounds: 0 the low end, 1 the high end.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(const double& where)
        : where_(where) {}
    int whole(int low, int high) override { return low + int(std::lround(where_ * (high - low))); }
    double fraction(double low, double high) override { return low + where_ * (high - low); }

private:
    const double& where_;
};

// A display on a clock that moves only when the test plays it forward.
struct Show {
    double now = 0;
    double where = 0.5;
    FireworksDisplay display;

    explicit Show(FireworksSettings settings = {}, double width = 1024, double height = 640)
        : display(
              settings, [this] { return now; }, std::make_unique<FixedRandom>(where)) {
        display.set_area(width, height);
    }

    // Runs every timer up to `t`, each at its own time, as the UI thread would.
    void play_to(double t) {
        for (auto due = display.next_due(); due && *due <= t; due = display.next_due()) {
            now = *due;
            display.advance();
        }
        now = t;
        display.advance();
    }

    // A key of the window; its start or stop runs after the current event.
    bool key(const QString& codepoint) {
        const bool consumed = display.on_key_down(codepoint);
        QCoreApplication::processEvents();
        return consumed;
    }
};

// At `at` seconds: press `key`, or (no key) check whether a show runs.
struct Step {
    double at;
    QString key;
    bool running = false;
};
using Timeline = std::vector<Step>;

Step press(double at, const char* key) {
    return {at, QString::fromLatin1(key)};
}
Step running_at(double at) {
    return {at, {}, true};
}
Step idle_at(double at) {
    return {at, {}, false};
}

} // namespace

Q_DECLARE_METATYPE(Timeline)

class TestFireworksDisplay : public QObject {
    Q_OBJECT

private slots:
    void keys_start_and_stop_shows_data() {
        QTest::addColumn<Timeline>("timeline");
        QTest::newRow("s twice within 3 s: one show, over 3 s after the first")
            << Timeline{press(0, "s"),    running_at(0.95), press(1, "s"),
                        running_at(2.99), idle_at(3),       idle_at(4.5)};
        QTest::newRow("s, q after 1 s, s after 2 s: stopped 3 s after the first s")
            << Timeline{press(0, "s"),    press(1, "q"), idle_at(1.5), press(2, "s"),
                        running_at(2.99), idle_at(3),    idle_at(5.5)};
        QTest::newRow("q with no show: nothing; a later s runs its full 3 s")
            << Timeline{press(0, "q"), idle_at(0.5), press(1, "s"), running_at(3.99), idle_at(4)};
        QTest::newRow("other keys start nothing")
            << Timeline{press(0, "S"), press(0.1, "x"), press(0.2, " "), idle_at(1)};
    }

    void keys_start_and_stop_shows() {
        QFETCH(Timeline, timeline);
        Show show;
        for (const Step& step : timeline) {
            show.play_to(step.at);
            if (!step.key.isEmpty()) {
                QVERIFY2(!show.key(step.key), "a key is never consumed");
                continue;
            }
            const QByteArray when = QByteArray::number(step.at);
            QVERIFY2(show.display.started() == step.running, when);
            QVERIFY2(show.display.has_spawn_event() == step.running, when);
            QVERIFY2(show.display.has_update_event() == step.running, when);
            // A running show has its bursts on screen; an idle one draws nothing.
            QVERIFY2(show.display.particles().empty() != step.running, when);
        }
    }

    // A second "s" neither restarts the bursts nor clears what is drawn.
    void a_start_while_running_changes_nothing() {
        Show show({100, 0.1, 3});
        show.key("s");
        show.play_to(1.05);
        const auto before = show.display.particles();
        show.key("s");
        const auto& after = show.display.particles();
        QCOMPARE(after.size(), before.size());
        QVERIFY(std::equal(before.begin(), before.end(), after.begin(),
                           [](const Particle& a, const Particle& b) {
                               return a.x == b.x && a.y == b.y && a.age == b.age;
                           }));
    }

    void bursts_start_inside_the_window_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("where");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("lowest, leftmost") << 1024.0 << 640.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("highest, rightmost") << 1024.0 << 640.0 << 1.0 << 1014.0 << 192.0;
        QTest::newRow("maximised window") << 1600.0 << 1000.0 << 1.0 << 1590.0 << 300.0;
        QTest::newRow("odd size: whole pixels") << 1023.0 << 641.0 << 1.0 << 1013.0 << 192.0;
        QTest::newRow("narrower than the margin") << 6.0 << 2.0 << 1.0 << 0.0 << 0.0;
    }

    void bursts_start_inside_the_window() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, where);
        QFETCH(double, x);
        QFETCH(double, y);
        Show show({50, 0.1, 3}, width, height);
        show.where = where;
        show.display.spawn_firework();
        QCOMPARE(int(show.display.particles().size()), 50);
        for (const Particle& p : show.display.particles()) {
            QCOMPARE(p.x, x);
            QCOMPARE(p.y, y);
            QCOMPARE(p.color.a, 1.0);
            QCOMPARE(p.age, 0.0);
        }
    }

    // The station's own random source reaches both ends of each range and never leaves it.
    void bursts_from_the_station_random_source_stay_inside() {
        FireworksDisplay display(
            {1, 0.1, 3}, [] { return 0.0; }, std::make_unique<Mt19937Source>(20240611));
        display.set_area(14, 20); // x from 0 to 4, y from 0 to 6
        for (int i = 0; i < 400; ++i)
            display.spawn_firework();
        double low_x = 99, high_x = -1, low_y = 99, high_y = -1;
        for (const Particle& p : display.particles()) {
            low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
            low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
            QVERIFY(p.lifetime >= 0.5 && p.lifetime <= 1.5);
            for (double c : {p.color.r, p.color.g, p.color.b})
                QCOMPARE(c * 255, std::round(c * 255));
        }
        QCOMPARE(QList<double>({low_x, high_x, low_y, high_y}), QList<double>({0, 4, 0, 6}));
    }

    void particles_rise_fade_and_leave_data() {
        QTest::addColumn<double>("dt");
        // Steps that add up exactly, so that the short-lived pair's last update is known.
        QTest::newRow("about the update rate") << 1.0 / 64;
        QTest::newRow("after a stall of the UI thread") << 0.25;
    }

    // With every draw in the middle: lifetime 1 s, no sideways move, 2.4 px up per update.
    void particles_rise_fade_and_leave() {
        QFETCH(double, dt);
        Show show({2, 0.1, 3});
        show.display.spawn_firework(); // lifetime 1 s at (507, 96)
        show.where = 0;
        show.display.spawn_firework(); // lifetime 0.5 s at (0, 0)
        show.where = 0.5;
        const int updates = int(0.5 / dt); // the short-lived pair's last
        for (int i = 1; i < updates; ++i)
            show.display.update_particles(dt);
        const auto& alive = show.display.particles();
        QCOMPARE(int(alive.size()), 4);
        for (const Particle& p : alive) {
            QCOMPARE(p.y, (p.lifetime > 0.75 ? 96 : 0) + 2.4 * (updates - 1));
            QCOMPARE(p.color.a, 1 - dt * (updates - 1) / p.lifetime);
        }

        show.display.update_particles(dt);
        QCOMPARE(int(alive.size()), 2); // gone after the pass; the others keep their order
        for (const Particle& p : alive) {
            QCOMPARE(p.x, 507.0);
            QCOMPARE(p.y, 96 + 2.4 * updates);
            QCOMPARE(p.lifetime, 1.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestFireworksDisplay)
#include "test_fireworks_display.moc"
