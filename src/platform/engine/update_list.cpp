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
}

}  // namespace pitlane
