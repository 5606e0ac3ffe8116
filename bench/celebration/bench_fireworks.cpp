// The particle update of the fireworks at the standing display's peak, on the UI thread's
// budget of one sixtieth of a second (goal: under 0.5 ms per update with 1,500 particles).
//
//   update_particles/1500   one update of 1,500 particles (15 bursts of 100), none leaving;
//   standing_show           a whole standing show (100 per burst, 3 s) played on a clock
//                           of its own: the cost of each of its 180 updates and 30 bursts,
//                           with the peak number of particles.
#include "widgets/fireworks_display.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using tolvar::FireworksDisplay;
using tolvar::FireworksSettings;

namespace {

constexpr FireworksSettings standing{100, 0.1, 3};

std::unique_ptr<FireworksDisplay> display_on(double& now) {
    auto display = std::make_unique<FireworksDisplay>(
        standing, [&now] { return now; }, std::make_unique<tolvar::Mt19937Source>(7));
    display->set_area(1600, 1000);
    return display;
}

void update_particles(benchmark::State& state) {
    double now = 0;
    auto display = display_on(now);
    while (int(display->particles().size()) < state.range(0))
        display->spawn_firework();
    for ([[maybe_unused]] auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        // Ages grow too little for any particle to reach its lifetime.
        display->update_particles(1e-9);
        benchmark::DoNotOptimize(display->particles().data());
    }
    state.counters["particles"] = double(display->particles().size());
}

void standing_show(benchmark::State& state) {
    std::size_t peak = 0;
    for ([[maybe_unused]] auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        double now = 0;
        auto display = display_on(now);
        display->start();
        QCoreApplication::processEvents(); // the deferred start
        for (auto due = display->next_due(); due && display->started(); due = display->next_due()) {
            now = *due; // NOLINT(clang-analyzer-deadcode.DeadStores): the display reads this clock
            display->advance();
            peak = std::max(peak, display->particles().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * 180);
    state.counters["peak particles"] = double(peak);
    state.counters["per update"] =
        benchmark::Counter(double(state.iterations()) * 180,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(update_particles)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(standing_show)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
