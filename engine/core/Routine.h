#pragma once
// Timed routines: C++20 coroutines that wait on the frame loop.
//
//   engine::Routine Door::flash() {
//       co_await engine::WaitForSeconds{0.5f};      // scaled seconds
//       co_await engine::WaitForFixedUpdate{};      // after the next physics step
//   }
//   StartCoroutine(flash());
//
// A routine runs at once up to its first wait when started and belongs to its component's object:
// deactivating or destroying that object ends it (its frame is destroyed; nothing resumes it).
// g++ 12: keep co_await out of aggregate and braced initialisers; await into a local first.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace engine {

enum class WaitKind : uint8_t { None, ScaledSeconds, RealSeconds, NextFrame, FixedUpdate, EndOfFrame };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine frame over to the scheduler.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

namespace detail {
template <WaitKind K>
struct Await {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitRequest{K, seconds}; }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits a number of seconds of scaled time; stands still while the time scale is 0.
struct WaitForSeconds : detail::Await<WaitKind::ScaledSeconds> {
    explicit WaitForSeconds(float s) { seconds = s; }
};
// Waits a number of real seconds, whatever the time scale.
struct WaitForSecondsRealtime : detail::Await<WaitKind::RealSeconds> {
    explicit WaitForSecondsRealtime(float s) { seconds = s; }
};
// Resumes in the next frame, after the per-frame calls.
struct NextFrame : detail::Await<WaitKind::NextFrame> {};
// Resumes after the next physics step (its simulation and trigger contacts).
struct WaitForFixedUpdate : detail::Await<WaitKind::FixedUpdate> {};
// Resumes at the end of the current frame, after rendering.
struct WaitForEndOfFrame : detail::Await<WaitKind::EndOfFrame> {};

// Scheduler state of one started routine.
struct RoutineState {
    Routine::Handle handle;
    class Component* owner = nullptr;
    WaitKind kind = WaitKind::None;
    double until = 0.0;     // time (scaled or real) at which a seconds wait ends
    uint64_t queuedAt = 0;  // frame or step counter when the wait began
    bool running = false;
    bool finished = false;
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};

// What StartCoroutine returns: lets a caller ask whether the routine is still running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->finished;
    }

private:
    std::weak_ptr<RoutineState> state_;
};

}  // namespace engine
