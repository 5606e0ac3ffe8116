#include "widgets/fireworks_display.h"

#include "shell/task_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tolvar {
namespace {

// Due times are sums of many intervals: a timer counts as due this close before its time.
constexpr double due_slack = 1e-9;

} // namespace

Mt19937Source::Mt19937Source()
    : engine_(std::random_device{}()) {}

Mt19937Source::Mt19937Source(std::uint32_t seed)
    : engine_(seed) {}

int Mt19937Source::whole(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(engine_);
}

double Mt19937Source::fraction(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
}

double FireworksDisplay::steady_seconds() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

FireworksDisplay::FireworksDisplay(Settings settings, QObject* parent)
    : FireworksDisplay(settings, &steady_seconds, std::make_unique<Mt19937Source>(), parent) {}

FireworksDisplay::FireworksDisplay(Settings settings, Clock clock,
                                   std::unique_ptr<RandomSource> random, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , clock_(std::move(clock))
    , random_(std::move(random)) {
    wake_.setSingleShot(true);
    // The updates come sixty times a second: a coarse timer would bunch them.
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &FireworksDisplay::advance);
}

void FireworksDisplay::set_area(double width, double height) {
    width_ = width;
    height_ = height;
}

// ---- keys and the deferred start and stop ------------------------------------------------

bool FireworksDisplay::on_key_down(const QString& codepoint) {
    if (codepoint == QLatin1String("s"))
        start();
    else if (codepoint == QLatin1String("q"))
        stop();
    return false;
}

void FireworksDisplay::start() {
    defer(this, [this] { start_now(); });
}

void FireworksDisplay::stop() {
    defer(this, [this] { stop_now(); });
}

void FireworksDisplay::start_now() {
    if (started_)
        return;
    started_ = true;
    particles_.clear();
    emit changed();
    const double now = clock_();
    spawn_event_ = RepeatingTimer{now, settings_.spawn_interval};
    update_event_ = RepeatingTimer{now, update_interval};
    last_update_ = now;
    stops_.push_back(now + settings_.duration);
    wait_for_next();
    emit started_changed();
}

void FireworksDisplay::stop_now() {
    spawn_event_.reset();
    update_event_.reset();
    particles_.clear();
    emit changed();
    wait_for_next();
    if (started_) {
        started_ = false;
        emit started_changed();
    }
}

// ---- the particles ---------------------------------------------------------------------

// One burst: every particle starts at the same point, anywhere across the width but 10
// pixels short of the right edge, in the lowest three tenths of the window.
void FireworksDisplay::spawn_firework() {
    const int x = random_->whole(0, std::max(0, int(width_) - 10));
    const int y = random_->whole(0, std::max(0, int(0.3 * height_)));
    for (int i = 0; i < settings_.particles_per_firework; ++i) {
        const double r = random_->whole(0, 255) / 255.0;
        const double g = random_->whole(0, 255) / 255.0;
        const double b = random_->whole(0, 255) / 255.0;
        const double lifetime = random_->fraction(0.5, 1.5);
        particles_.push_back({double(x), double(y), {r, g, b, 1}, lifetime});
    }
    emit changed();
}

// One pass over every particle, removals after it. A particle moves by the same amounts
// whatever dt is (the updates come at a fixed rate); its fade follows its age.
void FireworksDisplay::update_particles(double dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.age >= p.lifetime)
            continue; // set aside: neither moved nor faded
        p.x += random_->fraction(-3, 3);
        p.y += random_->fraction(0, 5) - 0.1;
        p.color.a = std::max(0.0, 1 - p.age / p.lifetime);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    emit changed();
}

// ---- the timers ----------------------------------------------------------------------

void FireworksDisplay::RepeatingTimer::fire(double now) {
    const auto late_ticks = std::int64_t(std::floor((now - origin) / interval + due_slack));
    ticks = std::max(ticks + 1, late_ticks);
}

// The earliest due timer; at equal times bursts come first, then updates, then a stop,
// the order in which a start sets them.
std::optional<std::pair<double, FireworksDisplay::Due>> FireworksDisplay::earliest() const {
    std::optional<std::pair<double, Due>> first;
    auto consider = [&first](double at, Due what) {
        if (!first || at < first->first)
            first = {at, what};
    };
    if (spawn_event_)
        consider(spawn_event_->next(), Due::spawn);
    if (update_event_)
        consider(update_event_->next(), Due::update);
    if (!stops_.empty())
        consider(stops_.front(), Due::stop);
    return first;
}

std::optional<double> FireworksDisplay::next_due() const {
    if (auto first = earliest())
        return first->first;
    return std::nullopt;
}

void FireworksDisplay::advance() {
    const double now = clock_();
    for (auto due = earliest(); due && due->first <= now + due_slack; due = earliest()) {
        switch (due->second) {
        case Due::spawn:
            spawn_event_->fire(now);
            spawn_firework();
            break;
        case Due::update:
            update_event_->fire(now);
            update_particles(now - last_update_);
            last_update_ = now;
            break;
        case Due::stop:
            stops_.pop_front();
            stop_now();
            break;
        }
    }
    wait_for_next();
}

void FireworksDisplay::wait_for_next() {
    const auto due = next_due();
    if (!due) {
        wake_.stop();
        return;
    }
    const double wait_ms = std::ceil((*due - clock_()) * 1000);
    wake_.start(int(std::clamp(wait_ms, 0.0, 1e9)));
}

} // namespace tolvar
