// The engine's own costs: one frame of a scene the size of the game's, and find-by-name.
#include <benchmark/benchmark.h>
#include "engine/engine.h"

namespace {

struct Busy : engine::Component {
    float acc = 0;
    void on_update() override { acc += delta_time(); }
};

void BM_FrameLoop1000Objects200Components(benchmark::State& state) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    std::vector<engine::GameObject*> objs;
    for (int i = 0; i < 1000; ++i) {
        auto* parent = i < 10 ? nullptr : objs[std::size_t(i % 10)];
        objs.push_back(s.create("obj." + std::to_string(i), parent));
    }
    for (int i = 0; i < 200; ++i) objs[std::size_t(i * 5)]->add_component<Busy>();
    e.frame(1.0 / 30);
    for (auto _ : state) e.frame(1.0 / 30);
}
BENCHMARK(BM_FrameLoop1000Objects200Components);

void BM_FindByName(benchmark::State& state) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    auto* canvas = s.create("canvas");
    for (int i = 0; i < 1000; ++i) s.create("element." + std::to_string(i), canvas);
    const std::string name = "element.517";
    for (auto _ : state) benchmark::DoNotOptimize(s.find(name));
}
BENCHMARK(BM_FindByName);

// Asked many times a frame (updates, drawing, routing) of objects a few levels deep in the UI.
void BM_ActiveInHierarchy(benchmark::State& state) {
    engine::Engine e;
    engine::Scene& s = e.make_test_scene();
    engine::GameObject* o = s.create("root");
    for (int depth = 0; depth < 8; ++depth) o = s.create("level." + std::to_string(depth), o);
    for (auto _ : state) benchmark::DoNotOptimize(o->active_in_hierarchy());
}
BENCHMARK(BM_ActiveInHierarchy);

}  // namespace
