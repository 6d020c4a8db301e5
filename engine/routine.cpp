/*
 * Passes control between coroutines and records when a waiting one may go on. Awaiting or
 * finishing returns the next handle to resume, and RoutineState::current follows it, so
 * Scene::resume() re-enters the innermost coroutine directly. The timed waits only store wake
 * values for Scene::run_routines() to test.
 */
#include "engine/routine.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.state) p.state->current = p.continuation;
        return p.continuation;
    }
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    child.continuation = parent;
    child.state = parent.promise().state;
    if (child.state) child.state->current = h_;
    return h_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* st = h.promise().state;
    if (!st) return;
    const Time& t = st->scene->engine().time();
    // Both limits must be met: waiting 0.5 s at frame 7, clock 10.0 stores frame 8 and time 10.5.
    st->wake_frame = t.frame + 1;
    st->wake_time = t.clock + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* st = h.promise().state;
    if (!st) return;
    const Time& t = st->scene->engine().time();
    st->wake_frame = t.frame + 1;
    st->wake_time = t.clock;
}

}  // namespace engine
