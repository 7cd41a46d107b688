#pragma once
// Timed sequences: C++20 coroutines that wait on game-speed seconds or on the next frame.
//
//     rp::Sequence MainMenu::Wait() {
//         co_await rp::WaitForSeconds{2.0f};
//         VehicleSelction->SetActive(true);
//     }
//     ... StartCoroutine(Wait());
//
// The rules: the first step runs inside StartCoroutine; a wait of N seconds resumes on the
// first frame on which N seconds of game-speed time have passed; a wait for the next frame
// resumes on the next frame; resumed sequences run after every component's every-frame step;
// a sequence ends after its last step or when its owner's object is deactivated or destroyed
// (a step that deactivates its own owner still runs to its end; no later step runs).
#include <coroutine>
#include <exception>

namespace rp {

class Sequence {
public:
    enum class Wait { None, Seconds, Frame };
    struct promise_type {
        Wait wait = Wait::None;
        double seconds = 0.0;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // The scheduler runs the first step itself, once the owner is known.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_{};
};

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = Sequence::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = Sequence::Wait::Frame; }
    void await_resume() const noexcept {}
};

}  // namespace rp
