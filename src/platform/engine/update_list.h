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
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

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
  // is passed by without being touched, as calling it would do nothing.
  template <class Call>
  void for_each(const std::vector<Component*>& all, std::uint8_t pass, Call call) {
    if (dirty_) rebuild(all);
    const Passing passing(passes_);
    for (std::size_t k = 0; k < running_.size(); ++k) {
      if ((idle_[k] & pass) != 0) continue;
      Component& c = *running_[k];
      call(c);
      if (dirty_) {
        // `all` may have grown during the call: index it afresh each time.
        for (std::size_t j = index_[k] + 1; j < all.size(); ++j) {
          Component* d = all[j];
          if (d != nullptr && runs(*d)) call(*d);
        }
        return;
      }
      // Still alive: a destruction during the pass would have marked the list dirty.
      if ((c.idle_passes_ & pass) != 0) idle_[k] |= pass;
    }
  }

 private:
  // Counts the passes under way (a callback may run one of its own), also when a call throws.
  class Passing {
   public:
    explicit Passing(int& passes) : passes_(passes) { ++passes_; }
    ~Passing() { --passes_; }
    Passing(const Passing&) = delete;
    Passing& operator=(const Passing&) = delete;

   private:
    int& passes_;
  };

  static bool runs(const Component& c) { return c.started_ && c.enabled_ && c.owner_->active_in_hierarchy(); }
  void rebuild(const std::vector<Component*>& all);

  std::vector<Component*> running_;
  std::vector<std::size_t> index_;  // position of running_[k] in the runtime's list
  std::vector<std::uint8_t> idle_;  // running_[k]'s idle passes, read without touching it
  bool dirty_ = true;
  int passes_ = 0;
};

}  // namespace pitlane
