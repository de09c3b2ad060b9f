#include "platform/engine/update_list.h"

#include <algorithm>

namespace pitlane {

void UpdateList::rebuild(const std::vector<Component*>& all) {
  running_.clear();
  index_.clear();
  idle_.clear();
  handles_.clear();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Component* c = all[i];
    if (c != nullptr && runs(*c)) {
      running_.push_back(c);
      index_.push_back(i);
      idle_.push_back(c->idle_passes_);
      handles_.push_back(handle_of(*c));
      registry_ = c->registry();
    }
  }
  dirty_ = false;
  busy_stale_ = true;
}

void UpdateList::sort_busy() {
  static_assert(Component::kIdleFixedUpdate == 1 && Component::kIdleUpdate == 2 && Component::kIdleLateUpdate == 4,
                "busy_[p] walks the pass whose idle bit is 1 << p");
  for (auto& list : busy_) list.clear();
  for (std::size_t k = 0; k < running_.size(); ++k) {
    for (std::size_t p = 0; p < kPasses; ++p) {
      if ((idle_[k] & (1u << p)) == 0) busy_[p].push_back(static_cast<std::uint32_t>(k));
    }
  }
  busy_stale_ = false;
}

void UpdateList::joined(Component& c) {
  if (dirty_ || passes_ > 0 || (!index_.empty() && c.list_index_ <= index_.back())) {
    dirty_ = true;
    return;
  }
  if (!runs(c)) return;
  running_.push_back(&c);
  index_.push_back(c.list_index_);
  idle_.push_back(c.idle_passes_);
  handles_.push_back(handle_of(c));
  registry_ = c.registry();
  // A puff of dust starts in most driving frames: it joins the walks in place.
  const auto k = static_cast<std::uint32_t>(running_.size() - 1);
  for (std::size_t p = 0; p < kPasses; ++p) {
    if ((idle_.back() & (1u << p)) == 0) busy_[p].push_back(k);
  }
}

void UpdateList::left(const Component& c) {
  if (dirty_ || passes_ > 0) {
    dirty_ = true;
    return;
  }
  // A clean list is sorted by place and holds `c` at its own place if it runs at all.
  const auto at = std::lower_bound(index_.begin(), index_.end(), c.list_index_);
  if (at == index_.end() || *at != c.list_index_) return;
  const auto k = at - index_.begin();
  if (running_[static_cast<std::size_t>(k)] != &c) {
    dirty_ = true;
    return;
  }
  running_.erase(running_.begin() + k);
  idle_.erase(idle_.begin() + k);
  handles_.erase(handles_.begin() + k);
  index_.erase(at);
  // Every place after k moves down by one.
  const auto gone = static_cast<std::uint32_t>(k);
  for (auto& list : busy_) {
    std::erase(list, gone);
    for (auto& place : list) place -= place > gone ? 1 : 0;
  }
}

}  // namespace pitlane
