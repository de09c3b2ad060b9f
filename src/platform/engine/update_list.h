#pragma once
// UpdateList: the per-frame passes (fixed_update, update, late_update) over the components that
// are running: started, enabled, and on an object active in the hierarchy. A gameplay scene
// holds every level at once with all but one inactive, so the passes walk this short list, not
// every component.
//
// The list holds the components themselves, contiguous, and is trusted while it is clean: the
// runtime marks it dirty whenever anything that decides who runs changes (enabling, activation,
// compaction). A pass whose call marks it dirty finishes the long way, over every component after
// the one just called, so the result is exactly that of a scan of every component in creation
// order. The two changes of every driving frame (a puff of dust starting, an old one destroyed)
// are made to a clean list in place between passes instead, so it is not rebuilt for them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace pitlane {

class UpdateList {
 public:
  void mark_dirty() { dirty_ = true; }
  [[nodiscard]] bool dirty() const { return dirty_; }

  // `c` (at its place in the runtime's list) has just started and runs. Appended when it is the
  // newest of the list; anything else, or a pass under way, leaves the list to be rebuilt.
  void joined(Component& c);
  // `c` is being destroyed and leaves the runtime's list: taken out of a clean list between
  // passes; during a pass the list is marked dirty, so the rest of the pass finishes the long way.
  void left(const Component& c);

  // `all` is the runtime's component list in creation order (null where destroyed). `pass` is
  // the Component::kIdle... bit of the hook `call` calls: a component known not to override it
  // is passed by without being touched, as calling it would do nothing. When a call throws,
  // `fault(ref, error)` is called with a Ref to the component (null when the call destroyed it)
  // and the pass goes on.
  template <class Call, class Fault>
  void for_each(const std::vector<Component*>& all, std::uint8_t pass, Call call, Fault fault) {
    if (dirty_ && passes_ > 0) {
      // A pass run from inside a call of another: the outer pass walks the list still, so it is
      // not rebuilt under it; this one scans.
      const Passing passing(passes_, noted_);
      scan_from(all, 0, call, fault);
      return;
    }
    if (dirty_) rebuild(all);
    const Passing passing(passes_, noted_);
    // Most running components override no hook of a pass (scenery, colliders): the outermost
    // pass walks only the places of the ones that do. A pass inside a call leaves those lists
    // to the outer one and reads the idle flags instead.
    const std::size_t which = pass_index(pass);
    if (busy_stale_ && passes_ == 1) sort_busy();
    const bool by_busy = !busy_stale_ && which < kPasses;
    const std::size_t n = by_busy ? busy_[which].size() : running_.size();
    bool prune = false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = by_busy ? busy_[which][i] : i;
      if (!by_busy && (idle_[k] & pass) != 0) continue;
      // Components live wherever their objects were made: the list knows which come next, so
      // their first lines are on their way while this one runs.
      if (i + kPrefetchAhead < n)
        __builtin_prefetch(running_[by_busy ? busy_[which][i + kPrefetchAhead] : i + kPrefetchAhead]);
      Component& c = *running_[k];
      try {
        call(c);
      } catch (...) {
        // Whether the call destroyed its component is told by the handle the list took while
        // it was alive, so a call that returns costs no read of the component for it.
        fault(ref_at(k), std::current_exception());
      }
      // One test of this list's own state after each call: the component is not read again.
      if (dirty_ || noted_ != nullptr) [[unlikely]] {
        if (dirty_) {
          scan_from(all, index_[k] + 1, call, fault);
          return;
        }
        // Still alive: a destruction during the pass would have marked the list dirty. A note
        // from another component (whose base hook this one called) is not this one's.
        if (noted_ == &c && (c.idle_passes_ & pass) != 0) {
          idle_[k] |= pass;
          // This walk drops it once it is over; a list no walk holds is read again before the
          // next outermost pass.
          if (by_busy && passes_ == 1) {
            prune = true;
          } else {
            busy_stale_ = true;
          }
        }
        noted_ = nullptr;
      }
    }
    if (prune) std::erase_if(busy_[which], [this, pass](std::uint32_t k) { return (idle_[k] & pass) != 0; });
  }

  // `c`'s base update hook ran (Component::note_idle).
  void noted_idle(const Component& c) { noted_ = &c; }

 private:
  // Counts the passes under way (a callback may run one of its own), also when a call throws,
  // and clears the idle note at both ends: a note made outside a pass, or left by a nested one,
  // belongs to no call of this pass.
  class Passing {
   public:
    Passing(int& passes, const Component*& noted) : passes_(passes), noted_(noted) {
      ++passes_;
      noted_ = nullptr;
    }
    ~Passing() {
      --passes_;
      noted_ = nullptr;
    }
    Passing(const Passing&) = delete;
    Passing& operator=(const Passing&) = delete;

   private:
    int& passes_;
    const Component*& noted_;
  };

  static constexpr std::size_t kPrefetchAhead = 8;
  static constexpr std::size_t kPasses = 3;  // fixed_update, update, late_update

  // The list of busy_ a pass bit walks (kPasses for a bit of no single pass).
  static constexpr std::size_t pass_index(std::uint8_t pass) {
    switch (pass) {
      case Component::kIdleFixedUpdate:
        return 0;
      case Component::kIdleUpdate:
        return 1;
      case Component::kIdleLateUpdate:
        return 2;
      default:
        return kPasses;
    }
  }
  void sort_busy();

  // The long way: every component of `all` from `first` on that runs when reached.
  template <class Call, class Fault>
  static void scan_from(const std::vector<Component*>& all, std::size_t first, Call& call, Fault& fault) {
    // `all` may grow during a call: index it afresh each time.
    for (std::size_t j = first; j < all.size(); ++j) {
      Component* d = all[j];
      if (d == nullptr || !runs(*d)) continue;
      const Ref<Component> alive(*d);  // the call may destroy its own component
      try {
        call(*d);
      } catch (...) {
        fault(alive, std::current_exception());
      }
    }
  }

  // A registry handle of a running component, taken when it joined the list.
  struct Handle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
  };
  static Handle handle_of(const Component& c) { return {c.slot(), c.generation()}; }
  // running_[k] if it still lives, else null; never reads running_[k] itself.
  [[nodiscard]] Ref<Component> ref_at(std::size_t k) const {
    if (registry_ == nullptr) return {};
    return static_cast<Component*>(registry_->resolve(handles_[k].slot, handles_[k].generation));
  }

  static bool runs(const Component& c) { return c.started_ && c.enabled_ && c.owner_->active_in_hierarchy(); }
  void rebuild(const std::vector<Component*>& all);

  std::vector<Component*> running_;
  std::vector<std::size_t> index_;            // position of running_[k] in the runtime's list
  std::vector<std::uint8_t> idle_;            // running_[k]'s idle passes, read without touching it
  std::vector<Handle> handles_;               // running_[k]'s slot in the registry below
  const ObjectRegistry* registry_ = nullptr;  // the one every component of the list is in
  // For each pass, the places k in running_ whose idle flags leave that pass to them, in order.
  // Stale once running_ or an idle flag changed; only an outermost pass reads them again.
  std::vector<std::uint32_t> busy_[kPasses];
  bool busy_stale_ = true;
  bool dirty_ = true;
  int passes_ = 0;
  // The last component whose base hook ran during a pass, until the pass has looked at it.
  const Component* noted_ = nullptr;
};

}  // namespace pitlane
