/*
 * Keeps a task's outcome in a mutex-guarded state that its copies share. Callbacks wait there
 * until complete() takes them out and runs them with the lock released, so they may use the task
 * again. The main-thread variant registers a callback that posts the continuation to the engine,
 * then completes the next task.
 */
#include "services/task.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace services {

Task Task::pending() { return Task(); }

Task Task::done(bool success) {
    Task t;
    t.complete(success);
    return t;
}

bool Task::is_completed() const {
    std::lock_guard lock(s_->m);
    return s_->completed;
}

bool Task::succeeded() const {
    std::lock_guard lock(s_->m);
    return s_->completed && s_->success;
}

void Task::complete(bool success) const {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(s_->m);
        if (s_->completed) return;
        s_->completed = true;
        s_->success = success;
        // Taken under the lock: a racing when_done either lands in this batch or sees completed
        // and runs its callback itself.
        run.swap(s_->waiting);
    }
    for (auto& fn : run) fn();
}

void Task::when_done(std::function<void()> fn) const {
    {
        std::lock_guard lock(s_->m);
        if (!s_->completed) {
            s_->waiting.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

Task continue_with_on_main_thread(const Task& task, std::function<void(const Task&)> fn, engine::Engine* engine) {
    if (!engine) engine = engine::Engine::current();
    Task next = Task::pending();
    if (!engine) {
        engine::log_error("TASK: no engine to continue on; the continuation is dropped");
        next.complete(false);
        return next;
    }
    task.when_done([engine, task, fn = std::move(fn), next] {
        engine->post([task, fn, next] {
            fn(task);
            next.complete(true);
        });
    });
    return next;
}

}  // namespace services
