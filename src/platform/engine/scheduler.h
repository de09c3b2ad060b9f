#pragma once
// Scheduler: routines and invokes, resumed in the scheduler phase of a frame, in scaled time.
// Timed entries live in a priority queue ordered by (due time, arrival), so a frame in which
// nothing is due costs O(1) whatever the number of pending waits. Entries of routines or
// invokes that ended meanwhile are recognised by their generation and dropped when they
// surface.

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/routine.h"

namespace pitlane {

class Component;
class Log;

class Scheduler {
 public:
  explicit Scheduler(Log& log) : log_(&log) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Scaled seconds since start: this frame's time once begin_frame() ran.
  [[nodiscard]] double now() const { return now_; }

  RoutineId start(Component& owner, Routine routine);
  void stop(RoutineId id);
  void stop_all(Component& owner);
  [[nodiscard]] bool is_running(RoutineId id) const;

  void invoke(Component& owner, std::string name, std::function<void()> fn, double delay, double period);
  void cancel_invoke(Component& owner, std::string_view name);  // empty name: all of them
  [[nodiscard]] bool is_invoking(const Component& owner, std::string_view name) const;
  void cancel_all_invokes(Component& owner);

  // Starts a frame: scaled time moves on by `scaled_dt` at once, so every callback of the
  // frame (start, fixed and late update, triggers, update) measures its waits from this
  // frame's time. Everything scheduled from here on was scheduled in this frame and waits for
  // a later one: a wait of 0 s or a next-frame wait made in an update resumes in the next
  // frame's scheduler phase, not in this one's.
  void begin_frame(double scaled_dt);

  // Runs everything that is due by now() and was scheduled before this frame began: next-frame
  // waits, then predicate waits, then timed waits and invokes in (due, arrival) order.
  // Predicate waits are checked in the frame they were made in too.
  void run_due();

  // The scaled time the earliest timed wait or invoke comes due at; infinity when there is none.
  // One cancelled since may still count: a host that wakes for it only steps a frame more.
  [[nodiscard]] double next_due() const {
    return queue_.empty() ? std::numeric_limits<double>::infinity() : queue_.top().due;
  }

  [[nodiscard]] std::size_t pending_timed() const { return queue_.size(); }
  [[nodiscard]] std::size_t live_routines() const { return live_routines_; }

 private:
  friend void detail::schedule_seconds(Scheduler&, RoutineId, float);
  friend void detail::schedule_next_frame(Scheduler&, RoutineId);
  friend void detail::schedule_until(Scheduler&, RoutineId, std::function<bool()>);

  struct RoutineSlot {
    Routine::Handle handle{};
    Component* owner = nullptr;
    std::uint32_t generation = 1;
    bool running = false;
    bool kill_after_step = false;
  };
  struct InvokeSlot {
    Component* owner = nullptr;
    std::string name;
    std::function<void()> fn;
    double period = -1;  // < 0: once
    std::uint32_t generation = 1;
    bool live = false;
  };
  enum class Kind : std::uint8_t { Routine, Invoke };
  struct Timed {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
    std::uint32_t generation;
    Kind kind;
    bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct Waiting {
    RoutineId id;
    std::function<bool()> predicate;  // empty for next-frame waits
  };

  void step(RoutineId id);  // resumes one routine for one step
  // One error line for a routine or invoke of `owner` (null once destroyed) that threw.
  void log_fault(const Component* owner, std::string_view callback, const std::exception_ptr& error,
                 std::string_view what_ends);
  void finish(std::uint32_t slot);
  void release_invoke(std::uint32_t slot);
  [[nodiscard]] bool routine_live(RoutineId id) const;

  Log* log_;
  double now_ = 0;
  std::uint64_t seq_ = 0;
  std::vector<RoutineSlot> routines_;
  std::vector<std::uint32_t> free_routines_;
  std::vector<InvokeSlot> invokes_;
  std::vector<std::uint32_t> free_invokes_;
  std::priority_queue<Timed, std::vector<Timed>, std::greater<>> queue_;
  std::vector<Timed> deferred_;
  std::uint64_t frame_cutoff_ = 0;       // seq_ when the current frame began
  std::vector<Waiting> next_frame_;      // made in this frame
  std::vector<Waiting> next_frame_due_;  // made before this frame: resumed in this one
  std::vector<Waiting> until_;
  // Spare buffers swapped with the lists above, so a frame with waits allocates nothing.
  std::vector<Waiting> scratch_;
  std::vector<Waiting> until_kept_;
  std::size_t live_routines_ = 0;
};

}  // namespace pitlane
