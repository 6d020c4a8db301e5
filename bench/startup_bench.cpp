// A headless start: the program's set-up, the gate, and the game scene's first frame.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>
#include "driver/game_app.h"

namespace {

void BM_HeadlessStartToFirstGameFrame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("irontap-start-" + std::to_string(::getpid()));
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        driver::Options o;
        o.data_dir = dir.string();
        o.consented = true;
        o.clock = "2026-06-01T12:00:00";
        driver::GameApp game(o, true);
        game.frame(1.0 / 30);  // the gate passes on
        game.frame(1.0 / 30);  // the game scene's first frame
        state.PauseTiming();
        game.quit();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessStartToFirstGameFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
