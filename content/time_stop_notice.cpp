#include "content/time_stop_notice.h"

#include "platform/engine/runtime.h"

namespace pitlane {

void TimeStopNotice::update() {
  if (runtime().input().get_key_down(stop_key)) stopped_by_key_ = true;
  // Any other change of the scale (another number key, the pause screen's resume) ends it.
  if (runtime().time_scale() != 0.0f) stopped_by_key_ = false;
  if (GameObject* n = notice.get(); n != nullptr && n->active_self() != stopped_by_key_) n->set_active(stopped_by_key_);
}

}  // namespace pitlane
