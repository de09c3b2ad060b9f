#pragma once
// Routines: C++20 coroutines that a component starts with start_routine and that wait in
// scaled game time. A routine function returns Routine and awaits the helpers below:
//
//   Routine Fader::fade() {
//     co_await wait_seconds(0.5f);   // 0.5 s of scaled time; holds while time_scale is 0
//     co_await next_frame();         // resumes in the next frame's scheduler phase
//     co_await wait_until([&] { return done; });
//   }
//
// A Routine object is move-only and can be started once; a started routine cannot be reset.

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include "platform/engine/coroutine.h"

namespace pitlane {

class Scheduler;

struct RoutineId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineId&) const = default;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {  // NOLINT(readability-identifier-naming): the name C++ coroutines look for
    Scheduler* scheduler = nullptr;
    RoutineId id{};
    std::exception_ptr error;

    Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to the scheduler.
  Handle release() { return std::exchange(handle_, {}); }
  [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_{};
};

namespace detail {
void schedule_seconds(Scheduler& s, RoutineId id, float seconds);
void schedule_next_frame(Scheduler& s, RoutineId id);
void schedule_until(Scheduler& s, RoutineId id, std::function<bool()> predicate);
}  // namespace detail

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    detail::schedule_seconds(*h.promise().scheduler, h.promise().id, seconds);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::schedule_next_frame(*h.promise().scheduler, h.promise().id); }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) {
    detail::schedule_until(*h.promise().scheduler, h.promise().id, std::move(predicate));
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of scaled game time: resumes on the first frame whose scaled time is at or
// after the moment of the call plus `seconds`. Never resumes in the frame it was called in.
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
inline NextFrame next_frame() { return {}; }
// Resumes in the scheduler phase of the first frame in which `predicate` holds (at once if it
// already holds). Checked once a frame.
inline WaitUntil wait_until(std::function<bool()> predicate) { return {std::move(predicate)}; }

}  // namespace pitlane
