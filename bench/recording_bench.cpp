// The cost of recording a session: one whole game frame (GameApp, headless) played as a window
// plays it, a tap through the game's actions every sixth frame, with the recording off and on
// (its lines buffered, a checkpoint and an append to the file each second of game time).
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "driver/game_app.h"
#include "engine/log.h"

namespace {

void BM_GameFrameRecording(benchmark::State& state) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    const bool record = state.range(0) != 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("irontap-record-bench-" + std::to_string(::getpid()) + (record ? "-on" : "-off"));
    std::filesystem::remove_all(dir);
    driver::Options o;
    o.headless = true;
    o.consented = true;
    o.clock = "2026-06-01T12:00:00";
    o.data_dir = dir.string();
    if (record) o.record = dir.string() + ".jsonl";
    {
        driver::GameApp game(o, true);
        driver::Action tap;
        tap.kind = driver::ActionKind::tap;
        long frame = 0;
        auto step = [&] {
            if (frame++ % 6 == 0) game.apply(tap);
            game.frame(1.0 / 30);
        };
        for (int i = 0; i < 300; ++i) step();  // the scene loaded and warm
        for (auto _ : state) step();
        state.counters["recording"] = record;
        game.quit();
    }
    std::filesystem::remove_all(dir);
    if (record) std::filesystem::remove(o.record);
}
BENCHMARK(BM_GameFrameRecording)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
