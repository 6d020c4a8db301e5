// One frame of the workout loop with the characters and the weather: the lift's key poses, both
// characters' IK, the chest springs and the day cycle on top of the loop itself, noi shown.
#include <benchmark/benchmark.h>
#include "content/scenes.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace {

void BM_WorkoutFrameWithCharacters(benchmark::State& state) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    engine::Engine eng;
    auto& scene = eng.make_test_scene();
    auto* canvas = scene.create("canvas");
    canvas->add_component<engine::Canvas>();
    content::add_workout_content(scene, canvas);
    content::add_character_content(scene);
    content::add_environment_content(scene);
    auto* stack = scene.create("load.stack");  // load 7: noi stands by
    for (int i = 0; i < 11; ++i) scene.create("load", stack)->set_active(i == 6);
    auto* button = scene.find("tap.area")->get_component<engine::Button>();
    for (int i = 0; i < 60; ++i) eng.frame(1.0 / 30);
    int n = 0;
    for (auto _ : state) {
        if (++n % 12 == 0) button->press();
        eng.frame(1.0 / 30);
    }
}
BENCHMARK(BM_WorkoutFrameWithCharacters)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
