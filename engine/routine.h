// Timed routines: C++20 coroutines started on a component and resumed by the frame loop.
//
//   Routine fly() { while (t < 1) { ...; co_await next_frame(); } }
//   start_routine(fly());
//
// Starting runs the body at once, up to its first wait. `co_await wait_seconds(s)` resumes in the
// first frame at least s seconds of game time later (0 means next frame); `co_await next_frame()`
// resumes next frame; `co_await other_routine()` runs another routine to its end inside this one.
// A routine ends when stopped by its handle, or when its component's object stops being active in
// the hierarchy or is destroyed; it is never resumed after that.
// Write routines as member functions (or capture-less lambdas taking parameters by value): a lambda
// with captures dies before the coroutine that refers to it.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include "engine/recycled.h"

namespace engine {

class Scene;
struct RoutineState;

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;  // parent routine awaiting this one

        // Frames come from the recycled pools: starting a routine in steady play allocates nothing.
        static void* operator new(std::size_t bytes) { return recycled_alloc(bytes); }
        static void operator delete(void* p) noexcept { recycled_free(p); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Awaiting a routine runs it inside the caller until it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(h_, {}); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// What a started routine is known by; stopping a finished routine does nothing.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(double s) { return WaitSeconds{s}; }
inline NextFrame next_frame() { return NextFrame{}; }

}  // namespace engine
