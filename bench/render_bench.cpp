// The renderer on this machine's GL (llvmpipe in CI): one drawn frame of the game scene at two
// sizes, the start to the first drawn frame, and the frame rate held while tapping.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include "front/window.h"

namespace {

std::string temp_dir(const char* name) {
    auto d = std::filesystem::temp_directory_path() / ("irontap-bench-" + std::to_string(::getpid()) + name);
    std::filesystem::remove_all(d);
    return d.string();
}

driver::Options options(const char* name) {
    driver::Options o;
    o.data_dir = temp_dir(name);
    o.consented = true;
    return o;
}

void BM_DrawGameFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    int w = int(state.range(0)), h = int(state.range(1));
    front::GameWindow win(options("draw"));
    if (auto err = win.open(false, w, h); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (int i = 0; i < 60; ++i) {
        if (i % 4 == 0) win.game().tap(1);
        win.step(1.0 / 30);
    }
    long frame = 0;
    for (auto _ : state) {
        if (frame++ % 4 == 0) win.game().tap(1);  // the character lifting, rings flying
        win.step(1.0 / 30);
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_DrawGameFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToFirstDrawnFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (auto _ : state) {
        front::GameWindow win(options("start"));
        if (auto err = win.open(false); !err.empty()) {
            state.SkipWithError(err.c_str());
            return;
        }
        win.step(1.0 / 30);
    }
}
BENCHMARK(BM_StartToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Paced like the window loop, with a tap every third frame: the share of frames that kept 30 fps.
void BM_SteadyFramesWhileTapping(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    front::GameWindow win(options("steady"));
    if (auto err = win.open(false); !err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    long late = 0, frames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (frames % 3 == 0) win.game().tap(1);
        win.step(1.0 / 30);
        auto work = Clock::now() - start;
        if (work > std::chrono::microseconds(33333)) ++late;
        std::this_thread::sleep_until(start + std::chrono::microseconds(33333));
        ++frames;
    }
    state.counters["late_frames"] = double(late);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SteadyFramesWhileTapping)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
