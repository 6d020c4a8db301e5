// A steady frame allocates nothing: over a few hundred frames of play after warm-up, idle or
// tapping (repetitions, sets, toasts and the rising "+N", button presses through the press path,
// the HUD refreshing), no frame but those that save or throw a set's rings makes a heap allocation.
// This binary takes the C library's allocation entry points for itself (malloc, calloc, realloc,
// reallocarray, memalign, aligned_alloc, posix_memalign; operator new comes through malloc) and
// counts them on every thread, with TZ unset as a player has it. IRONTAP_ALLOC_TRACE=1 prints where
// each counted one comes from. Not built under the sanitizers, whose allocator this would fight.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include "core/game_manager.h"
#include "driver/game_app.h"
#include "engine/datetime.h"
#include "engine/engine.h"
#include "engine/log.h"

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t align, std::size_t n);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> counted{0};
const bool trace = std::getenv("IRONTAP_ALLOC_TRACE") != nullptr;
thread_local bool tracing = false;  // backtrace() allocates the first time it runs

void note() {
    if (!counting.load(std::memory_order_relaxed) || tracing) return;
    counted.fetch_add(1, std::memory_order_relaxed);
    if (trace) {
        tracing = true;
        void* frames[24];
        const int n = ::backtrace(frames, 24);
        ::backtrace_symbols_fd(frames, n, 2);
        (void)!::write(2, "--\n", 3);
        tracing = false;
    }
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    note();
    return __libc_realloc(p, n);
}
void* reallocarray(void* p, std::size_t n, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    note();
    return __libc_realloc(p, bytes);
}
void* memalign(std::size_t align, std::size_t n) {
    note();
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    note();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    note();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

// Heap allocations of every thread while `fn` runs.
template <typename Fn>
long allocations(Fn&& fn) {
    counted = 0;
    counting = true;
    fn();
    counting = false;
    return counted;
}

// Called through a volatile pointer, so that the compiler cannot pair and drop the calls.
template <typename F>
F* opaque(F* f) {
    F* volatile p = f;
    return p;
}

// One known allocation of each kind, each expected to count once.
struct Kind {
    const char* name;
    void (*run)();
};
const Kind KINDS[] = {
    {"malloc", [] { std::free(opaque(&::malloc)(24)); }},
    {"calloc", [] { std::free(opaque(&::calloc)(3, 8)); }},
    {"realloc", [] { std::free(opaque(&::realloc)(nullptr, 40)); }},
    {"reallocarray", [] { std::free(opaque(&::reallocarray)(nullptr, 5, 8)); }},
    {"memalign", [] { std::free(opaque(&::memalign)(64, 100)); }},
    {"aligned_alloc", [] { std::free(opaque(&::aligned_alloc)(64, 128)); }},
    {"posix_memalign",
     [] {
         void* p = nullptr;
         if (opaque(&::posix_memalign)(&p, 64, 100) == 0) std::free(p);
     }},
    {"operator new", [] { delete opaque(+[] { return new long(7); })(); }},
    {"operator new[]", [] { delete[] opaque(+[] { return new char[100]; })(); }},
    {"aligned operator new", [] {
         struct alignas(64) Wide {
             char bytes[64];
         };
         delete opaque(+[] { return new Wide; })();
     }},
};

TEST(FrameAllocations, EveryEntryPointIsCountedOnEveryThread) {
    for (const Kind& k : KINDS) {
        EXPECT_EQ(allocations(k.run), 1) << k.name << " on the main thread";
        long on_thread = -1;
        std::thread t([&] { on_thread = allocations(k.run); });
        t.join();
        EXPECT_EQ(on_thread, 1) << k.name << " on another thread";
    }
}

// Routines started and ended in steady play (a toast's, a rising "+N"'s) take their frames and
// their bookkeeping from pools: once warm, a frame that starts some allocates nothing.
TEST(FrameAllocations, RoutinesStartWithoutAllocating) {
    struct Starter : engine::Component {
        int waits = 0;
        engine::Routine rise(int frames) {
            for (int i = 0; i < frames; ++i) co_await engine::next_frame();
            ++waits;
        }
        engine::Routine toast() {
            co_await rise(3);  // one routine awaiting another: two frames
            co_await engine::wait_seconds(0.1);
        }
        void on_update() override {
            start_routine(rise(2));
            start_routine(toast());
        }
    };
    engine::Engine e;
    engine::Scene& scene = e.make_test_scene();
    auto* s = scene.create("starter")->add_component<Starter>();
    for (int i = 0; i < 60; ++i) e.frame(1.0 / 30);
    const auto started = scene.routines_started();
    EXPECT_EQ(allocations([&] {
                  for (int i = 0; i < 60; ++i) e.frame(1.0 / 30);
              }),
              0);
    EXPECT_EQ(scene.routines_started() - started, 120u);
    EXPECT_GT(s->waits, 100);
}

// Plays as a player does: a tap through the press path every `period` frames (none: idle), now
// and then a button pressed, the HUD refreshing.
struct Play {
    driver::Options options;
    std::unique_ptr<driver::GameApp> game;
    long frame = 0;
    int period = 6;
    bool recorded = false;
    // `record`: the session recorded into a file beside the data directory, its input given as
    // the game's actions (as a window gives it), the recording flushed each second.
    explicit Play(int tap_period, bool record = false) : period(tap_period), recorded(record) {
        options.headless = true;
        options.consented = true;
        options.clock = "2026-06-01T12:00:00";
        options.data_dir = (std::filesystem::temp_directory_path() /
                            ("irontap-alloc-" + std::to_string(::getpid()) + "-" + std::to_string(tap_period)))
                               .string();
        std::filesystem::remove_all(options.data_dir);
        if (record) options.record = options.data_dir + ".recording.jsonl";
        game = std::make_unique<driver::GameApp>(options, true);
        tap_action.kind = driver::ActionKind::tap;
        open_action.kind = close_action.kind = driver::ActionKind::click;
        open_action.target = "game.canvas/help.button";
        close_action.target = "game.canvas/help.menu/close.button";
    }
    driver::Action tap_action, open_action, close_action;
    ~Play() {
        game->quit();
        game.reset();
        std::filesystem::remove_all(options.data_dir);
        if (!options.record.empty()) std::filesystem::remove(options.record);
    }
    // When the game last wrote its save (every 30 s of play): a document is built then.
    std::filesystem::file_time_type saved_at() const {
        std::error_code ec;
        return std::filesystem::last_write_time(std::filesystem::path(options.data_dir) / "save.json", ec);
    }
    void step() {
        if (recorded) {
            if (period > 0 && frame % period == 0) game->apply(tap_action);
            if (frame % 97 == 40) game->apply(open_action);
            if (frame % 97 == 50) game->apply(close_action);
            game->frame(1.0 / 30);
            ++frame;
            return;
        }
        if (period > 0 && frame % period == 0) game->tap(1);
        // A button opens the help and the panel's own closes it again.
        static const std::string open = "game.canvas/help.button", close = "game.canvas/help.menu/close.button";
        if (frame % 97 == 40) game->click(open);
        if (frame % 97 == 50) game->click(close);
        game->frame(1.0 / 30);
        ++frame;
    }
};

// What a frame did that may allocate, said by name.
struct Exclusions {
    long saves = 0, throws = 0;
};

struct Tally {
    long frames = 0, steady = 0;
    long allocations = 0, in_steady = 0;
    long routines = 0, presses = 0;  // in steady frames
    Exclusions left_out;
    std::vector<long> noisy;  // steady frames that allocated
};

// The rings thrown so far: each repetition of a set throws one into "ring.pool".
int ring_count(const engine::Scene& scene) {
    const engine::GameObject* pool = scene.find("ring.pool");
    return pool ? pool->child_count() : 0;
}

Tally count(Play& play, int frames) {
    Tally t;
    for (int i = 0; i < frames; ++i) {
        const engine::Scene& scene = *play.game->engine().scene();
        const int rings = ring_count(scene);
        const auto saves = play.saved_at();
        const auto routines = scene.routines_started();
        if (trace) std::fprintf(stderr, "== frame %ld\n", play.frame + 1);
        const long n = allocations([&] { play.step(); });
        const engine::Scene& after = *play.game->engine().scene();
        ++t.frames;
        t.allocations += n;
        const bool threw = &after != &scene || ring_count(after) > rings;
        const bool saved = play.saved_at() != saves;
        if (saved || threw) {
            t.left_out.saves += saved;
            t.left_out.throws += threw && !saved;
            continue;
        }
        ++t.steady;
        t.in_steady += n;
        t.routines += long(after.routines_started() - routines);
        if (n) t.noisy.push_back(play.frame);

    }
    return t;
}

// Frames a tapping run's warm-up may take to meet a boost (one draw in ten wins, every 3 s).
constexpr long MAX_WARM_UP = 30 * 600;

TEST(FrameAllocations, SteadyPlayAllocatesNothing) {
    engine::set_log_to_stderr_level(spdlog::level::off);
    // As a player has it: the C library then reads the zone file at each tzset(), and allocates.
    ::unsetenv("TZ");
    engine::time_zone_changed();
    // Tapping at 5 a second: reps, sets, cash, toasts and the HUD's texts change; 2 a second: the
    // lift sinks back between taps; idle.
    struct Run {
        int period;
        bool record;
    };
    for (auto [period, record] : {Run{6, false}, Run{15, false}, Run{0, false}, Run{6, true}, Run{0, true}}) {
        Play play(period, record);
        // Warm-up: the scene loaded, every list grown once. A tapping run plays on until it has paid
        // two sets at its pace (a set's rings in the air and in flight at once: Bullet's contact
        // arrays, the routine pool), a boost has come and gone (a faster lift) and, if its pace
        // runs out of stamina within a minute, it has been exhausted (the HUD's longest line) and
        // recovered: what the window may meet, it has met once.
        int sets = 0, reps = 0;
        bool boosting = false, boosted = false, exhausted = false, recovered = false;
        auto warming = [&] {
            if (play.frame < 600) return true;
            if (period == 0 || play.frame >= MAX_WARM_UP) return false;
            return sets < 2 || !boosted || (!exhausted && play.frame < 60 * 30) || (exhausted && !recovered);
        };
        while (warming()) {
            const auto* gm = core::game_manager::instance();
            play.period = gm && gm->stamina_critical ? 0 : period;  // exhausted, it rests as the HUD asks
            play.step();
            gm = core::game_manager::instance();
            if (!gm) continue;
            if (gm->reps_count < reps) ++sets;
            reps = gm->reps_count;
            if (gm->boost_mode) boosting = true;
            else if (boosting) boosted = true;
            if (gm->stamina_critical) exhausted = true;
            else if (exhausted) recovered = true;
        }
        if (period > 0) {
            ASSERT_TRUE(sets >= 2 && boosted) << "the warm-up met no boost, or paid too few sets";
        }
        play.period = period;
        const long warmed = play.frame;
        const Tally t = count(play, 400);
        std::printf(
            "%stap every %d frames, after %ld of warm-up: %ld allocations in %ld frames (%.2f a frame); left out: %ld frames that saved, "
            "%ld that threw rings; %ld steady frames (%ld routines started in them), %ld allocations in them\n",
            record ? "recorded, " : "", period, warmed, t.allocations, t.frames, double(t.allocations) / double(t.frames), t.left_out.saves,
            t.left_out.throws, t.steady, t.routines, t.in_steady);
        EXPECT_GE(t.steady, 300) << "too few steady frames to judge";
        EXPECT_EQ(t.in_steady, 0) << "steady frames that allocated: " << ::testing::PrintToString(t.noisy)
                                  << " (IRONTAP_ALLOC_TRACE=1 shows where)";
    }
}

}  // namespace
