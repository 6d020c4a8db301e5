// The economy simulator: one hour of play of the grinder bot on one core (the game's frames, the
// bot's decisions and presses, the rows and milestones), lean and full, and the wall time of a sweep of 4 values
// of set_cash_mult over 5 seeds, one simulation a process on every core.
#include <benchmark/benchmark.h>
#include <iostream>
#include <sstream>
#include "driver/options.h"
#include "engine/log.h"
#include "sim/simulator.h"

namespace {

// CPU time of one grinder hour, lean (the simulator's default: what only draws left out) and full.
void BM_SimGrinderHour(benchmark::State& state) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    const auto drawing = state.range(0) ? sim::Drawing::full : sim::Drawing::lean;
    state.SetLabel(state.range(0) ? "full" : "lean");
    for (auto _ : state) {
        auto run = sim::run_bot(driver::Options{}, *sim::find_profile("grinder"), 60.0, 1, {}, {drawing, false, {}, {}});
        benchmark::DoNotOptimize(run.rows.size());
    }
}
BENCHMARK(BM_SimGrinderHour)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(3);

void BM_SimSweepFourValuesFiveSeeds(benchmark::State& state) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    driver::Options o;
    o.sim = true;
    o.sim_args = {"--bot", "grinder", "--minutes", "60", "--sweep", "set_cash_mult=4,5,6,7", "--seeds", "1..5"};
    for (auto _ : state) {
        std::ostringstream tables;  // the milestone tables are not the figure
        auto* was = std::cout.rdbuf(tables.rdbuf());
        const int code = sim::run(o);
        std::cout.rdbuf(was);
        if (code != 0) state.SkipWithError("the sweep failed");
    }
}
BENCHMARK(BM_SimSweepFourValuesFiveSeeds)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
