// The HUD's whole per-frame refresh: every element looked up by name, every text rebuilt.
#include <benchmark/benchmark.h>
#include "content/scenes.h"
#include "core/game_manager.h"
#include "engine/engine.h"
#include "ui/hud_manager.h"

namespace {

void BM_HudRefresh(benchmark::State& state) {
    engine::Engine e;
    content::register_scenes(e);
    e.load_scene_now(content::GAME_SCENE);
    for (int i = 0; i < 5; ++i) e.frame(1.0 / 30);
    auto* gm = core::game_manager::instance();
    auto* hud = ui::hud_manager::instance();
    gm->current_cash = 123456.f;
    gm->current_level = 4.5f;
    for (auto _ : state) hud->on_update();
}
BENCHMARK(BM_HudRefresh)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
