// The completion of asynchronous work of an outside client (remote configuration for now): a shared
// state with a completed flag and a success flag. Work may complete on any thread; continuations
// run on the engine's main loop only, through continue_with_on_main_thread.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
class Engine;
}  // namespace engine

namespace services {

class Task {
public:
    // A task that has not completed yet.
    static Task pending();
    // A task that has already completed.
    static Task done(bool success);

    bool is_completed() const;
    // Completed and successful.
    bool succeeded() const;

    // Completes the task once (later calls are ignored); callable from any thread. The callbacks
    // registered with when_done run on the calling thread, after the state is set.
    void complete(bool success) const;
    // Runs `fn` once the task has completed: at once (on this thread) if it already has.
    void when_done(std::function<void()> fn) const;

private:
    struct State {
        std::mutex m;
        bool completed = false;
        bool success = false;
        std::vector<std::function<void()>> waiting;
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

// Runs `fn(task)` on the main loop of `engine` (the current engine when null) after `task`
// completes, whatever its outcome. The returned task completes once `fn` has run.
Task continue_with_on_main_thread(const Task& task, std::function<void(const Task&)> fn,
                                  engine::Engine* engine = nullptr);

}  // namespace services
