/*
 * Runs coroutines and timed callbacks for components, keeping both in reused slots whose
 * generation number tells a current reference from a stale one. A routine takes its first step
 * inside start(); the schedule functions then file its wait in the timed queue, the next-frame
 * list or the predicate list, and run_due() takes it from there and steps it again. Each frame
 * needs begin_frame() before run_due(), because it sets the time and the sequence cutoff that
 * decide what may run.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/engine/callback_fault.h"
#include "platform/engine/component.h"
#include "platform/engine/log.h"
#include "platform/engine/ref.h"

namespace pitlane {

namespace {
// A NaN due time would break the queue's ordering for every other entry; such a wait, like
// one of infinite length, never ends.
double due_after(double now, double seconds) {
  return std::isnan(seconds) ? std::numeric_limits<double>::infinity() : now + seconds;
}
}  // namespace

namespace detail {
void schedule_seconds(Scheduler& s, RoutineId id, float seconds) {
  // The rising sequence number breaks ties, so two waits due at the same time resume in the order
  // they were made.
  s.queue_.push({due_after(s.now_, seconds), s.seq_++, id.slot, id.generation, Scheduler::Kind::Routine});
}
void schedule_next_frame(Scheduler& s, RoutineId id) { s.next_frame_.push_back({id, {}}); }
void schedule_until(Scheduler& s, RoutineId id, std::function<bool()> predicate) {
  s.until_.push_back({id, std::move(predicate)});
}
}  // namespace detail

// Destroys the frames of routines that are still suspended; finish() empties the handle of an
// ended one, so no frame is destroyed twice.
Scheduler::~Scheduler() {
  for (auto& r : routines_) {
    if (r.handle) r.handle.destroy();
  }
}

// Runs the routine up to its first suspension before returning. One that ends within that step
// yields an empty id, so a caller never receives an id that is already dead.
RoutineId Scheduler::start(Component& owner, Routine routine) {
  assert(routine.valid() && "a routine can be started once");
  Routine::Handle handle = routine.release();
  if (!handle) return {};
  std::uint32_t slot;
  if (!free_routines_.empty()) {
    slot = free_routines_.back();
    free_routines_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(routines_.size());
    routines_.push_back({});
  }
  RoutineSlot& r = routines_[slot];
  r.handle = handle;
  r.owner = &owner;
  r.running = false;
  r.kill_after_step = false;
  // The generation is not reset with the other fields: finish() raised it when the slot was freed,
  // so ids from the slot's earlier use no longer match.
  const RoutineId id{slot, r.generation};
  handle.promise().scheduler = this;
  handle.promise().id = id;
  owner.routine_slots_.push_back(slot);
  ++live_routines_;
  step(id);
  return routine_live(id) ? id : RoutineId{};
}

// If slot 3 ends at generation 1, it moves on to generation 2, and an old id {3, 1} is rejected
// even after the slot is reused.
bool Scheduler::routine_live(RoutineId id) const {
  return id.slot < routines_.size() && routines_[id.slot].generation == id.generation && routines_[id.slot].handle;
}

// A routine stopped during its own step still has its frame, but already counts as not running.
bool Scheduler::is_running(RoutineId id) const { return routine_live(id) && !routines_[id.slot].kill_after_step; }

void Scheduler::step(RoutineId id) {
  if (!routine_live(id)) return;
  RoutineSlot* r = &routines_[id.slot];
  // Resuming a coroutine that is not suspended is undefined behaviour, so a nested call for a
  // routine in mid-step is ignored.
  if (r->kill_after_step || r->running) return;
  r->running = true;
  Routine::Handle h = r->handle;
  h.resume();
  r = &routines_[id.slot];  // the slot vector may have grown while the routine ran
  r->running = false;
  // Logged before finish(), which clears the owner and destroys the promise that held the error.
  if (h.promise().error) log_fault(r->owner, "routine", std::exchange(h.promise().error, nullptr), "routine");
  if (r->kill_after_step || h.done()) finish(id.slot);
}

// With no owner left, a routine's line reads "a routine of a destroyed component threw: ...; the
// routine is ended".
void Scheduler::log_fault(const Component* owner, std::string_view callback, const std::exception_ptr& error,
                          std::string_view what_ends) {
  // A routine's owner is cleared when its object goes away during the step.
  std::string line = owner != nullptr ? fault_line(*owner, callback, error)
                                      : "a " + std::string(callback) +
                                            " of a destroyed component threw: " + exception_message(error) + "; ";
  line += "the ";
  line += what_ends;
  line += " is ended";
  log_->error(line);
}

void Scheduler::finish(std::uint32_t slot) {
  RoutineSlot& r = routines_[slot];
  if (r.owner != nullptr) {
    auto& owned = r.owner->routine_slots_;
    owned.erase(std::remove(owned.begin(), owned.end(), slot), owned.end());
  }
  Routine::Handle h = r.handle;
  r.handle = {};
  r.owner = nullptr;
  r.kill_after_step = false;
  ++r.generation;
  free_routines_.push_back(slot);
  --live_routines_;
  // Destroyed last, because destructors of the coroutine's locals may call back into the
  // scheduler: by now the slot is consistent and free, and `r` is no longer used.
  if (h) h.destroy();
}

void Scheduler::stop(RoutineId id) {
  if (!routine_live(id)) return;
  RoutineSlot& r = routines_[id.slot];
  if (r.running) {
    // A running coroutine's frame can't be destroyed under it, so step() finishes it once it
    // suspends or returns.
    r.kill_after_step = true;
  } else {
    finish(id.slot);
  }
}

void Scheduler::stop_all(Component& owner) {
  std::vector<std::uint32_t> owned;
  // Taking the list first keeps the loop valid, since destroying a frame may run code that changes
  // the owner's list.
  owned.swap(owner.routine_slots_);
  for (std::uint32_t slot : owned) {
    RoutineSlot& r = routines_[slot];
    // An earlier pass may have ended this routine and let another owner take the slot.
    if (r.owner != &owner || !r.handle) continue;
    r.owner = nullptr;  // the owner's list is already empty
    if (r.running) {
      r.kill_after_step = true;
    } else {
      finish(slot);
    }
  }
}

void Scheduler::invoke(Component& owner, std::string name, std::function<void()> fn, double delay, double period) {
  std::uint32_t slot;
  if (!free_invokes_.empty()) {
    slot = free_invokes_.back();
    free_invokes_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(invokes_.size());
    invokes_.push_back({});
  }
  InvokeSlot& s = invokes_[slot];
  s.owner = &owner;
  s.name = std::move(name);
  s.fn = std::move(fn);
  s.period = period;
  s.live = true;
  owner.invoke_slots_.push_back(slot);
  queue_.push({due_after(now_, delay), seq_++, slot, s.generation, Kind::Invoke});
}

// Leaves the owner's slot list to the caller, which may be iterating over it. The queued entry
// stays too, and run_due() drops it by its old generation.
void Scheduler::release_invoke(std::uint32_t slot) {
  InvokeSlot& s = invokes_[slot];
  if (!s.live) return;
  s.live = false;
  s.owner = nullptr;
  s.fn = nullptr;
  s.name.clear();
  ++s.generation;
  free_invokes_.push_back(slot);
}

void Scheduler::cancel_invoke(Component& owner, std::string_view name) {
  auto& owned = owner.invoke_slots_;
  for (std::uint32_t slot : owned) {
    InvokeSlot& s = invokes_[slot];
    if (s.live && s.owner == &owner && (name.empty() || s.name == name)) release_invoke(slot);
  }
  owned.erase(
      std::remove_if(owned.begin(), owned.end(),
                     [&](std::uint32_t slot) { return !invokes_[slot].live || invokes_[slot].owner != &owner; }),
      owned.end());
}

void Scheduler::cancel_all_invokes(Component& owner) { cancel_invoke(owner, {}); }

bool Scheduler::is_invoking(const Component& owner, std::string_view name) const {
  // While a one-shot's function runs it is no longer found here, whereas a repeating one still is.
  return std::any_of(owner.invoke_slots_.begin(), owner.invoke_slots_.end(), [&](std::uint32_t slot) {
    const InvokeSlot& s = invokes_[slot];
    return s.live && s.owner == &owner && (name.empty() || s.name == name);
  });
}

void Scheduler::begin_frame(double scaled_dt) {
  now_ += scaled_dt;
  // If seq_ is 10 here, timed entries 0 to 9 may run in this frame, while 10 and later wait for
  // the next.
  frame_cutoff_ = seq_;
  if (next_frame_due_.empty()) {
    next_frame_due_.swap(next_frame_);
  } else {
    // run_due() did not run in the last frame; keep the older waits first.
    next_frame_due_.insert(next_frame_due_.end(), next_frame_.begin(), next_frame_.end());
    next_frame_.clear();
  }
}

void Scheduler::run_due() {
  const std::uint64_t cutoff = frame_cutoff_;

  if (!next_frame_due_.empty()) {
    scratch_.clear();
    scratch_.swap(next_frame_due_);
    for (const Waiting& w : scratch_) step(w.id);
    scratch_.clear();
  }

  if (!until_.empty()) {
    scratch_.swap(until_);  // until_ now collects the waits made while checking
    until_kept_.clear();
    for (Waiting& w : scratch_) {
      if (!routine_live(w.id)) continue;
      bool ready = false;
      try {
        ready = w.predicate();
      } catch (...) {
        // The owner is read before stop(), which would clear it.
        log_fault(routines_[w.id.slot].owner, "routine", std::current_exception(), "routine");
        stop(w.id);
        continue;
      }
      if (ready) {
        step(w.id);
      } else {
        until_kept_.push_back(std::move(w));
      }
    }
    // Waits added while checking go after the ones that were already waiting.
    for (Waiting& w : until_) until_kept_.push_back(std::move(w));
    until_.clear();
    until_.swap(until_kept_);
    scratch_.clear();
  }

  while (!queue_.empty() && queue_.top().due <= now_) {
    const Timed t = queue_.top();
    queue_.pop();
    if (t.seq >= cutoff) {
      // Set aside rather than pushed back, because the loop would pop the same due entry again
      // without end.
      deferred_.push_back(t);
      continue;
    }
    if (t.kind == Kind::Routine) {
      step({t.slot, t.generation});
      continue;
    }
    InvokeSlot* s = &invokes_[t.slot];
    if (!s->live || s->generation != t.generation) continue;
    // Moved out of the slot so that a callback cancelling its own invoke doesn't destroy the
    // function being executed.
    std::function<void()> fn = std::move(s->fn);
    const std::uint32_t generation = s->generation;
    const Ref<Component> owner(s->owner);  // the call may destroy its own component
    std::string once_name;                 // a one-shot invoke's slot is free before the call
    if (s->period >= 0) {
      // Counted from the due time, not from now, so lateness doesn't add up: due at 1.0 with
      // period 0.5 and run at 1.1, it is next due at 1.5. The new sequence number is past the
      // cutoff, which limits a repeating invoke to one call per frame, even with period 0.
      queue_.push({t.due + s->period, seq_++, t.slot, generation, Kind::Invoke});
    } else {
      once_name = std::move(s->name);
      release_invoke(t.slot);
      auto& owned = owner->invoke_slots_;
      owned.erase(std::remove(owned.begin(), owned.end(), t.slot), owned.end());
    }
    try {
      fn();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      // Looked up again, since the call may have added invokes and moved the vector's storage.
      s = &invokes_[t.slot];
      const bool still_repeating = s->live && s->generation == generation;
      std::string name = still_repeating ? s->name : std::move(once_name);
      if (still_repeating) {  // a repeating invoke that threw is ended, not retried
        release_invoke(t.slot);
        if (owner) {
          auto& owned = owner->invoke_slots_;
          owned.erase(std::remove(owned.begin(), owned.end(), t.slot), owned.end());
        }
      }
      log_fault(owner.get(), name + " (invoke)", error, "invoke");
      continue;
    }
    s = &invokes_[t.slot];
    // The generation check keeps the function out of a slot that was cancelled, or reused by
    // another invoke, during the call.
    if (s->live && s->generation == generation && !s->fn) s->fn = std::move(fn);
  }
  // Entries keep their original sequence numbers, so their order holds in the next frame.
  for (const Timed& t : deferred_) queue_.push(t);
  deferred_.clear();
}

}  // namespace pitlane
