// The engine's own costs: one frame of a scene the size of the game's, find-by-name, and the
// mixer filling one device buffer.
#include <benchmark/benchmark.h>
#include <vector>
#include "engine/audio.h"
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

// One 1024-sample device buffer (23 ms) with every voice busy and both loops on: the audio
// thread's whole work per callback.
void BM_AudioMixFullBuffer(benchmark::State& state) {
    engine::Audio a;
    a.set_device_open(true);
    a.set_loop(engine::Loop::rage, true);
    a.set_loop(engine::Loop::gold_rush, true);
    std::vector<float> out(1024);
    for (auto _ : state) {
        for (int k = 0; k < engine::Audio::MAX_VOICES; ++k) a.play(engine::Sound(k % int(engine::Sound::COUNT)));
        a.mix(out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AudioMixFullBuffer);

}  // namespace
