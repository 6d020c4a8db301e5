// One frame of the workout loop as the game runs it: tap_manager, incremental_logic, game_manager
// and the player's animator, with the player tapping at a steady 2.5 taps a second.
#include <benchmark/benchmark.h>
#include "content/scenes.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace {

void BM_WorkoutFrame(benchmark::State& state) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    engine::Engine eng;
    auto& scene = eng.make_test_scene();
    auto* canvas = scene.create("canvas");
    canvas->add_component<engine::Canvas>();
    content::add_workout_content(scene, canvas);
    auto* button = scene.find("tap.area")->get_component<engine::Button>();
    for (int i = 0; i < 60; ++i) eng.frame(1.0 / 30);  // tuning applied, steady state
    int n = 0;
    for (auto _ : state) {
        if (++n % 12 == 0) button->press();
        eng.frame(1.0 / 30);
    }
}
BENCHMARK(BM_WorkoutFrame)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
