// One frame of the workout loop as the game runs it: tap_manager, incremental_logic, game_manager
// and the player's animator, with the player tapping at a steady 2.5 taps a second; and the same
// with the characters and the weather on top (key poses, both characters' IK, the chest springs,
// the day cycle, noi shown).
#include <benchmark/benchmark.h>
#include "content/scenes.h"
#include "core/loads.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "ui/scene_names.h"

namespace {

void workout_frames(benchmark::State& state, bool with_characters) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    engine::Engine eng;
    auto& scene = eng.make_test_scene();
    auto* canvas = scene.create("canvas");
    canvas->add_component<engine::Canvas>();
    content::add_workout_content(scene, canvas);
    if (with_characters) {
        content::add_character_content(scene);
        content::add_environment_content(scene);
        auto* stack = scene.create("load.stack");  // load 7: noi stands by
        for (int i = 0; i < core::LAST_LOAD; ++i) scene.create("load", stack)->set_active(i == 6);
    }
    auto* button = scene.find(names::TAP_AREA)->get_component<engine::Button>();
    for (int i = 0; i < 60; ++i) eng.frame(1.0 / 30);  // tuning applied, steady state
    int n = 0;
    for (auto _ : state) {
        if (++n % 12 == 0) button->press();
        eng.frame(1.0 / 30);
    }
}

void BM_WorkoutFrame(benchmark::State& state) { workout_frames(state, false); }
void BM_WorkoutFrameWithCharacters(benchmark::State& state) { workout_frames(state, true); }
BENCHMARK(BM_WorkoutFrame)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkoutFrameWithCharacters)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
