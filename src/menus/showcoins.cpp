/*
 * Copies the stored coin balance into the Text on the same object, and does nothing when there is
 * none.
 */
#include "menus/showcoins.h"

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/text.h"
#include "state/keys.h"

namespace pitlane {

void showcoins::refresh() {
  Text* label = game_object().get_component<Text>();
  if (label == nullptr) return;
  label->text = std::to_string(runtime().store().get_int(keys::kCoins));
}

}  // namespace pitlane
