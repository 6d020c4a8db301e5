// The cost of the save moments, on a scene shaped like the game's saved state (20 keys over a few
// kinds): building the document, restoring a scene from save.json, and a full save with its syncs.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include "engine/engine.h"
#include "services/save_package.h"

namespace {

struct bench_game : engine::Component {
    std::int32_t reps = 3, challenges = 2;
    engine::DateTime close_time = engine::DateTime::from_civil(2026, 6, 1, 12, 0, 0, 250);
    float level = 7.25f, cash = 12345.678f, gems = 3.f, rage = 0.4f, gold = 0.7f, stamina = 88.5f;
};
struct bench_levels : engine::Component {
    std::int32_t power = 4, stamina = 3, stamina_reg = 2, boost_mult = 1, boost_prob = 1, load = 5;
};
struct bench_weather : engine::Component {
    float time_of_day = 0.3f, rotation = 120.f;
    std::int32_t sky = 2;
};

struct BenchGame {
    std::filesystem::path dir;
    engine::Engine engine;
    services::SaveSystem save{engine};
    BenchGame() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "irontap-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        engine.set_data_dir(dir);
        using namespace services;
        save.register_handler<bench_game>(
            "game_manager",
            {save_field("reps_count", &bench_game::reps), save_field("close_time", &bench_game::close_time),
             save_field("current_level", &bench_game::level), save_field("current_cash", &bench_game::cash),
             save_field("current_gems", &bench_game::gems), save_field("current_rage", &bench_game::rage),
             save_field("gold_counter", &bench_game::gold), save_field("challenges_completed", &bench_game::challenges),
             save_field("current_stamina", &bench_game::stamina)});
        save.register_handler<bench_levels>(
            "incremental_logic",
            {save_field("lvl_power", &bench_levels::power), save_field("lvl_stamina", &bench_levels::stamina),
             save_field("lvl_stamina_reg", &bench_levels::stamina_reg),
             save_field("lvl_boost_mult", &bench_levels::boost_mult),
             save_field("lvl_boost_prob", &bench_levels::boost_prob),
             save_field("current_load_level", &bench_levels::load)});
        save.register_handler<bench_weather>(
            "weather_manager",
            {save_field("time_of_day", &bench_weather::time_of_day), save_field("rotation", &bench_weather::rotation),
             save_field("skybox_stack_index", &bench_weather::sky)});
        engine.register_scene(1, [](engine::Scene& s) {
            auto* m = s.create("managers");
            m->add_component<bench_game>();
            m->add_component<bench_levels>();
            s.create("weather")->add_component<bench_weather>();
        });
        engine.load_scene_now(1);
    }
    ~BenchGame() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_SaveBuildDocument(benchmark::State& state) {
    BenchGame g;
    for (auto _ : state) benchmark::DoNotOptimize(g.save.build_document(*g.engine.scene()).dump(2));
}
BENCHMARK(BM_SaveBuildDocument);

void BM_SaveRestoreScene(benchmark::State& state) {
    BenchGame g;
    g.save.save_now();
    for (auto _ : state) g.save.restore(*g.engine.scene());
}
BENCHMARK(BM_SaveRestoreScene);

// A whole save: the backup and save.json, each written to a temporary file, synced and renamed.
void BM_SaveNowWithSync(benchmark::State& state) {
    BenchGame g;
    auto* game = g.engine.scene()->find_component<bench_game>();
    for (auto _ : state) {
        ++game->reps;  // a changed state is written; an unchanged one is not
        benchmark::DoNotOptimize(g.save.save_now());
    }
}
BENCHMARK(BM_SaveNowWithSync)->Unit(benchmark::kMicrosecond);

}  // namespace
