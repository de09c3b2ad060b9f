#include "flow/dont_destroy_on_load.h"

#include "platform/engine/runtime.h"

namespace pitlane {

bool& DontDestroyOnLoad::created() { return Runtime::current().module<DontDestroyOnLoadStatics>().created; }

void DontDestroyOnLoad::awake() {
  Runtime& rt = runtime();
  rt.log().info("Dont destroy : " + game_object().name());
  if (rt.module<DontDestroyOnLoadStatics>().created) {
    // At once rather than at the end of the frame: a copy must not get to start, update or play
    // anything next to the object that is kept. Nothing of this component is touched afterwards.
    rt.destroy_immediate(game_object());
    return;
  }
  rt.dont_destroy_on_load(game_object());
  rt.module<DontDestroyOnLoadStatics>().created = true;
}

}  // namespace pitlane
