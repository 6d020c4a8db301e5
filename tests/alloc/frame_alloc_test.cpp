// A steady frame allocates nothing: over a few hundred frames of play after warm-up (taps through
// the press path, the HUD refreshing), frames without a spawn, a routine start (a toast is one) or
// the 30-second save make no heap allocation. This binary replaces the global operator new to count them on the main thread;
// IRONTAP_ALLOC_TRACE=1 prints where each counted one comes from.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>
#include "driver/game_app.h"
#include "engine/log.h"

namespace {
thread_local bool counting = false;
thread_local long counted = 0;
bool trace = std::getenv("IRONTAP_ALLOC_TRACE") != nullptr;

void note() {
    if (!counting) return;
    ++counted;
    if (trace) {
        counting = false;
        void* frames[24];
        const int n = ::backtrace(frames, 24);
        ::backtrace_symbols_fd(frames, n, 2);
        ::write(2, "--\n", 3);
        counting = true;
    }
}
}  // namespace

namespace {
void* counted_alloc(std::size_t n, std::size_t align = 0) {
    note();
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
void* or_throw(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// Every form, so that no allocation meets a release of another allocator (the sanitizers check).
void* operator new(std::size_t n) { return or_throw(counted_alloc(n)); }
void* operator new[](std::size_t n) { return or_throw(counted_alloc(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new(std::size_t n, std::align_val_t a) { return or_throw(counted_alloc(n, std::size_t(a))); }
void* operator new[](std::size_t n, std::align_val_t a) { return or_throw(counted_alloc(n, std::size_t(a))); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_alloc(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_alloc(n, std::size_t(a));
}
// GCC cannot see that these pair with the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Heap allocations of the main thread while `fn` runs.
template <typename Fn>
long allocations(Fn&& fn) {
    counted = 0;
    counting = true;
    fn();
    counting = false;
    return counted;
}

// Plays as a player does: a tap through the press path every `period` frames, the HUD refreshing.
struct Play {
    driver::Options options;
    std::unique_ptr<driver::GameApp> game;
    long frame = 0;
    int period = 6;
    explicit Play(int tap_period) : period(tap_period) {
        options.headless = true;
        options.consented = true;
        options.clock = "2026-06-01T12:00:00";
        options.data_dir =
            (std::filesystem::temp_directory_path() / ("irontap-alloc-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(options.data_dir);
        game = std::make_unique<driver::GameApp>(options, true);
    }
    ~Play() {
        game->quit();
        game.reset();
        std::filesystem::remove_all(options.data_dir);
    }
    // When the game last wrote its save (every 30 s of play): a document is built then.
    std::filesystem::file_time_type saved_at() const {
        std::error_code ec;
        return std::filesystem::last_write_time(std::filesystem::path(options.data_dir) / "save.json", ec);
    }
    void step() {
        if (frame % period == 0) game->tap(1);
        game->frame(1.0 / 30);
        ++frame;
    }
};

struct Tally {
    long frames = 0, quiet = 0;  // quiet: no object made, no routine started, no save written
    long allocations = 0, in_quiet = 0;
    std::vector<long> noisy_quiet;  // quiet frames that allocated
};

Tally count(Play& play, int frames) {
    Tally t;
    for (int i = 0; i < frames; ++i) {
        const engine::Scene& scene = *play.game->engine().scene();
        const auto made = scene.objects_created(), started = scene.routines_started();
        const auto saved = play.saved_at();
        if (trace) std::fprintf(stderr, "== frame %ld\n", play.frame + 1);
        const long n = allocations([&] { play.step(); });
        const engine::Scene& after = *play.game->engine().scene();
        const bool quiet = &after == &scene && after.objects_created() == made && after.routines_started() == started &&
                           play.saved_at() == saved;
        ++t.frames;
        t.allocations += n;
        if (!quiet) continue;
        ++t.quiet;
        t.in_quiet += n;
        if (n) t.noisy_quiet.push_back(play.frame);
    }
    return t;
}

TEST(FrameAllocations, SteadyPlayAllocatesNothing) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    // Tapping at 5 a second: reps, sets, cash and the HUD's texts change; 2 a second: the lift
    // sinks back between taps.
    for (int period : {6, 15}) {
        Play play(period);
        for (int i = 0; i < 600; ++i) play.step();  // warm-up: the scene loaded, every list grown once
        const Tally t = count(play, 400);
        std::printf(
            "tap every %d frames: %ld allocations in %ld frames (%.2f a frame); %ld frames without a spawn, "
            "a routine start or a save, %ld allocations in them\n",
            period, t.allocations, t.frames, double(t.allocations) / double(t.frames), t.quiet, t.in_quiet);
        EXPECT_GT(t.quiet, 300) << "too few steady frames to judge";
        EXPECT_EQ(t.in_quiet, 0) << "steady frames that allocated: " << ::testing::PrintToString(t.noisy_quiet)
                                 << " (IRONTAP_ALLOC_TRACE=1 shows where)";
    }
}

}  // namespace
