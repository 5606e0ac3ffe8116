#pragma once
// A fireworks display: bursts of small coloured circles that rise from the lowest three
// tenths of the window and fade out. It holds the particles and the three timers of a
// running show (bursts, particle updates, the stop after `duration`) and answers the
// window's keys "s" and "q". Time and chance come from outside (a clock and a random
// source), so that a show can be played through at any pace; FireworksItem draws it.
//
// Coordinates are those of the operator screen, which covers the window: origin at the
// bottom-left corner, x to the right, y upward, in pixels. UI thread only.
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tolvar {

// Whole numbers with both ends included; fractions evenly spread between their bounds.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual int whole(int low, int high) = 0;
    virtual double fraction(double low, double high) = 0;
};

class Mt19937Source final : public RandomSource {
public:
    Mt19937Source(); // seeded from std::random_device
    explicit Mt19937Source(std::uint32_t seed);
    int whole(int low, int high) override;
    double fraction(double low, double high) override;

private:
    std::mt19937 engine_;
};

struct ParticleColour {
    double r, g, b, a; // each from 0 to 1
};

struct Particle {
    double x, y; // the bottom-left corner of its 6 by 6 circle
    ParticleColour color;
    double lifetime; // seconds
    double age = 0;  // seconds
};

struct FireworksSettings {
    int particles_per_firework = 20;
    double spawn_interval = 0.1; // seconds between two bursts, above 0
    double duration = 3;         // seconds from a start to its stop
};

class FireworksDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the celebration")
    Q_PROPERTY(int particles_per_firework READ particles_per_firework CONSTANT)
    Q_PROPERTY(double spawn_interval READ spawn_interval CONSTANT)
    Q_PROPERTY(double duration READ duration CONSTANT)
    Q_PROPERTY(bool started READ started NOTIFY started_changed)

public:
    static constexpr double particle_size = 6;
    static constexpr double update_interval = 1.0 / 60;
    // Seconds on a clock that never goes back.
    using Clock = std::function<double()>;
    static double steady_seconds();

    using Settings = FireworksSettings;

    explicit FireworksDisplay(Settings settings = {}, QObject* parent = nullptr);
    FireworksDisplay(Settings settings, Clock clock, std::unique_ptr<RandomSource> random,
                     QObject* parent = nullptr);

    int particles_per_firework() const { return settings_.particles_per_firework; }
    double spawn_interval() const { return settings_.spawn_interval; }
    double duration() const { return settings_.duration; }
    bool started() const { return started_; }
    bool has_spawn_event() const { return spawn_event_.has_value(); }
    bool has_update_event() const { return update_event_.has_value(); }
    const std::vector<Particle>& particles() const { return particles_; }

    // The size of the window the show is drawn over; bursts start inside it.
    void set_area(double width, double height);
    double area_width() const { return width_; }
    double area_height() const { return height_; }

    // Deferred calls: each runs after the current event. A start while a show runs is
    // ignored; a stop ends the show and clears the drawing.
    void start();
    void stop();
    // The window's key: "s" starts, "q" stops. Never consumed: always false.
    bool on_key_down(const QString& codepoint);

    // What the show's timers run; public so that a show can be played by hand.
    void spawn_firework();
    void update_particles(double dt);

    // Runs every timer that is due by the clock, the earliest first, and waits for the next.
    void advance();
    // When the next timer is due on the clock (none: no timer is set).
    std::optional<double> next_due() const;

signals:
    // The particles moved, were added or were cleared: the drawing is out of date.
    void changed();
    void started_changed();

private:
    // A repeating timer: due at origin + k * interval for k = 1, 2, ... A tick missed
    // because the UI thread was busy is skipped, not made up.
    struct RepeatingTimer {
        double origin;
        double interval;
        std::int64_t ticks = 0;
        double next() const { return origin + double(ticks + 1) * interval; }
        void fire(double now);
    };
    enum class Due { spawn, update, stop };

    void start_now();
    void stop_now();
    std::optional<std::pair<double, Due>> earliest() const;
    void wait_for_next();

    Settings settings_;
    Clock clock_;
    std::unique_ptr<RandomSource> random_;
    std::optional<RepeatingTimer> spawn_event_;
    std::vector<Particle> particles_;
    std::optional<RepeatingTimer> update_event_;
    bool started_ = false;
    // Every start's stop, due `duration` after it; an earlier stop withdraws none of them.
    std::deque<double> stops_;
    double last_update_ = 0;
    double width_ = 0;
    double height_ = 0;
    QTimer wake_;
};

} // namespace tolvar
