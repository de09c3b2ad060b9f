#include "platform/engine/update_list.h"

namespace pitlane {

void UpdateList::rebuild(const std::vector<Component*>& all) {
  running_.clear();
  index_.clear();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Component* c = all[i];
    if (c != nullptr && runs(*c)) {
      running_.push_back(c);
      index_.push_back(i);
    }
  }
  dirty_ = false;
}

}  // namespace pitlane
