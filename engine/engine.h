// The engine: the frame loop, time, the wall clock, the scene by build index, the key-value
// store, the sound events, the clipboard, the main-loop task queue, and the application's pause and quit notices.
#pragma once
#include <condition_variable>
#include <vector>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include "engine/audio.h"
#include "engine/clipboard.h"
#include "engine/datetime.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

class Engine {
public:
    using SceneBuilder = std::function<void(Scene&)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- configuration ---
    void register_scene(int build_index, SceneBuilder builder);
    void set_data_dir(std::filesystem::path dir);
    const std::filesystem::path& data_dir() const { return data_dir_; }
    void set_seed(std::uint64_t seed) { seed_ = seed; }
    std::uint64_t seed() const { return seed_; }

    // Called after a scene's components are created and before any of their start hooks
    // (the saved game is restored here).
    std::vector<std::function<void(Scene&)>> on_scene_created;

    // --- scenes ---
    // Loads at once (used at start-up); afterwards use request_load_scene.
    void load_scene_now(int build_index);
    // Asks for a load at the end of the current frame.
    void request_load_scene(int build_index) { pending_load_ = build_index; }
    Scene* scene() const { return scene_.get(); }
    // A scene not registered under a build index, for tests.
    Scene& make_test_scene();

    // --- the frame ---
    // Advances one frame of `raw_dt` seconds (clamped to Time::MAX_DELTA).
    void frame(double raw_dt);
    const Time& time() const { return time_; }
    Time& time() { return time_; }
    Clock& clock() { return clock_; }

    Prefs& prefs() { return prefs_; }
    // The game raises its sound events here; a front-end with a device mixes them.
    Audio& audio() { return audio_; }
    Clipboard& clipboard() { return clipboard_; }

    // --- the main-loop task queue: the only way another thread hands work to the game ---
    void post(std::function<void()> task);
    void run_posted_tasks();
    // Background work that a headless run waits for before its next frame (remote config).
    void begin_background_work();
    void end_background_work();
    void wait_background_idle();

    // --- application notices ---
    void send_pause(bool paused);
    void quit();
    bool quitting() const { return quitting_; }

    // The engine the calling code on this thread runs under: set by the newest Engine of the
    // thread, and for the span of a call by a Scope. Several games live in one process, each
    // entered through a Scope (as Dear ImGui's current context); nothing else is kept per process.
    static Engine* current() { return current_; }
    // Sets the current engine outright (an owner about to destroy its engine, then restoring
    // whichever was current before: a Scope would restore the dead one).
    static void make_current(Engine* e) { current_ = e; }
    class Scope {
    public:
        explicit Scope(Engine& e) : previous_(current_) { current_ = &e; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Engine* previous_;
    };
    // What this engine has reported once (warn_once, error_once).
    LogOnce& log_once() { return log_once_; }
    // The warnings and errors logged under this engine (the dump's "log"); handed on to the
    // thread's capture when the engine goes, so what a finished game said can still be read.
    LogCapture& log_capture() { return log_capture_; }
    // Ids of this game's live objects and components (checked refs resolve through them).
    Registry& registry() { return registry_; }

    // The game's services: one object owned by whoever runs the game (the driver's GameApp),
    // held here for the game's code to reach; the engine never looks inside.
    void set_game_context(void* context) { game_context_ = context; }
    void* game_context() const { return game_context_; }

    // The slot of each component singleton kind (engine::Singleton): a game's own managers.
    void*& singleton_slot(std::size_t kind) {
        if (kind >= singletons_.size()) singletons_.resize(kind + 1, nullptr);
        return singletons_[kind];
    }
    void* singleton(std::size_t kind) const { return kind < singletons_.size() ? singletons_[kind] : nullptr; }

private:
    static inline thread_local Engine* current_ = nullptr;
    void swap_scene(int build_index);

    std::map<int, SceneBuilder> builders_;
    std::unique_ptr<Scene> scene_;
    std::filesystem::path data_dir_;
    std::uint64_t seed_ = 1;
    int pending_load_ = -1;
    Time time_;
    Clock clock_;
    Prefs prefs_;
    Audio audio_;
    Clipboard clipboard_;
    std::mutex tasks_mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<std::function<void()>> spare_tasks_;  // the last batch's storage, emptied
    std::mutex bg_mutex_;
    std::condition_variable bg_cv_;
    int bg_count_ = 0;
    bool quitting_ = false;
    LogOnce log_once_;
    LogCapture log_capture_;
    Registry registry_;
    void* game_context_ = nullptr;
    std::vector<void*> singletons_;
};

}  // namespace engine
