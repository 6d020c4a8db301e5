// The cost of the save moments on the game scene itself, with the game's own handlers: building
// the document, restoring the scene from save.json, and a full save with its syncs.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "content/scenes.h"
#include "core/game_manager.h"
#include "content/save_handlers.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/build_settings.h"
#include "services/remote_config.h"
#include "services/save_package.h"

namespace {

struct BenchGame {
    std::filesystem::path dir;
    engine::Engine engine;
    services::SaveSystem save{engine};
    BenchGame() {
        engine::set_log_to_stderr_level(spdlog::level::off);
        std::string tmpl = (std::filesystem::temp_directory_path() / "irontap-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        engine.set_data_dir(dir);
        engine.clock().set_fixed(engine::DateTime::from_civil(2026, 6, 1, 12, 0, 0, 250), 0.0);
        services::BuildSettings::current() = services::BuildSettings();  // no remote tuning to fetch
        services::RemoteConfig::set_source_override("");
        content::register_save_handlers(save);
        content::register_scenes(engine);
        engine.load_scene_now(content::GAME_SCENE);
        engine.frame(1.0 / 30);  // start hooks: close_time and the tuning defaults set
        auto& gm = *core::game_manager::instance();
        gm.reps_count = 3;
        gm.current_level = 7.25f;
        gm.current_cash = 12345.678f;
    }
    ~BenchGame() {
        engine.wait_background_idle();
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

// Starting from a save.json of many keys the game does not know (a 3.8 MB document at 300,000 keys,
// under the 4 MB cap): the load must grow with the file, not with its square. Generated here.
void BM_SaveRestoreUnknownKeys(benchmark::State& state) {
    BenchGame g;
    g.save.save_now();
    const auto keys = state.range(0);
    std::string text = R"({"format": 1, "components": {"game_manager": {"reps_count": 3)";
    for (std::int64_t i = 0; i < keys; ++i) text += ",\"k" + std::to_string(i) + "\": 1";
    text += "}}}";
    for (auto _ : state) {
        state.PauseTiming();
        std::FILE* f = std::fopen(g.save.file().c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        state.ResumeTiming();
        g.save.restore(*g.engine.scene());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_SaveRestoreUnknownKeys)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole save: the backup and save.json, each written to a temporary file, synced and renamed.
void BM_SaveNowWithSync(benchmark::State& state) {
    BenchGame g;
    auto* game = core::game_manager::instance();
    for (auto _ : state) {
        ++game->reps_count;  // a changed state is written; an unchanged one is not
        benchmark::DoNotOptimize(g.save.save_now());
    }
}
BENCHMARK(BM_SaveNowWithSync)->Unit(benchmark::kMicrosecond);

}  // namespace
