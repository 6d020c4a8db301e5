/*
 * Drives the game frame by frame and swaps its scenes. A frame advances time, runs the scene's
 * phases in a fixed order, then the posted tasks, then the destroys, and last a requested scene
 * change, so the phases finish on the scene they began with. The task queue and the
 * background-work count each have their own mutex.
 */
#include "engine/engine.h"
#include <cassert>
#include "engine/log.h"

namespace engine {

Engine::Engine() { current_ = this; }

Engine::~Engine() {
    // Left to member destruction, the scene would outlive registry_, log_capture_ and the other
    // members declared after it.
    scene_.reset();
    if (current_ == this) current_ = nullptr;
    for (auto& e : log_capture_.copy()) thread_log_capture().add(std::move(e));
}

void Engine::register_scene(int build_index, SceneBuilder builder) { builders_[build_index] = std::move(builder); }

void Engine::set_data_dir(std::filesystem::path dir) {
    data_dir_ = std::move(dir);
    std::error_code ec;
    std::filesystem::create_directories(data_dir_, ec);
    if (ec) log_error("ENGINE: cannot create the data directory {}: {}", data_dir_.string(), ec.message());
    prefs_.open(data_dir_ / "prefs.json");
}

Scene& Engine::make_test_scene() {
    // The old scene is destroyed only once the new one is built, and its keep_on_load objects go
    // with it.
    scene_ = std::make_unique<Scene>(*this, -1, seed_);
    return *scene_;
}

void Engine::load_scene_now(int build_index) { swap_scene(build_index); }

void Engine::swap_scene(int build_index) {
    auto it = builders_.find(build_index);
    assert(it != builders_.end() && "load_scene: no scene is registered under that build index");
    if (it == builders_.end()) {
        log_error("ENGINE: no scene with build index {}", build_index);
        return;
    }
    // Objects marked to survive move over; everything else goes with the old scene.
    std::vector<std::pair<std::unique_ptr<GameObject>, std::vector<std::unique_ptr<GameObject>>>> kept;
    if (scene_) {
        for (auto* root : scene_->roots())
            if (root->keep_on_load && !root->destroyed()) {
                auto r = scene_->release(root);
                kept.emplace_back(std::move(r), scene_->take_released_children());
            }
        // From here until adopt, only `kept` owns the surviving objects.
        scene_.reset();
    }
    scene_ = std::make_unique<Scene>(*this, build_index, seed_);
    for (auto& [root, kids] : kept) scene_->adopt(std::move(root), std::move(kids));
    scene_->begin_build();
    it->second(*scene_);
    scene_->end_build();
    for (auto& hook : on_scene_created) hook(*scene_);
}

void Engine::frame(double raw_dt) {
    time_.begin_frame(raw_dt);
    // Set before the scene check, so the wall clock advances even with no scene.
    clock_.set_game_time(time_.clock);
    if (!scene_) return;
    Scene& s = *scene_;
    s.run_start_hooks();
    s.run_updates();
    s.run_timers();
    s.run_animation(time_.delta);
    s.run_physics(time_.delta);
    s.run_routines();
    run_posted_tasks();
    s.run_destroys();
    if (pending_load_ >= 0) {
        int idx = pending_load_;
        // Cleared before the swap, so a load requested by the builder or a hook is kept for the
        // next frame.
        pending_load_ = -1;
        swap_scene(idx);
    }
}

void Engine::post(std::function<void()> task) {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
}

void Engine::run_posted_tasks() {
    // The batch takes the spare list's storage and gives it back, so a frame allocates no list.
    std::vector<std::function<void()>> batch = std::move(spare_tasks_);
    {
        std::lock_guard lock(tasks_mutex_);
        // Tasks run after the lock is released, so a task may call post() without deadlock; what
        // it posts waits for the next batch.
        batch.swap(tasks_);
    }
    for (auto& t : batch) t();
    batch.clear();
    spare_tasks_ = std::move(batch);
}

void Engine::begin_background_work() {
    std::lock_guard lock(bg_mutex_);
    ++bg_count_;
}

void Engine::end_background_work() {
    {
        std::lock_guard lock(bg_mutex_);
        --bg_count_;
    }
    bg_cv_.notify_all();
}

void Engine::wait_background_idle() {
    std::unique_lock lock(bg_mutex_);
    // The count is tested under the lock, so work that ended before the wait began is not missed.
    bg_cv_.wait(lock, [&] { return bg_count_ <= 0; });
}

void Engine::send_pause(bool paused) {
    if (scene_) scene_->broadcast_pause(paused);
}

void Engine::quit() {
    if (quitting_) return;
    // Set before the broadcast, so a handler that calls quit() again returns at once.
    quitting_ = true;
    if (scene_) scene_->broadcast_quit();
}

bool first_time(std::string_view key) {
    Engine* e = Engine::current();
    // With no current engine there is nowhere to remember the key, and every call counts as the
    // first.
    return !e || e->log_once().first(key);
}

void warn_missing_once(std::string_view singleton_name) {
    warn_once(singleton_name, "ENGINE: {} is not in this scene; its presentation calls are skipped", singleton_name);
}

}  // namespace engine
