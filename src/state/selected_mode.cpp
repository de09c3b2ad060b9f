/*
 * Starts each visit with fresh flags, first moving the previous record into earlier_ so references
 * to it stay valid.
 */
#include "state/selected_mode.h"

#include "platform/engine/runtime.h"

namespace pitlane {

SelectedMode& SelectedMode::get() { return Runtime::current().module<SelectedMode>(); }

ModeFlags& SelectedMode::begin_visit() {
  if (current_) earlier_.push_back(std::move(current_));
  current_ = std::make_shared<ModeFlags>();
  return *current_;
}

}  // namespace pitlane
