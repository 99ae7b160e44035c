#pragma once
// Timed routines as C++20 coroutines.
//
//   eng::Routine Enemy::Patrol() {
//       while (true) {
//           co_await eng::WaitSeconds(2.f);             // scaled game clock
//           co_await eng::WaitUntil([this] { return seen; });  // re-tested once per frame
//           co_await Reload();                            // another routine, resumes after it
//       }
//   }
//   StartRoutine(Patrol());   // runs at once up to the first wait
//
// Every wait lasts at least until the next frame: a wait issued in frame k is first tested in
// frame k+1 (WaitSeconds(0) resumes next frame; WaitUntil with a true condition too). Routine
// frames come from a size-class pool, so a routine restarted every frame does not allocate
// once warm. Routines belong to a component and never outlive it.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

class Component;

struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t gen = 0;
    explicit operator bool() const { return slot != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : uint8_t { None, Frame, Seconds, RealSeconds, Until, EndOfFrame, Physics, Child };

namespace detail {
void* RoutineAlloc(size_t n);
void RoutineFree(void* p, size_t n);
// Makes sure the pool holds at least `count` frames of every pooled size up to `maxBytes` (free
// or in use): a second reserve of the same size, as every load of a level makes, adds nothing.
void RoutineReserve(size_t count, size_t maxBytes);
// Frames the pool has taken from the heap over the process's life (they are kept for reuse).
size_t RoutinePooledFrames();
}  // namespace detail

class Routine {
public:
    struct promise_type {
        uint32_t slot = 0;  // scheduler slot, set when started
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        static void* operator new(size_t n) { return detail::RoutineAlloc(n); }
        static void operator delete(void* p, size_t n) { detail::RoutineFree(p, n); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    ~Routine() { reset(); }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

    // co_await another routine: it starts at once; the caller resumes when it finishes.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{release()}; }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_{};
};

// The scheduler side, used by the awaiters below (World owns the scheduler).
namespace detail {
using CondFn = bool (*)(void*);
void SuspendOn(uint32_t slot, WaitKind kind, double amount, CondFn cond, void* ctx);
bool AwaitRoutineHandle(uint32_t slot, RoutineHandle h);
}  // namespace detail

struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::Seconds, seconds, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::RealSeconds, seconds, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::Frame, 0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::EndOfFrame, 0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::Physics, 0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

// The condition lives in the coroutine frame while waiting; no allocation.
template <class F>
struct WaitUntil {
    F cond;
    explicit WaitUntil(F f) : cond(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::Until, 0,
                          [](void* c) { return bool((*static_cast<F*>(c))()); }, &cond);
    }
    void await_resume() const noexcept {}
};

template <class F>
struct WaitWhile {
    F cond;
    explicit WaitWhile(F f) : cond(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SuspendOn(h.promise().slot, WaitKind::Until, 0,
                          [](void* c) { return !bool((*static_cast<F*>(c))()); }, &cond);
    }
    void await_resume() const noexcept {}
};

// co_await a routine started earlier with StartRoutine; resumes when it ends or is stopped.
struct WaitRoutine {
    RoutineHandle target;
    bool await_ready() const noexcept { return !target; }
    bool await_suspend(Routine::Handle h) {
        return detail::AwaitRoutineHandle(h.promise().slot, target);
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
